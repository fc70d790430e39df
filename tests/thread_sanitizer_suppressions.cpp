// Under ThreadSanitizer: libraries that are not built for it synchronise their own threads
// in ways it cannot see. Qt's painting hands work to pooled threads and waits for them
// through futexes; FluidSynth loads a SoundFont's samples on OpenMP's threads. What their
// own code does there is not ours to judge; our code on every thread is still watched.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libQt6Widgets.so.6\n"
           "called_from_lib:libgomp.so.1\n"
           "race:libgomp.so.1\n";
}
