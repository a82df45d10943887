// The 64 KiB firmware window at physical 0xF0000. Systems after 5.1 hand out the memory from
// 0xE0000 upward as the firmware table 'FIRM'; older ones only through a read-only view of
// the physical-memory section. Neither call exists everywhere, so both are looked up at run
// time.
#include <windows.h>
#include <winternl.h>

#include <algorithm>

#include "platform/win32/backends.h"
#include "platform/win32/system_routine.h"

namespace platform::win32_backend {

namespace {

constexpr DWORD kFirmwareProvider = 0x4649524D;  // 'FIRM'
constexpr DWORD kTableStart = 0xE0000;           // the table's first byte is physical 0xE0000
// The window's offset inside the table: 0xF0000 - 0xE0000 = 0x10000 bytes.
constexpr uint32_t kWindowOffset = Firmware::kWindowAddress - kTableStart;
// Passed as the inherit disposition of the mapping call.
constexpr DWORD kViewShare = 1;

using GetSystemFirmwareTableFn = UINT(WINAPI*)(DWORD, DWORD, PVOID, DWORD);
using RtlInitUnicodeStringFn = VOID(NTAPI*)(PUNICODE_STRING, PCWSTR);
using NtOpenSectionFn = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES);
using NtMapViewOfSectionFn = NTSTATUS(NTAPI*)(HANDLE, HANDLE, PVOID*, ULONG_PTR, SIZE_T,
                                              PLARGE_INTEGER, PSIZE_T, DWORD, ULONG, ULONG);
using NtUnmapViewOfSectionFn = NTSTATUS(NTAPI*)(HANDLE, PVOID);
using NtCloseFn = NTSTATUS(NTAPI*)(HANDLE);
using RtlNtStatusToDosErrorFn = ULONG(NTAPI*)(NTSTATUS);

// Systems after 5.1 (XP) have the firmware table.
bool HasFirmwareTable() {
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    // A failed version query falls back to the physical-memory path.
    if (!::GetVersionExA(&version)) {
        return false;
    }
    // Version 5.1 reads physical memory, while 5.2 and 6.0 use the firmware table.
    return version.dwMajorVersion > 5 ||
           (version.dwMajorVersion == 5 && version.dwMinorVersion > 1);
}

bool ReadFirmwareTable(std::vector<uint8_t>* window) {
    const auto get =
        SystemRoutine<GetSystemFirmwareTableFn>("kernel32.dll", "GetSystemFirmwareTable");
    if (get == nullptr) {
        return false;
    }
    // A call without a buffer returns the size the table needs, and zero means no table or a
    // failed call.
    const UINT size = get(kFirmwareProvider, kTableStart, nullptr, 0);
    if (size == 0) {
        return false;
    }
    std::vector<uint8_t> table(size);
    const UINT read = get(kFirmwareProvider, kTableStart, table.data(), size);
    // A result larger than the buffer reports a bigger size needed, so nothing usable was copied.
    if (read == 0 || read > size) {
        return false;
    }
    // A table that ends before 0xF0000 holds nothing of the window.
    if (read <= kWindowOffset) {
        ::SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    // Copies at most 64 KiB starting at offset 0x10000. A 0x18000-byte table gives 0x8000 bytes,
    // and a 0x20000-byte table gives the full window.
    const size_t end = std::min<size_t>(read, kWindowOffset + Firmware::kWindowSize);
    window->assign(table.begin() + kWindowOffset, table.begin() + end);
    return true;
}

bool ReadPhysicalMemory(std::vector<uint8_t>* window) {
    const auto initString =
        SystemRoutine<RtlInitUnicodeStringFn>("ntdll.dll", "RtlInitUnicodeString");
    const auto openSection = SystemRoutine<NtOpenSectionFn>("ntdll.dll", "NtOpenSection");
    const auto mapView = SystemRoutine<NtMapViewOfSectionFn>("ntdll.dll", "NtMapViewOfSection");
    const auto unmapView =
        SystemRoutine<NtUnmapViewOfSectionFn>("ntdll.dll", "NtUnmapViewOfSection");
    const auto close = SystemRoutine<NtCloseFn>("ntdll.dll", "NtClose");
    const auto toError =
        SystemRoutine<RtlNtStatusToDosErrorFn>("ntdll.dll", "RtlNtStatusToDosError");
    // All six routines are needed, and each lookup can fail on its own.
    if (initString == nullptr || openSection == nullptr || mapView == nullptr ||
        unmapView == nullptr || close == nullptr || toError == nullptr) {
        return false;
    }
    UNICODE_STRING name;
    initString(&name, L"\\Device\\PhysicalMemory");
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
    HANDLE section = nullptr;
    // Map-read access is enough for the read-only view mapped below.
    NTSTATUS status = openSection(&section, SECTION_MAP_READ, &attributes);
    if (!NT_SUCCESS(status)) {
        ::SetLastError(toError(status));
        return false;
    }
    PVOID view = nullptr;
    LARGE_INTEGER offset;
    offset.QuadPart = Firmware::kWindowAddress;
    // viewSize is both input and output: the system may round it up to whole pages, so the copy is
    // capped at the window size.
    SIZE_T viewSize = Firmware::kWindowSize;
    status = mapView(section, ::GetCurrentProcess(), &view, 0, Firmware::kWindowSize, &offset,
                     &viewSize, kViewShare, 0, PAGE_READONLY);
    if (NT_SUCCESS(status)) {
        const auto* bytes = static_cast<const uint8_t*>(view);
        window->assign(bytes, bytes + std::min<SIZE_T>(viewSize, Firmware::kWindowSize));
        // The bytes are copied out before the view is unmapped, so the window outlives the
        // mapping.
        unmapView(::GetCurrentProcess(), view);
    }
    // The section is closed on both outcomes, and status still holds the mapping's result for the
    // check below.
    close(section);
    if (!NT_SUCCESS(status)) {
        ::SetLastError(toError(status));
        return false;
    }
    return true;
}

}  // namespace

bool Win32Firmware::ReadWindow(std::vector<uint8_t>* window) {
    // Cleared first; both readers fill the window only on success, so false leaves it empty.
    window->clear();
    return HasFirmwareTable() ? ReadFirmwareTable(window) : ReadPhysicalMemory(window);
}

}  // namespace platform::win32_backend

namespace platform::win32_backend {

// A function-local static created on first use, so every caller gets the same reader.
platform::Firmware& ActionFirmware() {
    static Win32Firmware firmware;
    return firmware;
}

}  // namespace platform::win32_backend
