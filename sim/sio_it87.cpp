/*
 * Models an IT87-family Super I/O chip: MakeIt87State builds the power-up register image, and
 * It87Chip adds watchdog and fan tachometer behaviour to the generic configuration and monitor
 * register handling it inherits. Configuration writes to logical device 7's count registers reload
 * the SioWatchdog in the state, reads of them show the time left, and Advance records the timeout
 * and may reset the board. Monitor reads of fan count registers are computed at read time from the
 * fan's drive settings and full speed. All other monitor registers are plain storage in bank 0.
 */
#include "sim/sio_it87.h"

#include <type_traits>
#include <utility>

namespace sim {

// The state can live in memory shared by the processes on one board.
static_assert(std::is_trivially_copyable_v<It87State>);

namespace {
// Per fan 1-5: count register, high-byte register, its bit in the 16-bit enable register,
// PWM control register, first automatic-mode register (its start PWM is the fourth).
struct FanRegs {
    uint8_t count, high, sixteenBit, pwm, automatic;
};
// Indexed by fan 0-4, as FanRpm, FanCount and ReadMonitor use it.
constexpr FanRegs kFans[SioMonitor::kFans] = {
    {0x0D, 0x18, 0x01, 0x15, 0x60}, {0x0E, 0x19, 0x02, 0x16, 0x68}, {0x0F, 0x1A, 0x04, 0x17, 0x70},
    {0x80, 0x81, 0x10, 0x88, 0x90}, {0x82, 0x83, 0x20, 0x89, 0x98},
};
constexpr uint8_t kStartPwmOffset = 3;
constexpr uint8_t kPwmAutomatic = 0x80;
constexpr uint8_t kPwmDuty = 0x7F;
constexpr uint32_t kTachClock = 1350000;  // counts per minute

constexpr uint8_t kItePairTwoLastKeyByte = 0xAA;
constexpr uint8_t kItePairOneLastKeyByte = 0x55;
constexpr uint8_t kWideTimerVersion = 8;
}  // namespace

It87State MakeIt87State(const It87Setup& setup) {
    It87State s;
    s.sio.indexPort = setup.indexPort;
    // Only sio::kSecondPair gets 0xAA as the fourth key byte; any other index port gets 0x55.
    const uint8_t last =
        setup.indexPort == sio::kSecondPair ? kItePairTwoLastKeyByte : kItePairOneLastKeyByte;
    SetKey(s.sio, {0x87, 0x01, 0x55, last});
    s.sio.exitByIndexKey = false;
    // The 16-bit id splits across the two id registers, e.g. 0x8718 stores 0x87 high and 0x18 low.
    SetChipId(s.sio, static_cast<uint8_t>(setup.chipId >> 8), static_cast<uint8_t>(setup.chipId));
    s.sio.global[It87Chip::kRegVersion] = setup.version;
    PresetActiveDevice(s.sio, It87Chip::kDeviceMonitor, setup.monitorBase);
    s.watchdog.unitMs = sio::kMinuteMs;  // register 0x72 comes up 0: minutes
    uint8_t* mon = s.monitor.regs[0];
    // In FanCount, 0x09 gives bits 2-0 = 1 and bits 5-3 = 1, so fans 1 and 2 divide by 1 << 1 = 2;
    // bit 6 is clear, so fan 3 divides by 2.
    mon[It87Chip::kRegFanDivisors] = 0x09;     // fans 1-3 divide by 2
    mon[It87Chip::kRegFanMainControl] = 0x70;  // tachometers on, fans 1-3 in on/off mode
    mon[It87Chip::kRegFanOnOff] = 0x07;        // and on
    // Every PWM register starts at duty 127, so a fan switched to PWM mode runs at full speed
    // until its duty is written.
    for (const FanRegs& fan : kFans) {
        mon[fan.pwm] = kPwmDuty;
    }
    return s;
}

It87Chip::It87Chip(It87State& state, platform::Clock& clock, ResetLine reset)
    : MonitorBlockChip(state.sio, state.monitor, kDeviceMonitor, clock, std::move(reset)),
      state_(state) {}

uint16_t It87Chip::ChipId() const {
    return static_cast<uint16_t>(config_.global[sio::kRegChipIdHigh] << 8 |
                                 config_.global[sio::kRegChipIdLow]);
}

// The IT8718 and IT8783 count 16 bits; the IT8712 does from version 8 on.
bool It87Chip::WideTimer() const {
    // Only the version's low nibble counts, e.g. an IT8712 at version 0x07 has the narrow timer
    // and at 0x18 the wide one.
    return ChipId() != 0x8712 || (config_.global[kRegVersion] & 0x0F) >= kWideTimerVersion;
}

void It87Chip::Advance(uint64_t now) {
    // The timeout bit is set on each expiry; the board reset also needs register 0x72 bit 6.
    if (state_.watchdog.ExpireIfDue(now)) {
        DeviceReg(kDeviceWatchdog, kRegWdtControl) |= kWdtTimedOut;
        if ((DeviceReg(kDeviceWatchdog, kRegWdtConfig) & kWdtResetOutput) != 0) {
            ResetBoard();
        }
    }
}

void It87Chip::LoadCounter() {
    // On the narrow timer only the low byte is used, e.g. low 0x10 and high 0x01 load 0x0110 = 272
    // units when wide but 16 when narrow.
    uint16_t count = DeviceReg(kDeviceWatchdog, kRegWdtCountLow);
    if (WideTimer()) {
        count |= static_cast<uint16_t>(DeviceReg(kDeviceWatchdog, kRegWdtCountHigh) << 8);
    }
    state_.watchdog.Load(Now(), count);
}

uint8_t It87Chip::ReadConfig(uint8_t reg) {
    if (SelectedDevice() == kDeviceWatchdog && state_.watchdog.running) {
        // A running counter shows what is left.
        const uint16_t left = state_.watchdog.Remaining(Now());
        if (reg == kRegWdtCountLow) {
            return static_cast<uint8_t>(left);
        }
        if (reg == kRegWdtCountHigh && WideTimer()) {
            return static_cast<uint8_t>(left >> 8);
        }
    }
    // This applies whether or not the counter runs, so the narrow timer's high register always
    // reads 0.
    if (SelectedDevice() == kDeviceWatchdog && reg == kRegWdtCountHigh && !WideTimer()) {
        return 0x00;  // no such register on the narrow timer
    }
    return SuperIoChip::ReadConfig(reg);
}

void It87Chip::WriteConfig(uint8_t reg, uint8_t value) {
    // The version write is dropped before the base class stores anything.
    if (reg == kRegVersion) {
        return;  // read-only
    }
    // The value is stored first, so LoadCounter reads the byte just written.
    SuperIoChip::WriteConfig(reg, value);
    if (SelectedDevice() != kDeviceWatchdog) {
        return;
    }
    switch (reg) {
        case kRegWdtConfig:
            state_.watchdog.SetUnit(Now(),
                                    (value & kWdtSeconds) != 0 ? sio::kSecondMs : sio::kMinuteMs);
            break;
        case kRegWdtCountLow:
            LoadCounter();
            break;
        // On the narrow timer the high byte is stored but does not reload the counter.
        case kRegWdtCountHigh:
            if (WideTimer()) {
                LoadCounter();
            }
            break;
        default:
            break;
    }
}

}  // namespace sim

