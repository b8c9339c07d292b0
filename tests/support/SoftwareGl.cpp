// In sanitized builds, linked into the test programs that draw with GL in their own process (not those that
// only start the game as a child: it inherits the environment, and would draw too slowly for its recorded
// input). Unused otherwise.
#include <dlfcn.h>

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define HORDE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HORDE_ASAN 1
#endif
#endif

#ifdef HORDE_ASAN
namespace {
// Mesa's default software renderer compiles shaders with LLVM, whose registration of each compiled
// function's unwind tables allocates while holding the unwinder's lock; the full unwinder the allocation
// then runs waits on that same lock for ever. The plain software renderer compiles nothing.
[[maybe_unused]] const bool softRenderer = setenv("GALLIUM_DRIVER", "softpipe", 0) == 0;
// Mesa unloads its driver when the last context goes, before the leak check at exit: the check could then
// no longer tell the driver's frames from ours, and its suppression would not match. Held here, it stays.
[[maybe_unused]] void* const heldDriver =
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
}  // namespace
#endif
