#include "sim/sio_f81865.h"

#include <utility>

namespace sim {

F81865State MakeF81865State(const F81865Setup& setup) {
    F81865State s;
    s.sio.indexPort = setup.indexPort;
    SetKey(s.sio, {0x87, 0x87});
    SetChipId(s.sio, static_cast<uint8_t>(setup.chipId >> 8), static_cast<uint8_t>(setup.chipId));
    PresetActiveDevice(s.sio, F81865Chip::kDeviceMonitor, setup.monitorBase);
    return s;
}

F81865Chip::F81865Chip(F81865State& state, platform::Clock& clock, ResetLine reset)
    : SuperIoChip(state.sio, clock, std::move(reset)), state_(state) {}

void F81865Chip::Advance(uint64_t now) {
    if (!state_.watchdog.ExpireIfDue(now)) {
        return;
    }
    DeviceReg(kDeviceWatchdog, kRegWdtControl) |= kWdtTimedOut;
    if ((DeviceReg(kDeviceWatchdog, kRegWdtOutput) & kWdtResetOutput) != 0) {
        ResetBoard();
    }
}

void F81865Chip::WriteConfig(uint8_t reg, uint8_t value) {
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
    const bool active = (Reg(sio::kRegActivate) & 0x01) != 0;
    const bool enabled = (Reg(kRegWdtControl) & kWdtEnable) != 0;
    if (!active || !enabled) {
        wdt.Stop();
        return;
    }
    if (reg == kRegWdtControl) {
        wdt.SetUnit(Now(), (value & kWdtMinutes) != 0 ? sio::kMinuteMs : sio::kSecondMs);
        if ((before & kWdtEnable) == 0) {
            wdt.Load(Now(), Reg(kRegWdtCount));
        }
    } else if (reg == kRegWdtCount || (reg == sio::kRegActivate && (before & 0x01) == 0)) {
        wdt.Load(Now(), Reg(kRegWdtCount));
    }
}

}  // namespace sim
