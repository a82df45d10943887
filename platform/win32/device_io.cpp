// Device requests through the I/O manager: the driver's NTSTATUS arrives as the thread's
// last error, the output copied back is bounded by the buffer we pass.
#include <windows.h>

#include "platform/win32/backends.h"

namespace platform::win32_backend {

namespace {

HANDLE ToHandle(win::Handle device) {
    return reinterpret_cast<HANDLE>(device);
}

}  // namespace

win::Handle Win32DeviceIo::Open(const char* path, uint32_t access, uint32_t shareMode,
                                uint32_t disposition) {
    HANDLE device = ::CreateFileA(path, access, shareMode, nullptr, disposition,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    return reinterpret_cast<win::Handle>(device);
}

bool Win32DeviceIo::Control(win::Handle device, uint32_t code, const void* in, uint32_t inLen,
                            void* out, uint32_t outLen, uint32_t* bytesReturned) {
    DWORD returned = 0;
    const BOOL ok = ::DeviceIoControl(ToHandle(device), code, const_cast<void*>(in), inLen, out,
                                      outLen, &returned, nullptr);
    if (bytesReturned != nullptr) {
        *bytesReturned = returned;
    }
    return ok != FALSE;
}

bool Win32DeviceIo::Close(win::Handle device) {
    return ::CloseHandle(ToHandle(device)) != FALSE;
}

}  // namespace platform::win32_backend
