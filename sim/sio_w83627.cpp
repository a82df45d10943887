#include "sim/sio_w83627.h"

#include <utility>

namespace sim {

W83627State MakeW83627State(const W83627Setup& setup) {
    W83627State s;
    s.sio.indexPort = setup.indexPort;
    SetKey(s.sio, {0x87, 0x87});
    SetChipId(s.sio, setup.chipId, setup.revision);
    if (setup.chipId == 0x88) {
        s.sio.global[W83627Chip::kRegPinSelect] = 0x01;
    }
    PresetActiveDevice(s.sio, W83627Chip::kDeviceMonitor, setup.monitorBase);
    return s;
}

W83627Chip::WatchdogRegs W83627Chip::RegsFor(uint8_t chipId) {
    return chipId == 0x60 || chipId == 0x68 ? kW83697Regs : kStandardRegs;
}

W83627Chip::W83627Chip(W83627State& state, platform::Clock& clock, ResetLine reset)
    : SuperIoChip(state.sio, clock, std::move(reset)), state_(state) {}

bool W83627Chip::WatchdogActive() const {
    return (Peek(kDeviceWatchdog, sio::kRegActivate) & 0x01) != 0;
}

void W83627Chip::Advance(uint64_t now) {
    if (!state_.watchdog.ExpireIfDue(now)) {
        return;
    }
    const WatchdogRegs regs = RegsFor(ChipId());
    DeviceReg(kDeviceWatchdog, regs.counter) = 0;
    DeviceReg(kDeviceWatchdog, regs.control) |= kTimedOut;
    const bool pinIsWatchdog = ChipId() != 0x88 || (config_.global[kRegPinSelect] & 0x01) == 0;
    if (pinIsWatchdog) {
        ResetBoard();
    }
}

uint8_t W83627Chip::ReadConfig(uint8_t reg) {
    if (SelectedDevice() == kDeviceWatchdog && reg == RegsFor(ChipId()).counter &&
        state_.watchdog.running) {
        return static_cast<uint8_t>(state_.watchdog.Remaining(Now()));
    }
    return SuperIoChip::ReadConfig(reg);
}

void W83627Chip::WriteConfig(uint8_t reg, uint8_t value) {
    SuperIoChip::WriteConfig(reg, value);
    if (SelectedDevice() != kDeviceWatchdog) {
        return;
    }
    const WatchdogRegs regs = RegsFor(ChipId());
    if (reg == sio::kRegActivate && !WatchdogActive()) {
        state_.watchdog.Stop();
    } else if (reg == regs.mode) {
        state_.watchdog.SetUnit(Now(),
                                (value & regs.minutesBit) != 0 ? sio::kMinuteMs : sio::kSecondMs);
    } else if (reg == regs.counter) {
        state_.watchdog.Load(Now(), WatchdogActive() ? value : 0);
    }
}

}  // namespace sim
