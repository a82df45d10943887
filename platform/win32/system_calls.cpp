// The thread's last error, the clock and the user-visible notice on Win32.
#include <windows.h>

#include "platform/win32/backends.h"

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

uint64_t Win32Clock::NowMs() {
    return ::GetTickCount64();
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
