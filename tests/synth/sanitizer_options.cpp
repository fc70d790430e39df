// Under ThreadSanitizer: FluidSynth loads a SoundFont's samples on OpenMP's threads, whose
// library is not instrumented; what it does there is not ours to judge. Our own code on
// every thread is still watched.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libgomp.so.1\nrace:libgomp.so.1\n";
}
