// The thread's last error, the clock and the user-visible notice on Win32.
#include <windows.h>

#include <atomic>

#include "platform/win32/backends.h"
#include "platform/win32/system_routine.h"

namespace platform::win32_backend {

uint32_t Win32ThreadError::Get() {
    return ::GetLastError();
}

void Win32ThreadError::Set(uint32_t code) {
    ::SetLastError(code);
}

void Win32Clock::SleepMs(uint32_t ms) {
    ::Sleep(ms);
}

namespace {

using GetTickCount64Fn = ULONGLONG(WINAPI*)();

// The 32-bit tick count wraps every 49.7 days; widened here by counting its wraps, which holds
// as long as the clock is read at least once per wrap (every wait of the system is far shorter).
uint64_t WidenedTickCount() {
    static std::atomic<uint64_t> last{0};
    uint64_t seen = last.load();
    for (;;) {
        const uint32_t now = ::GetTickCount();
        uint64_t wide = (seen & ~uint64_t{0xFFFFFFFF}) | now;
        if (wide < seen) {
            wide += uint64_t{1} << 32;
        }
        if (last.compare_exchange_weak(seen, wide)) {
            return wide;
        }
    }
}

// The system's GetTickCount64, looked up at the first call; null where the system has none.
// Constant-initialised atomics, no guarded static: the thread library's own waits may be the
// first callers, and a guard would wait through them.
GetTickCount64Fn SystemTickCount64() {
    static std::atomic<bool> lookedUp{false};
    static std::atomic<GetTickCount64Fn> routine{nullptr};
    if (!lookedUp.load(std::memory_order_acquire)) {
        routine.store(SystemRoutine<GetTickCount64Fn>("kernel32.dll", "GetTickCount64"),
                      std::memory_order_relaxed);
        lookedUp.store(true, std::memory_order_release);
    }
    return routine.load(std::memory_order_relaxed);
}

// GetTickCount64 exists from 6.0 on; older systems have only the 32-bit count.
ULONGLONG WINAPI TickCount64() {
    const GetTickCount64Fn system = SystemTickCount64();
    return system != nullptr ? system() : WidenedTickCount();
}

}  // namespace

uint64_t Win32Clock::NowMs() {
    return TickCount64();
}

int Win32Ui::ShowMessage(const char* text, const char* caption, uint32_t flags) {
    return ::MessageBoxA(nullptr, text, caption, flags);
}

void Win32Ui::DebugOutput(const char* text) {
    if (text != nullptr) {
        ::OutputDebugStringA(text);
    }
}

}  // namespace platform::win32_backend

// The toolchain's thread library calls GetTickCount64 (in its timed waits) through the import
// slot that the linker names __imp_GetTickCount64 (__imp__GetTickCount64@0 on i386). The slot
// defined here, found before the system's import library, sends those calls to TickCount64:
// no image of ours imports the routine, so each loads on the systems that lack it.
#if defined(__i386__)
#define EAPI_GETTICKCOUNT64_SLOT "__imp__GetTickCount64@0"
#else
#define EAPI_GETTICKCOUNT64_SLOT "__imp_GetTickCount64"
#endif
extern "C" {
extern platform::win32_backend::GetTickCount64Fn const g_getTickCount64Slot asm(
    EAPI_GETTICKCOUNT64_SLOT);
platform::win32_backend::GetTickCount64Fn const g_getTickCount64Slot =
    platform::win32_backend::TickCount64;
}
