// The entry point of a test build of a driver that links the C++ runtime (for the simulated
// board). Such an image imports user-mode libraries, so wine's loader takes it for a library
// and calls its entry as a library's first (module, reason 1 at attach, 0 at detach); the
// driver's own call follows with the driver object and its registry path. The runtime's
// relocations of imported data and its static constructors run once, before anything else.
#include <cstdint>

extern "C" {

// From the runtime's start-up library.
void _pei386_runtime_relocator();
void __main();
long DriverEntry(void* driver, void* registryPath);

long NtTestDriverEntry(void* first, void* second) {
    static bool runtimeStarted = false;
    if (!runtimeStarted) {
        runtimeStarted = true;
        _pei386_runtime_relocator();
        __main();
    }
    constexpr uintptr_t kLastLibraryReason = 3;  // thread detach
    if (reinterpret_cast<uintptr_t>(second) <= kLastLibraryReason) {
        return 1;  // a library's "go on"
    }
    return DriverEntry(first, second);
}

}  // extern "C"
