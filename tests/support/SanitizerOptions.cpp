// In sanitized builds (HORDE_SANITIZE), linked into every test program: SDL's video drivers and Mesa,
// loaded for every test window or GL context, keep memory to the end of the process. Leaks whose stack
// runs through them are theirs, not ours; the full unwinder is needed to see those frames at all (the
// libraries have no frame pointers). Unused otherwise.
extern "C" __attribute__((used)) const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
    return "leak:libSDL2\n"
           "leak:libEGL_mesa\n"
           "leak:libGLX_mesa\n"
           "leak:libdbus-1\n"
           "leak:swrast_dri\n"
           "leak:libgallium\n"
           "leak:libLLVM\n"
           "leak:libglapi\n"
           "leak:libX11\n"
           "leak:libxcb\n"
           // ICU keeps its time-zone and locale caches to the end of the process (the local clock's).
           "leak:libicuuc\n"
           "leak:libicui18n\n";
}
