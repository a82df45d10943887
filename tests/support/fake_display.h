// A stand-in for the device layer serving "\\.\LCD": a display with a list of supported
// brightness levels and a current level. It records every set request and can fail any of
// the three brightness operations.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/display_ioctl.h"
#include "platform/services.h"

namespace testing_support {

// DISPLAY_BRIGHTNESS as the display driver takes and gives it.
struct BrightnessRecord {
    uint8_t policy;  // 1 AC, 2 DC, 3 both
    uint8_t acLevel;
    uint8_t dcLevel;
    bool operator==(const BrightnessRecord&) const = default;
};

class FakeDisplay : public platform::DeviceIo {
  public:
    static constexpr win::Handle kLcdHandle = 0x1CD;

    // Whether Open("\\.\LCD") succeeds.
    bool present = true;
    // What the supported-levels query answers, one byte per level.
    std::vector<uint8_t> supportedLevels = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
    // The display's current state, as the query reports it.
    BrightnessRecord current = {3, 50, 50};
    bool failSupported = false;
    // A list longer than the caller's area: refused (false), or cut to the area with the whole
    // list's length reported, as a device that overstates its answer (true).
    bool overstateSupported = false;
    bool failQuery = false;
    bool failSet = false;
    // Every set request that reached the display, in order (failed ones too).
    std::vector<BrightnessRecord> sets;
    int opens = 0;
    int closes = 0;
    uint32_t openAccess = 0;
    uint32_t openShare = 0xFFFFFFFF;
    uint32_t openDisposition = 0;

    // Puts the display at one level for both power sources.
    void SetLevel(uint8_t level) { current = {3, level, level}; }

    win::Handle Open(const char* path, uint32_t access, uint32_t shareMode,
                     uint32_t disposition) override {
        if (!present || std::strcmp(path, display::kLcdDevicePath) != 0) {
            platform::SetLastError(win::kErrorFileNotFound);
            return win::kInvalidHandle;
        }
        ++opens;
        openAccess = access;
        openShare = shareMode;
        openDisposition = disposition;
        platform::SetLastError(win::kErrorSuccess);
        return kLcdHandle;
    }

    bool Control(win::Handle device, uint32_t code, const void* in, uint32_t inLen, void* out,
                 uint32_t outLen, uint32_t* bytesReturned) override {
        *bytesReturned = 0;
        if (device != kLcdHandle) {
            return Fail(win::kErrorInvalidHandle);
        }
        switch (code) {
            case display::IOCTL_VIDEO_QUERY_SUPPORTED_BRIGHTNESS: {
                if (failSupported) {
                    return Fail(win::kErrorNotSupported);
                }
                const uint32_t n = static_cast<uint32_t>(supportedLevels.size());
                if (outLen < n && !overstateSupported) {
                    return Fail(win::kErrorInsufficientBuffer);
                }
                std::memcpy(out, supportedLevels.data(), std::min(n, outLen));
                *bytesReturned = n;
                return Succeed();
            }
            case display::IOCTL_VIDEO_QUERY_DISPLAY_BRIGHTNESS: {
                if (failQuery) {
                    return Fail(win::kErrorGenFailure);
                }
                if (outLen < sizeof current) {
                    return Fail(win::kErrorInsufficientBuffer);
                }
                std::memcpy(out, &current, sizeof current);
                *bytesReturned = sizeof current;
                return Succeed();
            }
            case display::IOCTL_VIDEO_SET_DISPLAY_BRIGHTNESS: {
                if (inLen < sizeof(BrightnessRecord)) {
                    return Fail(win::kErrorInvalidParameter);
                }
                BrightnessRecord record;
                std::memcpy(&record, in, sizeof record);
                sets.push_back(record);
                if (failSet) {
                    return Fail(win::kErrorGenFailure);
                }
                current = record;
                return Succeed();
            }
            default:
                return Fail(win::kErrorInvalidParameter);
        }
    }

    bool Close(win::Handle device) override {
        if (device != kLcdHandle) {
            return Fail(win::kErrorInvalidHandle);
        }
        ++closes;
        return Succeed();
    }

  private:
    static bool Fail(uint32_t code) {
        platform::SetLastError(code);
        return false;
    }
    static bool Succeed() {
        platform::SetLastError(win::kErrorSuccess);
        return true;
    }
};

}  // namespace testing_support
