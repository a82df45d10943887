/*
 * Acts as the I/O manager between a caller and a driver core. DeviceControl checks the control
 * code's access bits against the handle and checks the buffers. It then builds one zeroed system
 * buffer big enough for both input and output and dispatches it. Afterwards it copies back at most
 * the caller's output capacity, or turns the NTSTATUS into a Win32 error through kStatusMap.
 * DeviceCreate and DeviceClose dispatch bare requests with no buffer.
 */
#include "platform/device_boundary.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform {

namespace {

struct StatusMapping {
    win::NtStatus status;
    uint32_t error;
};

// Searched front to back, and the first matching status wins; two statuses may share one error.
constexpr StatusMapping kStatusMap[] = {
    {win::kStatusSuccess, win::kErrorSuccess},
    {win::kStatusUnsuccessful, win::kErrorGenFailure},
    {win::kStatusInvalidParameter, win::kErrorInvalidParameter},
    {win::kStatusNoSuchDevice, win::kErrorFileNotFound},
    {win::kStatusAccessDenied, win::kErrorAccessDenied},
    {win::kStatusBufferTooSmall, win::kErrorInsufficientBuffer},
    {win::kStatusObjectNameNotFound, win::kErrorFileNotFound},
    {win::kStatusObjectNameCollision, win::kErrorAlreadyExists},
    {win::kStatusInsufficientResources, 1450},  // ERROR_NO_SYSTEM_RESOURCES
    {win::kStatusNotSupported, win::kErrorNotSupported},
};

}  // namespace

uint32_t Win32ErrorFromNtStatus(win::NtStatus status) {
    for (const StatusMapping& m : kStatusMap) {
        if (m.status == status) {
            return m.error;
        }
    }
    return 317;  // ERROR_MR_MID_NOT_FOUND: Windows' answer for a status it cannot translate
}

bool DeviceControl(kernel::DriverCore& core, uint32_t handleAccess, uint32_t code, const void* in,
                   uint32_t inLen, void* out, uint32_t outLen, uint32_t* bytesReturned,
                   uint32_t* error) {
    // Cleared first, so every failing path leaves zero bytes reported.
    if (bytesReturned != nullptr) {
        *bytesReturned = 0;
    }
    // A code that asks for read or write access is refused on a handle opened without it.
    const uint32_t need = win::CtlAccess(code);
    if (((need & win::kFileReadAccess) != 0 && (handleAccess & win::kGenericRead) == 0) ||
        ((need & win::kFileWriteAccess) != 0 && (handleAccess & win::kGenericWrite) == 0)) {
        *error = win::kErrorAccessDenied;
        return false;
    }
    if ((inLen != 0 && in == nullptr) || (outLen != 0 && out == nullptr)) {
        *error = win::kErrorInvalidUserBuffer;
        return false;
    }
    // The system buffer; most requests are a few bytes, which the stack holds.
    const uint32_t size = std::max<uint32_t>({inLen, outLen, 1u});
    uint8_t small[64];
    std::vector<uint8_t> large;
    uint8_t* system = small;
    if (size > sizeof small) {
        large.resize(size);
        system = large.data();
    }
    // Zeroed so that output bytes past the input hold no leftover data; for example, inLen 4 and
    // outLen 16 leave bytes 4 to 15 at zero.
    std::memset(system, 0, size);
    if (inLen != 0) {
        std::memcpy(system, in, inLen);
    }
    kernel::Request request;
    request.major = kernel::Major::kDeviceControl;
    request.code = code;
    request.buffer = system;
    request.inputLength = inLen;
    request.outputLength = outLen;
    const win::NtStatus status = core.Dispatch(request);
    // The driver's byte count is capped at the caller's capacity: information 32 with outLen 8
    // copies 8.
    const uint32_t copied = std::min(request.information, outLen);
    // Only a success status copies output; a failing one leaves *out untouched and *bytesReturned
    // at zero.
    if (win::NtSuccess(status)) {
        if (copied != 0) {
            std::memcpy(out, system, copied);
        }
        if (bytesReturned != nullptr) {
            *bytesReturned = copied;
        }
        *error = win::kErrorSuccess;
        return true;
    }
    *error = Win32ErrorFromNtStatus(status);
    return false;
}

win::NtStatus DeviceCreate(kernel::DriverCore& core) {
    kernel::Request request;
    request.major = kernel::Major::kCreate;
    return core.Dispatch(request);
}

win::NtStatus DeviceClose(kernel::DriverCore& core) {
    kernel::Request request;
    request.major = kernel::Major::kClose;
    return core.Dispatch(request);
}

}  // namespace platform