namespace sim {

// Fans 1-3 with their main control bit clear are on/off; otherwise the speed scales with duty,
// e.g. duty 64 at a full 3000 rpm gives 3000 × 64 / 127 = 1511.
uint32_t It87Chip::FanRpm(int fan) const {
    const uint8_t* mon = state_.monitor.regs[0];
    const uint32_t full = state_.monitor.fanFullRpm[fan];
    const uint8_t bit = static_cast<uint8_t>(1u << fan);
    // Fans 4 and 5 have no on/off mode and always take the PWM path.
    if (fan < 3 && (mon[kRegFanMainControl] & bit) == 0) {
        return (mon[kRegFanOnOff] & bit) != 0 ? full : 0;
    }
    const FanRegs& regs = kFans[fan];
    const uint8_t pwm = mon[regs.pwm];
    // In automatic mode the duty is the start PWM, e.g. fan 1 reads register 0x60 + 3 = 0x63.
    const uint8_t duty = (pwm & kPwmAutomatic) != 0
                             ? mon[regs.automatic + kStartPwmOffset] & kPwmDuty
                             : pwm & kPwmDuty;
    return full * duty / kPwmDuty;
}

uint16_t It87Chip::FanCount(int fan) const {
    const uint8_t* mon = state_.monitor.regs[0];
    if ((mon[kRegFan16Bit] & kFans[fan].sixteenBit) != 0) {
        // E.g. 3000 rpm gives 1350000 / (3000 × 2) = 225.
        return TachCount(FanRpm(fan), kTachClock, 2, 0xFFFF);
    }
    const uint8_t f = mon[kRegFanDivisors];
    // Each divisor is a power of two, e.g. f = 0x09 gives 2, 2 and 2; with bit 6 set, fan 3 gets
    // 8.
    const uint32_t divisors[SioMonitor::kFans] = {1u << (f & 0x07), 1u << ((f >> 3) & 0x07),
                                                  (f & 0x40) != 0 ? 8u : 2u, 2, 2};
    return TachCount(FanRpm(fan), kTachClock, divisors[fan], 0xFF);
}

uint8_t It87Chip::ReadMonitor(uint8_t reg) {
    for (int fan = 0; fan < SioMonitor::kFans; ++fan) {
        if (reg == kFans[fan].count) {
            // In 8-bit mode the count stays within 0xFF, so the high-byte register reads 0.
            return static_cast<uint8_t>(FanCount(fan));
        }
        if (reg == kFans[fan].high) {
            return static_cast<uint8_t>(FanCount(fan) >> 8);
        }
    }
    return state_.monitor.regs[0][reg];
}

void It87Chip::WriteMonitor(uint8_t reg, uint8_t value) {
    // Writes to count registers are stored but never seen, since ReadMonitor recomputes those
    // registers.
    state_.monitor.regs[0][reg] = value;
}

}  // namespace sim
