// The installer's properties, as a custom action of the running installation reads them.
#include <windows.h>
// The installer's declarations build on the system's.
#include <msiquery.h>

#include "platform/win32/backends.h"

namespace platform::win32_backend {

uint32_t Win32Installer::GetProperty(InstallHandle install, const char* name, char* buffer,
                                     uint32_t* length) {
    const uint32_t capacity = *length;
    DWORD size = capacity;
    const UINT result = ::MsiGetPropertyA(install, name, buffer, &size);
    *length = size;
    // A value that does not fit still leaves a terminated prefix behind.
    if (result == ERROR_MORE_DATA && capacity > 0) {
        buffer[capacity - 1] = '\0';
    }
    return result;
}

}  // namespace platform::win32_backend
