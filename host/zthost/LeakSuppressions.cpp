// For builds under LeakSanitizer: fontconfig, which cairo uses to find fonts
// for the plot's text, keeps its font cache for the life of the process and
// never frees it. That is the library's own cache, not a leak of ours. The
// sanitizer runtime looks this function up by name; elsewhere it is unused.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
