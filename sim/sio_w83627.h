// Winbond W83627 family: entry key 0x87 0x87, exit 0xAA, chip id in register 0x20 (0x52, 0x59,
// 0x82, 0x88, 0xA0, 0xA2, 0xB0; the W83697 parts 0x60 and 0x68), revision in register 0x21.
//
// Watchdog, logical device 8, counting only while the device is active (register 0x30 bit 0).
// Most chips keep it in registers 0xF5 (mode: bit 3 minutes), 0xF6 (counter) and 0xF7
// (control: bit 4 timed out); the W83697 parts in 0xF3 (mode: bit 2 minutes), 0xF4 and 0xF5.
// Writing the counter loads it, 0 stops it; reading it shows what is left. At zero the
// control register records the timeout and WDTO# resets the board. On the 0x88 chip that pin
// is a GPIO until bit 0 of global register 0x2D is cleared, so there the reset needs it clear.
#pragma once

#include <cstdint>

#include "sim/superio.h"

namespace sim {

struct W83627Setup {
    uint8_t chipId = 0x88;
    uint8_t revision = 0x41;  // register 0x21
    uint16_t indexPort = sio::kFirstPair;
    uint16_t monitorBase = 0x0290;  // logical device 0x0B's I/O base
};

struct W83627State {
    SioConfigSpace sio;
    SioWatchdog watchdog;
};

W83627State MakeW83627State(const W83627Setup& setup);

class W83627Chip : public SuperIoChip {
  public:
    static constexpr uint8_t kDeviceWatchdog = 8;
    static constexpr uint8_t kDeviceMonitor = 0x0B;
    static constexpr uint8_t kRegPinSelect = 0x2D;  // 0x88 chip: bit 0 set = GPIO, clear = WDTO#
    static constexpr uint8_t kTimedOut = 0x10;      // in the control register

    // The watchdog's registers on this chip.
    struct WatchdogRegs {
        uint8_t mode;
        uint8_t counter;
        uint8_t control;
        uint8_t minutesBit;
    };
    static constexpr WatchdogRegs kStandardRegs = {0xF5, 0xF6, 0xF7, 0x08};
    static constexpr WatchdogRegs kW83697Regs = {0xF3, 0xF4, 0xF5, 0x04};
    static WatchdogRegs RegsFor(uint8_t chipId);

    W83627Chip(W83627State& state, platform::Clock& clock, ResetLine reset);

    const SioWatchdog& Watchdog() const { return state_.watchdog; }
    uint8_t ChipId() const { return config_.global[sio::kRegChipIdHigh]; }

  protected:
    uint8_t ReadConfig(uint8_t reg) override;
    void WriteConfig(uint8_t reg, uint8_t value) override;
    void Advance(uint64_t now) override;

  private:
    bool WatchdogActive() const;

    W83627State& state_;
};

using W83627 = OwnedChip<W83627Chip, W83627State>;

}  // namespace sim
