#include "sim/sio_it87.h"

#include <utility>

namespace sim {

namespace {
constexpr uint8_t kItePairTwoLastKeyByte = 0xAA;
constexpr uint8_t kItePairOneLastKeyByte = 0x55;
constexpr uint8_t kWideTimerVersion = 8;
}  // namespace

It87State MakeIt87State(const It87Setup& setup) {
    It87State s;
    s.sio.indexPort = setup.indexPort;
    const uint8_t last =
        setup.indexPort == sio::kSecondPair ? kItePairTwoLastKeyByte : kItePairOneLastKeyByte;
    SetKey(s.sio, {0x87, 0x01, 0x55, last});
    s.sio.exitByIndexKey = false;
    SetChipId(s.sio, static_cast<uint8_t>(setup.chipId >> 8), static_cast<uint8_t>(setup.chipId));
    s.sio.global[It87Chip::kRegVersion] = setup.version;
    PresetActiveDevice(s.sio, It87Chip::kDeviceMonitor, setup.monitorBase);
    s.watchdog.unitMs = sio::kMinuteMs;  // register 0x72 comes up 0: minutes
    return s;
}

It87Chip::It87Chip(It87State& state, platform::Clock& clock, ResetLine reset)
    : SuperIoChip(state.sio, clock, std::move(reset)), state_(state) {}

uint16_t It87Chip::ChipId() const {
    return static_cast<uint16_t>(config_.global[sio::kRegChipIdHigh] << 8 |
                                 config_.global[sio::kRegChipIdLow]);
}

// The IT8718 and IT8783 count 16 bits; the IT8712 does from version 8 on.
bool It87Chip::WideTimer() const {
    return ChipId() != 0x8712 || (config_.global[kRegVersion] & 0x0F) >= kWideTimerVersion;
}

void It87Chip::Advance(uint64_t now) {
    if (state_.watchdog.ExpireIfDue(now)) {
        DeviceReg(kDeviceWatchdog, kRegWdtControl) |= kWdtTimedOut;
        if ((DeviceReg(kDeviceWatchdog, kRegWdtConfig) & kWdtResetOutput) != 0) {
            ResetBoard();
        }
    }
}

void It87Chip::LoadCounter() {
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
    if (SelectedDevice() == kDeviceWatchdog && reg == kRegWdtCountHigh && !WideTimer()) {
        return 0x00;  // no such register on the narrow timer
    }
    return SuperIoChip::ReadConfig(reg);
}

void It87Chip::WriteConfig(uint8_t reg, uint8_t value) {
    if (reg == kRegVersion) {
        return;  // read-only
    }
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
