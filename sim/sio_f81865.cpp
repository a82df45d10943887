/*
 * Adds the chip's watchdog, fan tachometers and GPIO ports to the generic Super-I/O and
 * monitor-block behaviour. Watchdog writes are stored here and then start, reload or stop the
 * shared timer; fan count registers are computed from each fan's full speed and duty; pin-status
 * registers come from the board's pins.
 */
#include "sim/sio_f81865.h"

#include <type_traits>
#include <utility>

namespace sim {

// The state can live in memory shared by the processes on one board.
static_assert(std::is_trivially_copyable_v<F81865State>);

namespace {
// A fan at 3000 rpm reads 1500000 / 3000 = 500: high byte 0x01, low 0xF4.
constexpr uint32_t kTachClock = 1500000;  // counts per minute
constexpr int kFanCount = 3;
// Fans 1-3: count high and low registers, duty register.
struct FanRegs {
    uint8_t high, low, duty;
};
constexpr FanRegs kFans[kFanCount] = {{0xA0, 0xA1, 0xA3}, {0xB0, 0xB1, 0xB3}, {0xC0, 0xC1, 0xC3}};
constexpr uint8_t kManualDuty = 3;
constexpr uint8_t kGpioData = 1;    // offset of the output data register
constexpr uint8_t kGpioStatus = 2;  // offset of the pin-status register
}  // namespace

F81865State MakeF81865State(const F81865Setup& setup) {
    F81865State s;
    s.sio.indexPort = setup.indexPort;
    SetKey(s.sio, {0x87, 0x87});
    SetChipId(s.sio, static_cast<uint8_t>(setup.chipId >> 8), static_cast<uint8_t>(setup.chipId));
    PresetActiveDevice(s.sio, F81865Chip::kDeviceMonitor, setup.monitorBase);
    for (const FanRegs& fan : kFans) {
        s.monitor.regs[0][fan.duty] = 0xFF;  // a fan switched to its duty starts at full
    }
    return s;
}

F81865Chip::F81865Chip(F81865State& state, platform::Clock& clock, ResetLine reset)
    : MonitorBlockChip(state.sio, state.monitor, kDeviceMonitor, clock, std::move(reset)),
      state_(state) {}

void F81865Chip::Advance(uint64_t now) {
    if (!state_.watchdog.ExpireIfDue(now)) {
        return;
    }
    DeviceReg(kDeviceWatchdog, kRegWdtControl) |= kWdtTimedOut;
    // The timed-out bit is set even when the reset output is off, so software can poll it.
    if ((DeviceReg(kDeviceWatchdog, kRegWdtOutput) & kWdtResetOutput) != 0) {
        ResetBoard();
    }
}

int F81865Chip::GpioPortOf(uint8_t reg) const {
    for (int port = 0; port < kGpioPorts; ++port) {
        // Each port spans three registers from its enable register: port 7 covers 0x80-0x82 and
        // port 8 0x88-0x8A.
        if (reg >= kGpioEnable[port] && reg <= kGpioEnable[port] + kGpioStatus) {
            return port;
        }
    }
    return -1;
}

bool F81865Chip::PinOutput(int pin, bool* latch) {
    // Pins number eight per port: pin 13 is port 1, bit 0x20, enable register 0xE0 and latch 0xE1.
    const int port = pin / 8;
    const uint8_t bit = static_cast<uint8_t>(1u << (pin % 8));
    if (port >= kGpioPorts || (Peek(kDeviceGpio, kGpioEnable[port]) & bit) == 0) {
        return false;
    }
    *latch = (Peek(kDeviceGpio, kGpioEnable[port] + kGpioData) & bit) != 0;
    return true;
}

uint8_t F81865Chip::ReadConfig(uint8_t reg) {
    const int port = SelectedDevice() == kDeviceGpio ? GpioPortOf(reg) : -1;
    if (port >= 0 && reg == kGpioEnable[port] + kGpioStatus) {
        const uint8_t enable = Reg(kGpioEnable[port]);
        return GpioLevels(state_.pins, port, enable, Reg(kGpioEnable[port] + kGpioData));
    }
    return SuperIoChip::ReadConfig(reg);
}

void F81865Chip::WriteConfig(uint8_t reg, uint8_t value) {
    if (SelectedDevice() == kDeviceGpio) {
        const int port = GpioPortOf(reg);
        if (port < 0 || reg != kGpioEnable[port] + kGpioStatus) {
            SuperIoChip::WriteConfig(reg, value);  // pin status is read-only
        }
        return;
    }
    if (SelectedDevice() != kDeviceWatchdog) {
        SuperIoChip::WriteConfig(reg, value);
        return;
    }
    SioWatchdog& wdt = state_.watchdog;
    const uint8_t before = Reg(reg);
    if (reg == kRegWdtControl) {
        // The timed-out flag clears by writing 1 and is never set by a write.
        const uint8_t flag = (value & kWdtTimedOut) != 0 ? 0 : (before & kWdtTimedOut);
        Reg(reg) = static_cast<uint8_t>((value & ~kWdtTimedOut) | flag);
    } else {
        Reg(reg) = value;
    }
    // Checked after the store, so a write that deactivates the device or clears the enable bit
    // stops the count.
    const bool active = (Reg(sio::kRegActivate) & 0x01) != 0;
    const bool enabled = (Reg(kRegWdtControl) & kWdtEnable) != 0;
    if (!active || !enabled) {
        wdt.Stop();
        return;
    }
    if (reg == kRegWdtControl) {
        wdt.SetUnit(Now(), (value & kWdtMinutes) != 0 ? sio::kMinuteMs : sio::kSecondMs);
        // Only the 0-to-1 edge of the enable bit loads the count; rewriting the register while
        // enabled changes just the unit.
        if ((before & kWdtEnable) == 0) {
            wdt.Load(Now(), Reg(kRegWdtCount));
        }
    } else if (reg == kRegWdtCount || (reg == sio::kRegActivate && (before & 0x01) == 0)) {
        wdt.Load(Now(), Reg(kRegWdtCount));
    }
}

}  // namespace sim

namespace sim {

uint32_t F81865Chip::FanRpm(int fan) const {
    const uint8_t* mon = state_.monitor.regs[0];
    const uint32_t full = state_.monitor.fanFullRpm[fan];
    // Fan f's mode sits at bits 2f+1..2f of 0x96; fan 2 uses bits 5..4.
    if (((mon[kRegFanModes] >> (2 * fan)) & 0x03) != kManualDuty) {
        return full;
    }
    // Duty scales linearly: full 3000 rpm at duty 128 gives 3000 * 128 / 255 = 1505.
    return full * mon[kFans[fan].duty] / 0xFF;
}

uint8_t F81865Chip::ReadMonitor(uint8_t reg) {
    for (int fan = 0; fan < kFanCount; ++fan) {
        if (reg != kFans[fan].low && reg != kFans[fan].high) {
            continue;
        }
        const uint16_t count = TachCount(FanRpm(fan), kTachClock, 1, 0x0FFF);
        return static_cast<uint8_t>(reg == kFans[fan].low ? count : count >> 8);
    }
    // A value written to a count register is stored but never read back, since those reads are
    // computed.
    return state_.monitor.regs[0][reg];
}

void F81865Chip::WriteMonitor(uint8_t reg, uint8_t value) {
    state_.monitor.regs[0][reg] = value;
}

}  // namespace sim
