#include "sim/sio_sch3114.h"

#include <utility>

namespace sim {

Sch3114State MakeSch3114State(const Sch3114Setup& setup) {
    Sch3114State s;
    s.sio.indexPort = setup.indexPort;
    SetKey(s.sio, {0x55});
    SetChipId(s.sio, setup.chipId, 0x00);
    PresetActiveDevice(s.sio, Sch3114Chip::kDeviceRuntime, setup.runtimeBase);
    s.watchdog.unitMs = sio::kMinuteMs;  // offset 0x65 comes up 0: minutes
    return s;
}

Sch3114Chip::Sch3114Chip(Sch3114State& state, platform::Clock& clock, ResetLine reset)
    : SuperIoChip(state.sio, clock, std::move(reset)), state_(state) {}

int Sch3114Chip::Blocks(PortBlock (&blocks)[kMaxBlocks]) const {
    blocks[0] = {RuntimeBase(), Sch3114State::kRuntimeSize};
    return 1;
}

void Sch3114Chip::Advance(uint64_t now) {
    if (state_.watchdog.ExpireIfDue(now)) {
        state_.runtime[kWdtValue] = 0;
        state_.runtime[kWdtControl] |= kWdtTimedOut;
        ResetBoard();
    }
}

uint8_t Sch3114Chip::InBlock(uint16_t port) {
    const uint8_t offset =
        static_cast<uint8_t>((port - RuntimeBase()) % Sch3114State::kRuntimeSize);
    if (offset == kWdtValue && state_.watchdog.running) {
        return static_cast<uint8_t>(state_.watchdog.Remaining(Now()));
    }
    return state_.runtime[offset];
}

void Sch3114Chip::OutBlock(uint16_t port, uint8_t value) {
    const uint8_t offset =
        static_cast<uint8_t>((port - RuntimeBase()) % Sch3114State::kRuntimeSize);
    state_.runtime[offset] = value;
    if (offset == kWdtTimeUnit) {
        state_.watchdog.SetUnit(Now(),
                                (value & kWdtSeconds) != 0 ? sio::kSecondMs : sio::kMinuteMs);
    } else if (offset == kWdtValue) {
        state_.watchdog.Load(Now(), value);
    }
}

}  // namespace sim
