/*
 * Reads and writes single EC registers by sending a three-byte record (address high, address low,
 * data) to the Helvac device as one control request. Each operation first passes the shared
 * guards, and the retrying read repeats EcRegRead until it succeeds or the attempts run out.
 */
#include "lib/ecregaccess.h"

#include "drivers/helvac/helvac_ioctl.h"
#include "platform/services.h"

namespace {

// The guards shared by the three operations, in their order.
bool EcRegGuardsPass(win::Handle device, const EcRegRequest* request) {
    // The handle is checked before the record, so a null record with an invalid handle reports the
    // invalid handle.
    if (device == win::kInvalidHandle) {
        platform::SetLastError(win::kErrorInvalidHandle);
        return false;
    }
    if (request == nullptr) {
        platform::SetLastError(win::kErrorInvalidUserBuffer);
        return false;
    }
    return true;
}

}  // namespace

uint32_t EcRegRead(win::Handle device, EcRegRequest* request) {
    if (!EcRegGuardsPass(device, request)) {
        return 0;
    }
    const uint8_t in[3] = {request->addressHigh, request->addressLow, request->data};
    uint8_t out[3] = {0, 0, 0};
    uint32_t returned = 0;
    if (!platform::Services().device->Control(device, helvac::IOCTL_EC_READ_REGISTER, in, sizeof in,
                                              out, sizeof out, &returned)) {
        return 0;  // the record stays as it was
    }
    // The driver's answer replaces all three bytes, the address bytes included, not only the data.
    request->addressHigh = out[0];
    request->addressLow = out[1];
    request->data = out[2];
    return 1;
}

uint32_t EcRegWrite(win::Handle device, EcRegRequest* request) {
    if (!EcRegGuardsPass(device, request)) {
        return 0;
    }
    const uint8_t in[3] = {request->addressHigh, request->addressLow, request->data};
    uint32_t returned = 0;
    return platform::Services().device->Control(device, helvac::IOCTL_EC_WRITE_REGISTER, in,
                                                sizeof in, nullptr, 0, &returned)
               ? 1
               : 0;
}

uint32_t EcRegReadRetry(win::Handle device, EcRegRequest* request, uint32_t attempts) {
    uint32_t tried = 0;
    uint32_t ok = 0;
    // A do-while, so at least one read happens even with attempts 0. With attempts 3, a failure
    // followed by a success returns 1 after two reads. Guard failures are retried too.
    do {
        ok = EcRegRead(device, request);
        ++tried;
    } while (ok == 0 && tried < attempts);
    return ok;
}
