// Fintek F81865 family (chip ids 0x0704 and 0x1010; register 0x20 high, 0x21 low): entry key
// 0x87 0x87, exit 0xAA.
//
// Watchdog, logical device 7, counting only while the device is active. Register 0xF5: bit 3
// minutes (seconds when clear), bit 5 enable, bit 6 timed out (writing 1 clears it); register
// 0xF6 the count, register 0xFA bit 0 drives the reset output. Setting the enable bit loads
// the count, writing the count while enabled reloads it, clearing the enable bit stops it. At
// zero bit 6 is set and, with the reset output on, the board resets.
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
};

F81865State MakeF81865State(const F81865Setup& setup);

class F81865Chip : public SuperIoChip {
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

    F81865Chip(F81865State& state, platform::Clock& clock, ResetLine reset);

    const SioWatchdog& Watchdog() const { return state_.watchdog; }

  protected:
    void WriteConfig(uint8_t reg, uint8_t value) override;
    void Advance(uint64_t now) override;

  private:
    F81865State& state_;
};

using F81865 = OwnedChip<F81865Chip, F81865State>;

}  // namespace sim
