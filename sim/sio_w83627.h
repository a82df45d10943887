// Winbond W83627 family: entry key 0x87 0x87, exit 0xAA, chip id in register 0x20 (0x52, 0x59,
// 0x82, 0x88, 0xA0, 0xA2, 0xB0; the W83697 parts 0x60 and 0x68), revision in register 0x21.
//
// Watchdog, logical device 8, counting only while the device is active (register 0x30 bit 0).
// Most chips keep it in registers 0xF5 (mode: bit 3 minutes), 0xF6 (counter) and 0xF7
// (control: bit 4 timed out); the W83697 parts in 0xF3 (mode: bit 2 minutes), 0xF4 and 0xF5.
// Writing the counter loads it, 0 stops it; reading it shows what is left. At zero the
// control register records the timeout and WDTO# resets the board. On the 0x88 chip that pin
// is a GPIO until bit 0 of global register 0x2D is cleared, so there the reset needs it clear.
//
// Monitoring block at logical device 0x0B's base + 5 / + 6. Register 0x4E selects the bank
// (bits 2-0) of registers 0x50-0x5F; the others are one set. Voltages, temperatures (0x27;
// banks 1 and 2 register 0x50) as preset. Fan counts (8 bits) in 0x28, 0x29, 0x2A, 0x3F and
// bank 5 0x53: 1350000 / (rpm × divisor), 0xFF for a stopped fan, the divisor being 2 to the
// power of its three bits: fan 1 0x47 bits 5-4 with bank 0 0x5D bit 5, fan 2 0x47 bits 7-6 with
// 0x5D bit 6, fan 3 0x4B bits 7-6 with 0x5D bit 7, fan 4 bank 0 0x59 bits 1-0 with 0x4C bit 7,
// fan 5 0x59 bits 3-2 with 0x59 bit 7. Fan outputs 0x01, 0x03, 0x11, 0x61 drive fans 1-4 at
// their duty (0-255) while the fan's mode bits (0x04 bits 3-2 and 5-4, 0x12 bits 2-1, 0x62 bits
// 6-4) are 0; in another mode the chip runs the fan itself, at full speed here. Fan 5 runs full.
//
// GPIO, data register with its direction register (1 = input) before it: group 1 in device 7
// 0xF1/0xF0, group 6 in device 7 0xF5/0xF4, and on chip 0xA2 group 2 in device 9 0xE5/0xE4.
// An output bit reads its latch, an input bit its pin (`SioPins` port = group - 1).
#pragma once

#include <cstdint>

#include "sim/superio.h"

namespace sim {

struct W83627Setup {
    uint8_t chipId = 0x88;
    uint8_t revision = 0x41;  // register 0x21
    uint16_t indexPort = sio::kFirstPair;
    uint16_t monitorBase = 0x0290;  // logical device 0x0B's I/O base
    // The firmware enabled the GPIO groups: device 7 register 0x30 bits 0 and 3, device 9
    // bits 0-3, global register 0x29 bit 3.
    bool gpioEnabled = true;
};

struct W83627State {
    SioConfigSpace sio;
    SioWatchdog watchdog;
    SioMonitor monitor;
    SioPins pins;
};

W83627State MakeW83627State(const W83627Setup& setup);

class W83627Chip : public MonitorBlockChip {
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
    static constexpr uint8_t kRegBank = 0x4E;

    // A GPIO group's registers: logical device, direction (1 = input), data.
    struct GpioGroup {
        int group;
        uint8_t ldn, direction, data;
    };
    static constexpr GpioGroup kGroup1 = {1, 7, 0xF0, 0xF1};
    static constexpr GpioGroup kGroup2OnA2 = {2, 9, 0xE4, 0xE5};
    static constexpr GpioGroup kGroup6 = {6, 7, 0xF4, 0xF5};

    W83627Chip(W83627State& state, platform::Clock& clock, ResetLine reset);

    const SioWatchdog& Watchdog() const { return state_.watchdog; }
    uint8_t ChipId() const { return config_.global[sio::kRegChipIdHigh]; }
    uint32_t FanRpm(int fan) const;
    uint32_t FanDivisor(int fan) const;
    SioPins& Pins() { return state_.pins; }

  protected:
    uint8_t ReadConfig(uint8_t reg) override;
    void WriteConfig(uint8_t reg, uint8_t value) override;
    void Advance(uint64_t now) override;
    uint8_t ReadMonitor(uint8_t reg) override;
    void WriteMonitor(uint8_t reg, uint8_t value) override;
    bool PinOutput(int pin, bool* latch) override;

  private:
    uint8_t& MonitorReg(uint8_t bank, uint8_t reg);
    uint8_t MonitorReg(uint8_t bank, uint8_t reg) const;
    uint8_t Bank() const { return state_.monitor.regs[0][kRegBank] & 0x07; }
    const GpioGroup* GroupAt(uint8_t ldn, uint8_t reg) const;
    const GpioGroup* GroupOfPort(int port) const;
    bool WatchdogActive() const;

    W83627State& state_;
};

using W83627 = OwnedChip<W83627Chip, W83627State>;

}  // namespace sim
