// HKEY_LOCAL_MACHINE in the 64-bit view, whatever the bitness of the caller.
#include <windows.h>

#include "platform/win32/backends.h"
#include "platform/win32/system_routine.h"

namespace platform::win32_backend {

namespace {

HKEY ToKey(RegKey key) {
    return reinterpret_cast<HKEY>(key);
}

}  // namespace

uint32_t Win32Registry::OpenKey(const char* subKey, uint32_t access, RegKey* key) {
    HKEY opened = nullptr;
    const LONG result =
        ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, access | KEY_WOW64_64KEY, &opened);
    *key = result == ERROR_SUCCESS ? reinterpret_cast<RegKey>(opened) : 0;
    return static_cast<uint32_t>(result);
}

uint32_t Win32Registry::CreateKey(const char* subKey, RegKey* key) {
    HKEY created = nullptr;
    const LONG result =
        ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &created, nullptr);
    *key = result == ERROR_SUCCESS ? reinterpret_cast<RegKey>(created) : 0;
    return static_cast<uint32_t>(result);
}

// Asks for the size first, so that data too long for the caller's buffer leaves the buffer
// untouched (the system may fill it partly otherwise).
uint32_t Win32Registry::QueryValue(RegKey key, const char* name, uint32_t* type, uint8_t* data,
                                   uint32_t* size) {
    DWORD valueType = 0;
    DWORD needed = 0;
    LONG result = ::RegQueryValueExA(ToKey(key), name, nullptr, &valueType, nullptr, &needed);
    if (result != ERROR_SUCCESS) {
        return static_cast<uint32_t>(result);
    }
    if (type != nullptr) {
        *type = valueType;
    }
    if (data == nullptr) {
        *size = needed;
        return ERROR_SUCCESS;
    }
    if (needed > *size) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    DWORD length = *size;
    result = ::RegQueryValueExA(ToKey(key), name, nullptr, &valueType, data, &length);
    *size = length;
    if (type != nullptr) {
        *type = valueType;
    }
    return static_cast<uint32_t>(result);
}

uint32_t Win32Registry::SetValue(RegKey key, const char* name, uint32_t type, const uint8_t* data,
                                 uint32_t size) {
    return static_cast<uint32_t>(::RegSetValueExA(ToKey(key), name, 0, type, data, size));
}

uint32_t Win32Registry::DeleteValue(RegKey key, const char* name) {
    return static_cast<uint32_t>(::RegDeleteValueA(ToKey(key), name));
}

// RegDeleteKeyExA, which names the view, exists from the 64-bit systems on; a system without
// it has one view only, which RegDeleteKeyA reaches.
uint32_t Win32Registry::DeleteKey(const char* subKey) {
    using RegDeleteKeyExAFn = LONG(WINAPI*)(HKEY, LPCSTR, REGSAM, DWORD);
    const auto deleteInView = SystemRoutine<RegDeleteKeyExAFn>("advapi32.dll", "RegDeleteKeyExA");
    if (deleteInView == nullptr) {
        return static_cast<uint32_t>(::RegDeleteKeyA(HKEY_LOCAL_MACHINE, subKey));
    }
    return static_cast<uint32_t>(deleteInView(HKEY_LOCAL_MACHINE, subKey, KEY_WOW64_64KEY, 0));
}

uint32_t Win32Registry::CloseKey(RegKey key) {
    return static_cast<uint32_t>(::RegCloseKey(ToKey(key)));
}

}  // namespace platform::win32_backend
