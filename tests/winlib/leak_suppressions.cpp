// Font lookups inside the system's fontconfig keep a cache for the life of the process;
// the leak checker would blame every test that draws text for it. Only that library is
// excused; leaks of our own code are still reported.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
