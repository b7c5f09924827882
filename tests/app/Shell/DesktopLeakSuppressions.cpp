// The whole application on X keeps what fontconfig and the D-Bus library hand out for the life of the
// process (the xcb platform and logind's inhibitor talk D-Bus): those allocations are not ours.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
