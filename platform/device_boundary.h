// The I/O manager's part of a device request with the buffered method: the system buffer,
// the access check of the control code, the copy back of at most the caller's output
// capacity, and the Win32 error the caller sees for the driver's NTSTATUS.
#pragma once

#include <cstdint>

#include "platform/kernel.h"
#include "platform/wintypes.h"

namespace platform {

// The Win32 error code Windows reports for an NTSTATUS.
uint32_t Win32ErrorFromNtStatus(win::NtStatus status);

// Sends one device-control request to a driver core, as DeviceIoControl does on a handle
// opened with `handleAccess` (GENERIC_READ / GENERIC_WRITE bits). Returns the Boolean of
// DeviceIoControl and stores the Win32 error in *error (kErrorSuccess on success).
bool DeviceControl(kernel::DriverCore& core, uint32_t handleAccess, uint32_t code, const void* in,
                   uint32_t inLen, void* out, uint32_t outLen, uint32_t* bytesReturned,
                   uint32_t* error);

// Create and close requests.
win::NtStatus DeviceCreate(kernel::DriverCore& core);
win::NtStatus DeviceClose(kernel::DriverCore& core);

}  // namespace platform
