// Under LeakSanitizer: fontconfig keeps caches for the process's lifetime, which Qt never
// frees; those are not ours to fix.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
