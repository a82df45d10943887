/*
 * Builds the multi-UART chip's power-on state and adds its watchdog on top of the generic
 * Super-I/O configuration space. Writes reach the stored registers first and then drive the shared
 * watchdog timer; reads of the counter report the time left, and expiry clears the counter and
 * resets the board.
 */
#include "sim/sio_f81216.h"

#include <type_traits>
#include <utility>

namespace sim {

// The state can live in memory shared by the processes on one board.
static_assert(std::is_trivially_copyable_v<F81216State>);

F81216State MakeF81216State(const F81216Setup& setup) {
    F81216State s;
    s.sio.indexPort = setup.indexPort;
    SetKey(s.sio, {setup.key, setup.key});
    SetChipId(s.sio, static_cast<uint8_t>(setup.chipId >> 8), static_cast<uint8_t>(setup.chipId));
    return s;
}

F81216Chip::F81216Chip(F81216State& state, platform::Clock& clock, ResetLine reset)
    : SuperIoChip(state.sio, clock, std::move(reset)), state_(state) {}

void F81216Chip::Advance(uint64_t now) {
    if (state_.watchdog.ExpireIfDue(now)) {
        DeviceReg(kDeviceWatchdog, kRegWdtCounter) = 0;
        ResetBoard();
    }
}

uint8_t F81216Chip::ReadConfig(uint8_t reg) {
    if (SelectedDevice() == kDeviceWatchdog && reg == kRegWdtCounter && state_.watchdog.running) {
        // While running, a read shows the live count, not the value last written.
        return static_cast<uint8_t>(state_.watchdog.Remaining(Now()));
    }
    return SuperIoChip::ReadConfig(reg);
}

void F81216Chip::WriteConfig(uint8_t reg, uint8_t value) {
    SuperIoChip::WriteConfig(reg, value);
    if (SelectedDevice() != kDeviceWatchdog) {
        return;
    }
    const bool active = (Reg(sio::kRegActivate) & 0x01) != 0;
    if (reg == sio::kRegActivate && !active) {
        state_.watchdog.Stop();
    } else if (reg == kRegWdtConfig) {
        state_.watchdog.SetUnit(Now(),
                                (value & kWdtMinutes) != 0 ? sio::kMinuteMs : sio::kSecondMs);
    } else if (reg == kRegWdtCounter) {
        // Loading while the device is inactive passes 0, which by the register's rule stops the
        // count.
        state_.watchdog.Load(Now(), active ? value : 0);
    }
}

}  // namespace sim
