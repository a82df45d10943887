/*
 * Models an SCH3114 Super I/O chip: configuration space comes from SuperIoChip, and one 128-port
 * runtime block at logical device 0x0A's base is served by InBlock and OutBlock. The block holds
 * the watchdog, the GPIO data registers and the monitor index/data pair. Runtime offsets are
 * stored in state_.runtime; the watchdog offsets drive SioWatchdog, and Advance clears the
 * counter, marks the timeout and resets the board. Fan counts are computed on read from each fan's
 * mode and duty.
 */
#include "sim/sio_sch3114.h"

#include <type_traits>
#include <utility>

namespace sim {

// The state can live in memory shared by the processes on one board.
static_assert(std::is_trivially_copyable_v<Sch3114State>);

namespace {
constexpr uint32_t kTachClock = 5400000;  // counts per minute
// Fans 1-3: count low and high registers, duty and configuration registers.
struct FanRegs {
    uint8_t low, high, duty, config;
};
constexpr int kFanCount = 3;
constexpr FanRegs kFans[kFanCount] = {
    {0x28, 0x29, 0x30, 0x5C}, {0x2A, 0x2B, 0x31, 0x5D}, {0x2C, 0x2D, 0x32, 0x5E}};
constexpr uint8_t kModeFullOn = 3;
constexpr uint8_t kModeOff = 4;
}  // namespace

Sch3114State MakeSch3114State(const Sch3114Setup& setup) {
    Sch3114State s;
    s.sio.indexPort = setup.indexPort;
    SetKey(s.sio, {0x55});
    SetChipId(s.sio, setup.chipId, 0x00);
    PresetActiveDevice(s.sio, Sch3114Chip::kDeviceRuntime, setup.runtimeBase);
    s.watchdog.unitMs = sio::kMinuteMs;  // offset 0x65 comes up 0: minutes
    for (int g = 0; g < Sch3114Chip::kGpioGroups; ++g) {
        s.gpioInputs[g] = setup.gpioInputs[g];
    }
    for (const FanRegs& fan : kFans) {
        s.monitor.regs[0][fan.duty] = 0xFF;
        // Mode 3 in bits 7-5 is 0x60, so FanRpm returns full speed until the firmware changes the
        // mode.
        s.monitor.regs[0][fan.config] = kModeFullOn << 5;
    }
    return s;
}

Sch3114Chip::Sch3114Chip(Sch3114State& state, platform::Clock& clock, ResetLine reset)
    : SuperIoChip(state.sio, clock, std::move(reset)), state_(state) {}

int Sch3114Chip::Blocks(PortBlock (&blocks)[kMaxBlocks]) const {
    // The base is read from device 0x0A on each call, so a new base moves the block.
    blocks[0] = {RuntimeBase(), Sch3114State::kRuntimeSize};
    return 1;
}

void Sch3114Chip::Advance(uint64_t now) {
    if (state_.watchdog.ExpireIfDue(now)) {
        // The counter offset is cleared, so a read that falls through to storage shows 0 rather
        // than the last load.
        state_.runtime[kWdtValue] = 0;
        state_.runtime[kWdtControl] |= kWdtTimedOut;
        // Unlike the IT87 model, every expiry resets the board; no routing bit is checked.
        ResetBoard();
    }
}

uint8_t Sch3114Chip::InBlock(uint16_t port) {
    // The port is reduced to an offset into the block, e.g. base 0x0A00 and port 0x0A66 give 0x66.
    const uint8_t offset =
        static_cast<uint8_t>((port - RuntimeBase()) % Sch3114State::kRuntimeSize);
    if (offset == kWdtValue && state_.watchdog.running) {
        return static_cast<uint8_t>(state_.watchdog.Remaining(Now()));
    }
    if (offset == kMonitorIndex || offset == kMonitorIndex + 1) {
        return MonitorIn(state_.monitor, RuntimeBase() + kMonitorIndex, port);
    }
    if (offset >= kGpioFirst && offset < kGpioFirst + kGpioGroups) {
        const int group = offset - kGpioFirst;
        // GPIO offsets 0x4B-0x50 are groups 0-5; the complement of the input mask selects the
        // latch bits.
        return GpioLevels(state_.pins, group, static_cast<uint8_t>(~state_.gpioInputs[group]),
                          state_.runtime[offset]);
    }
    return state_.runtime[offset];
}

void Sch3114Chip::OutBlock(uint16_t port, uint8_t value) {
    const uint8_t offset =
        static_cast<uint8_t>((port - RuntimeBase()) % Sch3114State::kRuntimeSize);
    if (offset == kMonitorIndex || offset == kMonitorIndex + 1) {
        MonitorOut(state_.monitor, RuntimeBase() + kMonitorIndex, port, value);
        return;
    }
    // The value is stored first, so a stopped counter reads back the byte last loaded.
    state_.runtime[offset] = value;
    if (offset == kWdtTimeUnit) {
        state_.watchdog.SetUnit(Now(),
                                (value & kWdtSeconds) != 0 ? sio::kSecondMs : sio::kMinuteMs);
    } else if (offset == kWdtValue) {
        // Loading 0 stops the counter.
        state_.watchdog.Load(Now(), value);
    }
}

}  // namespace sim

namespace sim {

bool Sch3114Chip::PinOutput(int pin, bool* latch) {
    const int group = pin / 8;
    const uint8_t bit = static_cast<uint8_t>(1u << (pin % 8));
    // E.g. pin 20 is group 2, bit 4, latched at offset 0x4D.
    if (group >= kGpioGroups || (state_.gpioInputs[group] & bit) != 0) {
        return false;
    }
    *latch = (state_.runtime[kGpioFirst + group] & bit) != 0;
    return true;
}

uint32_t Sch3114Chip::FanRpm(int fan) const {
    const uint8_t* mon = state_.monitor.regs[0];
    const uint32_t full = state_.monitor.fanFullRpm[fan];
    switch (mon[kFans[fan].config] >> 5) {
        case kModeFullOn:
            return full;
        case kModeOff:
            return 0;
        default:
            // Any other mode scales by duty, e.g. duty 0x80 at a full 2400 rpm gives 2400 × 128 /
            // 255 = 1204.
            return full * mon[kFans[fan].duty] / 0xFF;
    }
}

uint8_t Sch3114Chip::ReadMonitor(uint8_t reg) {
    for (int fan = 0; fan < kFanCount; ++fan) {
        if (reg != kFans[fan].low && reg != kFans[fan].high) {
            continue;
        }
        // With divisor 1, e.g. 2700 rpm gives 5400000 / 2700 = 2000 = 0x07D0, so low reads 0xD0
        // and high 0x07.
        const uint16_t count = TachCount(FanRpm(fan), kTachClock, 1, 0xFFFF);
        return static_cast<uint8_t>(reg == kFans[fan].low ? count : count >> 8);
    }
    return state_.monitor.regs[0][reg];
}

void Sch3114Chip::WriteMonitor(uint8_t reg, uint8_t value) {
    state_.monitor.regs[0][reg] = value;
}

}  // namespace sim
