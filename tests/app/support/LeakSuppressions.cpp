// Widget tests draw text, and fontconfig keeps its configuration for the life of the process; those
// allocations are not ours to free. Everything else stays checked.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
