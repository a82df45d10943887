// The hardware a system root runs on, as the Linux backends use it: the real machine
// (real_machine.h) or a simulated board (simulated_machine.h), whichever the root chose
// (hardware_choice.h). The driver host, the base-board query, the display device and the
// firmware window reach the machine only through this, so none of them knows which it is.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/display_ioctl.h"
#include "platform/kernel.h"
#include "platform/services.h"

namespace platform::linux_backend {

// A panel's backlight. Records are DISPLAY_BRIGHTNESS: policy, AC level, DC level.
class Backlight {
  public:
    virtual ~Backlight() = default;
    virtual bool Levels(std::vector<uint8_t>* levels) = 0;
    virtual bool Current(uint8_t record[display::kBrightnessRecordSize]) = 0;
    virtual win::NtStatus Set(const uint8_t record[display::kBrightnessRecordSize]) = 0;
};

// The base board's four strings, each as the management query returns an object's property.
struct BaseBoardObjects {
    platform::BaseBoard::Object manufacturer, product, serialNumber, version;
};

class MachineHardware {
  public:
    virtual ~MachineHardware() = default;

    // The I/O ports, for one driver (it keeps them as long as it runs). Null, with the Win32
    // error and the reason, when they cannot be reached.
    virtual std::shared_ptr<kernel::PortIo> Ports(uint32_t* error, std::string* why) = 0;
    // A request lock of the service's driver that keeps every process driving the same chips
    // apart (`number` counts the driver's further locks from 0). Null, with the reason, when
    // there is none to be had.
    virtual std::unique_ptr<kernel::RequestLock> NewRequestLock(const std::string& service,
                                                                uint32_t number,
                                                                std::string* why) = 0;
    // A driver's delay of `ms` milliseconds on `clock`, which may come in the middle of one of
    // its requests.
    virtual void DelayMs(platform::Clock& clock, uint32_t ms) { clock.SleepMs(ms); }
    // The base board's strings; false when the machine has none at all, with the reason when
    // that is a fault to tell (empty when the machine simply has none).
    virtual bool ReadBaseBoard(BaseBoardObjects* strings, std::string* why) = 0;
    // The panel's backlight; null, with the Win32 error, when there is none (the reason when
    // that is a fault to tell).
    virtual std::unique_ptr<Backlight> OpenBacklight(uint32_t* error, std::string* why) = 0;
    // The 64 KiB from physical 0xF0000; false with what went wrong (and what to do).
    virtual bool ReadFirmwareWindow(std::vector<uint8_t>* window, std::string* error) = 0;
};

}  // namespace platform::linux_backend
