/*
 * Answers the Tolmar control codes the way the driver does, checking in a fixed order: write
 * access, known code, bound family, minimum buffer sizes, injected failure, and only then the
 * operation itself. Every request is counted and logged with a copy of its input before any check.
 * Failed requests therefore appear in log and Codes just as successful ones do.
 */
#include "tests/support/fake_tolmar_device.h"

#include <cstring>

namespace testing_support {

namespace {

bool Fail(uint32_t error) {
    platform::SetLastError(error);
    return false;
}

}  // namespace

std::vector<uint32_t> FakeTolmarDevice::Codes() const {
    std::vector<uint32_t> codes;
    for (const TolmarRequest& request : log) {
        codes.push_back(request.code);
    }
    return codes;
}

bool FakeTolmarDevice::Control(win::Handle, uint32_t code, const void* in, uint32_t inLen,
                               void* out, uint32_t outLen, uint32_t* bytesReturned) {
    using namespace sarnok;
    ++requests;
    const auto* bytes = static_cast<const uint8_t*>(in);
    // A null input is logged as empty data, whatever inLen says.
    log.push_back({code, bytes != nullptr ? std::vector<uint8_t>(bytes, bytes + inLen)
                                          : std::vector<uint8_t>{}});
    *bytesReturned = 0;
    // The access check comes first, so a write-access code through a handle opened without
    // kGenericWrite is denied even when its family is unbound.
    if (win::CtlAccess(code) == win::kFileWriteAccess && (openAccess & win::kGenericWrite) == 0) {
        return Fail(win::kErrorAccessDenied);
    }

    bool bound = false;
    uint32_t minIn = 0;
    uint32_t minOut = 0;
    switch (code) {
        case IOCTL_TOLMAR_HWM_GET_DATA:
            bound = hwmBound;
            // The output buffer must take the whole record.
            minOut = sizeof record;
            break;
        case IOCTL_TOLMAR_DIO_GET_CONFIG:
        case IOCTL_TOLMAR_DIO_READ_INPUTS:
        case IOCTL_TOLMAR_DIO_READ_OUTPUTS:
            bound = dioBound;
            minOut = 2;
            break;
        case IOCTL_TOLMAR_DIO_WRITE_OUTPUTS:
            bound = dioBound;
            minIn = 2;
            break;
        case IOCTL_TOLMAR_WDT_SET_TIMEOUT:
            bound = wdtBound;
            minIn = 4;
            break;
        case IOCTL_TOLMAR_WDT_START:
        case IOCTL_TOLMAR_WDT_STOP:
        case IOCTL_TOLMAR_WDT_TRIGGER:
            bound = wdtBound;
            break;
        default:
            // Unknown codes fail before the bound check.
            return Fail(win::kErrorInvalidParameter);
    }
    // An unbound family reports kErrorNotSupported even when the buffers are also too short.
    if (!bound) {
        return Fail(win::kErrorNotSupported);
    }
    if (inLen < minIn || outLen < minOut) {
        return Fail(win::kErrorInvalidParameter);
    }
    // Injected failures apply only to requests that are otherwise valid, so a short buffer still
    // gives kErrorInvalidParameter.
    if (failCodes.count(code) != 0) {
        return Fail(win::kErrorGenFailure);
    }

    uint16_t word = 0;
    switch (code) {
        case IOCTL_TOLMAR_HWM_GET_DATA:
            std::memcpy(out, &record, sizeof record);
            *bytesReturned = sizeof record;
            break;
        case IOCTL_TOLMAR_DIO_GET_CONFIG:
        case IOCTL_TOLMAR_DIO_READ_INPUTS:
        case IOCTL_TOLMAR_DIO_READ_OUTPUTS:
            word = code == IOCTL_TOLMAR_DIO_GET_CONFIG    ? dioConfig
                   : code == IOCTL_TOLMAR_DIO_READ_INPUTS ? inputs
                                                          : outputs;
            std::memcpy(out, &word, sizeof word);
            *bytesReturned = sizeof word;
            break;
        case IOCTL_TOLMAR_DIO_WRITE_OUTPUTS:
            std::memcpy(&word, in, sizeof word);
            // Keeps only the low bits for the outputs DioOutputCount reports. If it returns 4, the
            // mask is 0x0F, and writing 0xFF stores 0x0F.
            outputs = static_cast<uint16_t>(word & ((1u << DioOutputCount(dioConfig)) - 1));
            break;
        case IOCTL_TOLMAR_WDT_SET_TIMEOUT: {
            TolmarWdtTimeout timeout{};
            std::memcpy(&timeout, in, sizeof timeout);
            // The unit is checked after the size checks. A bad unit fails and leaves the previous
            // count and unit in place.
            if (timeout.Unit != kWdtUnitSeconds && timeout.Unit != kWdtUnitMinutes) {
                return Fail(win::kErrorInvalidParameter);
            }
            wdtCount = timeout.Count;
            wdtUnit = timeout.Unit;
            break;
        }
        case IOCTL_TOLMAR_WDT_START:
            wdtRunning = true;
            break;
        case IOCTL_TOLMAR_WDT_STOP:
            wdtRunning = false;
            break;
        case IOCTL_TOLMAR_WDT_TRIGGER:
            // Each trigger is counted, whether or not the watchdog is running.
            ++wdtTriggers;
            break;
    }
    platform::SetLastError(win::kErrorSuccess);
    return true;
}

}  // namespace testing_support
