// Routines of the system's libraries that not every supported Windows has are looked up when
// they are needed, so that an image still loads where they are missing.
#pragma once

#include <windows.h>

namespace platform::win32_backend {

// A routine of a loaded system library, or null (with the thread's last error set).
template <typename Fn>
Fn SystemRoutine(const char* library, const char* name) {
    const HMODULE module = ::GetModuleHandleA(library);
    const FARPROC routine = module != nullptr ? ::GetProcAddress(module, name) : nullptr;
    // Through the generic function type, which converts to any other without a warning.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(routine));
}

}  // namespace platform::win32_backend
