// Fintek F81865 family (chip ids 0x0704 and 0x1010; register 0x20 high, 0x21 low): entry key
// 0x87 0x87, exit 0xAA.
//
// Watchdog, logical device 7, counting only while the device is active. Register 0xF5: bit 3
// minutes (seconds when clear), bit 5 enable, bit 6 timed out (writing 1 clears it); register
// 0xF6 the count, register 0xFA bit 0 drives the reset output. Setting the enable bit loads
// the count, writing the count while enabled reloads it, clearing the enable bit stops it. At
// zero bit 6 is set and, with the reset output on, the board resets.
//
// Monitoring block at logical device 4's base (low three bits cleared) + 5 / + 6: voltages,
// temperatures (signed degrees; 0x80 without a sensor) as preset. Fan counts 1500000 / rpm,
// high:low in 0xA0:0xA1, 0xB0:0xB1, 0xC0:0xC1, 0x0FFF for a stopped fan. Register 0x96 holds
// two mode bits per fan (bits 2f+1, 2f): 3 drives the fan at its duty register 0xA3, 0xB3,
// 0xC3 (0-255); the automatic modes run it at full speed here.
//
// GPIO, logical device 6, ports 0-8, each an output-enable register (1 = output), an output
// data register (the latch) and a pin-status register (read-only: the latch on outputs, the
// pin on inputs): port 0 at 0xF0-0xF2, 1 at 0xE0, 2 at 0xD0, ... 7 at 0x80, 8 at 0x88.
#pragma once

#include <cstdint>

#include "sim/superio.h"

namespace sim {

struct F81865Setup {
    uint16_t chipId = 0x0704;  // 0x0704 or 0x1010
    uint16_t indexPort = sio::kFirstPair;
    uint16_t monitorBase = 0x0290;  // logical device 4's I/O base
};

struct F81865State {
    SioConfigSpace sio;
    SioWatchdog watchdog;
    SioMonitor monitor;
    SioPins pins;
};

F81865State MakeF81865State(const F81865Setup& setup);

class F81865Chip : public MonitorBlockChip {
  public:
    static constexpr uint8_t kDeviceMonitor = 4;
    static constexpr uint8_t kDeviceGpio = 6;
    static constexpr uint8_t kDeviceWatchdog = 7;
    static constexpr uint8_t kRegWdtControl = 0xF5;
    static constexpr uint8_t kRegWdtCount = 0xF6;
    static constexpr uint8_t kRegWdtOutput = 0xFA;
    static constexpr uint8_t kWdtMinutes = 0x08;
    static constexpr uint8_t kWdtEnable = 0x20;
    static constexpr uint8_t kWdtTimedOut = 0x40;
    static constexpr uint8_t kWdtResetOutput = 0x01;  // in register 0xFA
    static constexpr uint8_t kRegFanModes = 0x96;
    static constexpr int kGpioPorts = 9;
    static constexpr uint8_t kGpioEnable[kGpioPorts] = {0xF0, 0xE0, 0xD0, 0xC0, 0xB0,
                                                        0xA0, 0x90, 0x80, 0x88};

    F81865Chip(F81865State& state, platform::Clock& clock, ResetLine reset);

    const SioWatchdog& Watchdog() const { return state_.watchdog; }

    uint32_t FanRpm(int fan) const;
    SioPins& Pins() { return state_.pins; }

  protected:
    uint8_t ReadConfig(uint8_t reg) override;
    void WriteConfig(uint8_t reg, uint8_t value) override;
    void Advance(uint64_t now) override;
    uint8_t ReadMonitor(uint8_t reg) override;
    void WriteMonitor(uint8_t reg, uint8_t value) override;
    bool PinOutput(int pin, bool* latch) override;

  private:
    int GpioPortOf(uint8_t reg) const;  // the port whose registers hold reg, -1 for none
    F81865State& state_;
};

using F81865 = OwnedChip<F81865Chip, F81865State>;

}  // namespace sim
