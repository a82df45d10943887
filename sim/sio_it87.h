// ITE IT87 family (IT8712, IT8718, IT8783): entry key 0x87 0x01 0x55 then 0x55 (pair 0x2E) or
// 0xAA (pair 0x4E); leaves configuration mode when bit 1 of global register 0x02 is written.
// Chip id in registers 0x20/0x21, version in register 0x22.
//
// Watchdog, logical device 7: register 0x72 bit 7 selects seconds (1) or minutes (0), bit 6
// routes the expiry to the board's reset; the count is register 0x73 (low byte) and, on chips
// with the wide timer, register 0x74 (high byte). Writing either count register reloads the
// counter with the count the two hold; a count of 0 stops it. At zero, bit 0 of register 0x71
// records the timeout and the board resets when bit 6 of register 0x72 is set.
//
// Monitoring block at logical device 4's base + 5 (index) and + 6 (data): voltages in 0x20-0x28,
// temperatures (signed degrees) in 0x29-0x2B, as preset. Fan tachometers: counts in 0x0D-0x0F
// (fans 1-3) and 0x80/0x82 (fans 4, 5), high bytes in 0x18-0x1A and 0x81/0x83 when register
// 0x0C enables the 16-bit counter of the fan (bits 0-2, 4, 5); a 16-bit count is
// 1350000 / (rpm × 2), an 8-bit count 1350000 / (rpm × divisor) with the divisors of register
// 0x0B (fan 1 bits 2-0, fan 2 bits 5-3 as powers of two, fan 3 bit 6: 8, else 2; fans 4 and 5:
// 2). A stopped fan shows the highest count. Fan drive: register 0x13 bits 0-2 put fans 1-3 in
// PWM mode (else on/off mode, on while register 0x14 has the fan's bit); PWM registers 0x15-0x17,
// 0x88, 0x89 hold a duty of 0-127 in bits 6-0, or with bit 7 the automatic mode, in which the
// model runs the fan at the start PWM of its automatic-mode registers.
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
    SioMonitor monitor;
};

It87State MakeIt87State(const It87Setup& setup);

class It87Chip : public MonitorBlockChip {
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

    static constexpr uint8_t kRegFanDivisors = 0x0B;
    static constexpr uint8_t kRegFan16Bit = 0x0C;
    static constexpr uint8_t kRegFanMainControl = 0x13;
    static constexpr uint8_t kRegFanOnOff = 0x14;

    bool WideTimer() const;
    // The fan's speed as the chip drives it (fan 0-4).
    uint32_t FanRpm(int fan) const;
    const SioWatchdog& Watchdog() const { return state_.watchdog; }

  protected:
    uint8_t ReadConfig(uint8_t reg) override;
    void WriteConfig(uint8_t reg, uint8_t value) override;
    void Advance(uint64_t now) override;
    uint8_t ReadMonitor(uint8_t reg) override;
    void WriteMonitor(uint8_t reg, uint8_t value) override;

  private:
    uint16_t FanCount(int fan) const;
    uint16_t ChipId() const;
    void LoadCounter();

    It87State& state_;
};

using It87 = OwnedChip<It87Chip, It87State>;

}  // namespace sim
