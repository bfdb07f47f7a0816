// Sanitizer options of the widget test programs. Qt's offscreen platform
// plugin and fontconfig (loaded for the fonts the widgets draw with) keep
// caches for the life of the process; with full stacks LeakSanitizer tells
// those from the library's own allocations, and only leaks whose stack runs
// through those libraries are ignored.
extern "C" __attribute__((visibility("default"), used)) const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" __attribute__((visibility("default"), used)) const char *__lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\nleak:libfontconfig.so\nleak:libdbus-1.so\n";
}
