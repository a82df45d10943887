// A stand-in for the Sarnok device "\\.\TolmarDev" as the library sees it: the three families
// can each be bound or not (unbound answers ERROR_NOT_SUPPORTED, as the driver does), requests
// shorter than the driver's minimum fail with ERROR_INVALID_PARAMETER, write-access codes need
// a handle opened for writing, and chosen codes can be made to fail. Every request is logged.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "drivers/sarnok/tolmar_ioctl.h"
#include "tests/support/fake_device_router.h"

namespace testing_support {

struct TolmarRequest {
    uint32_t code;
    std::vector<uint8_t> in;
    bool operator==(const TolmarRequest&) const = default;
};

class FakeTolmarDevice : public FakeNamedDevice {
  public:
    static constexpr win::Handle kDefaultHandle = 0x701;

    explicit FakeTolmarDevice(win::Handle handle = kDefaultHandle)
        : FakeNamedDevice(sarnok::kDevicePath, handle) {}

    bool hwmBound = false;
    bool wdtBound = false;
    bool dioBound = false;
    // Bound codes that still fail, with ERROR_GEN_FAILURE (a failed hardware sequence).
    std::set<uint32_t> failCodes;

    sarnok::TolmarHwmRecord record{};
    uint16_t dioConfig = 0;  // outputs x 256 + inputs
    uint16_t inputs = 0;
    uint16_t outputs = 0;  // as last written; bits that are no output are dropped

    bool wdtRunning = false;
    uint16_t wdtCount = 0;
    uint16_t wdtUnit = 0;
    int wdtTriggers = 0;

    std::vector<TolmarRequest> log;
    // The codes of the logged requests, in order.
    std::vector<uint32_t> Codes() const;

    bool Control(win::Handle device, uint32_t code, const void* in, uint32_t inLen, void* out,
                 uint32_t outLen, uint32_t* bytesReturned) override;
};

}  // namespace testing_support
