// ITE IT87 family (IT8712, IT8718, IT8783): entry key 0x87 0x01 0x55 then 0x55 (pair 0x2E) or
// 0xAA (pair 0x4E); leaves configuration mode when bit 1 of global register 0x02 is written.
// Chip id in registers 0x20/0x21, version in register 0x22.
//
// Watchdog, logical device 7: register 0x72 bit 7 selects seconds (1) or minutes (0), bit 6
// routes the expiry to the board's reset; the count is register 0x73 (low byte) and, on chips
// with the wide timer, register 0x74 (high byte). Writing either count register reloads the
// counter with the count the two hold; a count of 0 stops it. At zero, bit 0 of register 0x71
// records the timeout and the board resets when bit 6 of register 0x72 is set.
#pragma once

#include <cstdint>

#include "sim/superio.h"

namespace sim {

struct It87Setup {
    uint16_t chipId = 0x8712;  // 0x8712, 0x8718 or 0x8783
    uint8_t version = 0x08;    // register 0x22; an IT8712 below 8 has the narrow timer
    uint16_t indexPort = sio::kFirstPair;
    uint16_t monitorBase = 0x0290;  // logical device 4's I/O base
};

struct It87State {
    SioConfigSpace sio;
    SioWatchdog watchdog;
};

It87State MakeIt87State(const It87Setup& setup);

class It87Chip : public SuperIoChip {
  public:
    static constexpr uint8_t kDeviceMonitor = 4;
    static constexpr uint8_t kDeviceWatchdog = 7;
    static constexpr uint8_t kRegVersion = 0x22;
    static constexpr uint8_t kRegWdtControl = 0x71;  // bit 0: timed out
    static constexpr uint8_t kRegWdtConfig = 0x72;
    static constexpr uint8_t kRegWdtCountLow = 0x73;
    static constexpr uint8_t kRegWdtCountHigh = 0x74;
    static constexpr uint8_t kWdtSeconds = 0x80;
    static constexpr uint8_t kWdtResetOutput = 0x40;
    static constexpr uint8_t kWdtTimedOut = 0x01;

    It87Chip(It87State& state, platform::Clock& clock, ResetLine reset);

    bool WideTimer() const;
    const SioWatchdog& Watchdog() const { return state_.watchdog; }

  protected:
    uint8_t ReadConfig(uint8_t reg) override;
    void WriteConfig(uint8_t reg, uint8_t value) override;
    void Advance(uint64_t now) override;

  private:
    uint16_t ChipId() const;
    void LoadCounter();

    It87State& state_;
};

using It87 = OwnedChip<It87Chip, It87State>;

}  // namespace sim
