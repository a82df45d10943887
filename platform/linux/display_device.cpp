// The built-in display brightness device "\\.\LCD": the supported levels, the current level
// and setting it, over the panel of the hardware the root runs on (the machine's backlight
// class, or the simulated board's panel).
#include <algorithm>
#include <string>
#include <vector>

#include "platform/display_ioctl.h"
#include "platform/linux/backends.h"
#include "platform/linux/hardware.h"
#include "platform/linux/hardware_choice.h"

namespace platform::linux_backend {

namespace {

// A driver core that acts only on the three brightness device-control codes. It owns the
// backlight, so the panel stays open as long as this core lives.
class DisplayDevice : public kernel::DriverCore {
  public:
    explicit DisplayDevice(std::unique_ptr<Backlight> backlight)
        : backlight_(std::move(backlight)) {}

    win::NtStatus Dispatch(kernel::Request& request) override {
        // Information is cleared first, so every failed request reports zero bytes. The status is
        // both stored in the request and returned.
        request.information = 0;
        request.status = Handle(request);
        return request.status;
    }

  private:
    win::NtStatus Handle(kernel::Request& request) {
        // Every other major request succeeds with nothing done.
        if (request.major != kernel::Major::kDeviceControl) {
            return win::kStatusSuccess;
        }
        switch (request.code) {
            case display::IOCTL_VIDEO_QUERY_SUPPORTED_BRIGHTNESS: {
                std::vector<uint8_t> levels;
                if (!backlight_->Levels(&levels)) {
                    return win::kStatusUnsuccessful;
                }
                // The whole level list must fit, one byte per level: 11 levels into a 10-byte
                // buffer fails rather than copying part of the list.
                if (request.outputLength < levels.size()) {
                    return win::kStatusBufferTooSmall;
                }
                std::copy(levels.begin(), levels.end(), request.buffer);
                request.information = static_cast<uint32_t>(levels.size());
                return win::kStatusSuccess;
            }
            case display::IOCTL_VIDEO_QUERY_DISPLAY_BRIGHTNESS: {
                if (request.outputLength < display::kBrightnessRecordSize) {
                    return win::kStatusBufferTooSmall;
                }
                // The size check above guarantees room, so Current writes the brightness record
                // straight into the caller's buffer.
                if (!backlight_->Current(request.buffer)) {
                    return win::kStatusUnsuccessful;
                }
                request.information = display::kBrightnessRecordSize;
                return win::kStatusSuccess;
            }
            case display::IOCTL_VIDEO_SET_DISPLAY_BRIGHTNESS: {
                if (request.inputLength < display::kBrightnessRecordSize) {
                    return win::kStatusInvalidParameter;
                }
                // The backlight's own status is passed back, and information stays 0 because
                // nothing is returned.
                return backlight_->Set(request.buffer);
            }
            default:
                return win::kStatusNotSupported;
        }
    }

    std::unique_ptr<Backlight> backlight_;
};

}  // namespace

// Returns null when the root has no hardware or the hardware has no backlight. A warning is logged
// once, and only when a reason was given.
std::unique_ptr<kernel::DriverCore> MakeDisplayDevice(LinuxSystem& system, uint32_t* error) {
    std::string why;
    const std::shared_ptr<MachineHardware> hardware = system.Hardware(error, &why);
    std::unique_ptr<Backlight> backlight =
        hardware == nullptr ? nullptr : hardware->OpenBacklight(error, &why);
    if (backlight == nullptr) {
        if (!why.empty()) {
            system.WarnOnce("no display: " + why);
        }
        return nullptr;
    }
    return std::make_unique<DisplayDevice>(std::move(backlight));
}

}  // namespace platform::linux_backend
