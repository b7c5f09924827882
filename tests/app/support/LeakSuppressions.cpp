// Fontconfig keeps its font cache for the life of the process, and Qt's font database never hands it
// back: those allocations are not ours. Everything else stays checked.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
