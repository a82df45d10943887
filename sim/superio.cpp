/*
 * Simulates the configuration side that every Super-I/O chip shares, and provides helpers that
 * preset and check that state. Each port access enters through In or Out. There the fault switches
 * decide whether the chip hears it, a chip that keeps its own time runs what is due, and the
 * index/data pair drives the entry-key machine or the register file. All other ports go to the
 * family's blocks through InBlock/OutBlock. The Check overloads feed StateCheck, which keeps only
 * the first unsound field named.
 */
#include "sim/superio.h"

#include <algorithm>
#include <utility>

namespace sim {

namespace {
// ITE chips leave configuration mode through a global register instead of a key.
constexpr uint8_t kRegConfigControl = 0x02;
// The mask of bit 1 in global register 0x02; Out tests it only on chips whose exitByIndexKey is 0.
constexpr uint8_t kWaitForKey = 0x02;
}  // namespace

// Bytes past kMaxKeyLength (4) are dropped, so keyLength counts only stored bytes. An empty list
// leaves keyLength 0, and IndexWrite then never enters configuration mode.
void SetKey(SioConfigSpace& config, std::initializer_list<uint8_t> key) {
    config.keyLength = 0;
    for (uint8_t byte : key) {
        if (config.keyLength < SioConfigSpace::kMaxKeyLength) {
            config.key[config.keyLength++] = byte;
        }
    }
}

void SetChipId(SioConfigSpace& config, uint8_t high, uint8_t low) {
    config.global[sio::kRegChipIdHigh] = high;
    config.global[sio::kRegChipIdLow] = low;
}

// The ldn is ignored below 0x30 and taken modulo 16 above it, so ldn 17 writes device 1. Register
// 0x60 lands in column 0x30 of the device row.
void PresetRegister(SioConfigSpace& config, uint8_t ldn, uint8_t reg, uint8_t value) {
    if (reg < SioConfigSpace::kGlobalRegs) {
        config.global[reg] = value;
    } else {
        config.device[ldn % SioConfigSpace::kDevices][reg - SioConfigSpace::kGlobalRegs] = value;
    }
}

// Base 0x0290 stores 0x02 in 0x60 and 0x90 in 0x61. Register 0x30 is overwritten whole with 0x01.
void PresetActiveDevice(SioConfigSpace& config, uint8_t ldn, uint16_t base) {
    PresetRegister(config, ldn, sio::kRegActivate, 0x01);
    PresetRegister(config, ldn, sio::kRegBaseHigh, static_cast<uint8_t>(base >> 8));
    PresetRegister(config, ldn, sio::kRegBaseLow, static_cast<uint8_t>(base));
}

// The port, the key and the exit method must equal their power-on values. The key comparison
// covers all four bytes, including those past keyLength. exitByIndexKey is reported under one name
// whether it fails the flag test or the comparison.
void Check(const SioConfigSpace& config, const SioConfigSpace& powerOn, StateCheck& check) {
    check.Expect("superio indexPort", config.indexPort == powerOn.indexPort);
    check.Expect(
        "superio key",
        config.keyLength == powerOn.keyLength &&
            std::equal(config.key, config.key + SioConfigSpace::kMaxKeyLength, powerOn.key));
    check.AtMost("superio keyMatched", config.keyMatched, config.keyLength);
    check.Flag("superio exitByIndexKey", config.exitByIndexKey);
    check.Expect("superio exitByIndexKey", config.exitByIndexKey == powerOn.exitByIndexKey);
    check.Flag("superio configMode", config.configMode);
    Check(config.faults, check);
}

// -1 is the only negative value meaning no limit, so anything below it is named.
void Check(const SioFaults& faults, StateCheck& check) {
    check.Flag("superio fault", faults.absent);
    check.Expect("superio fault", faults.accessesBeforeStall >= -1);
}

// A running counter cannot have been loaded after nowMs. The load time of a stopped counter is not
// checked.
void Check(const SioWatchdog& watchdog, uint64_t nowMs, StateCheck& check) {
    check.Flag("superio watchdog", watchdog.running);
    check.Expect("superio watchdog unit",
                 watchdog.unitMs == sio::kSecondMs || watchdog.unitMs == sio::kMinuteMs);
    if (watchdog.running != 0) {
        check.AtMost("superio watchdog loadedMs", watchdog.loadedMs, nowMs);
    }
}

void Check(const SioPins& pins, StateCheck& check) {
    for (const GpioWire& wire : pins.wiring) {
        check.AtMost("superio pin wiring", static_cast<uint8_t>(wire.kind),
                     static_cast<uint8_t>(GpioWire::Kind::kLoop));
        // The source must name one of the 72 pins (9 ports × 8), so at most 71.
        check.AtMost("superio pin wiring", wire.source, SioPins::kPorts * 8 - 1);
    }
}

// Moving to another space leaves the old one first. Claiming again in the same space adds ports,
// which is how Attach claims several blocks.
void AttachedDevice::Claim(PortSpace& space, uint16_t first, uint16_t count) {
    if (space_ != nullptr && space_ != &space) {
        Detach();
    }
    space_ = &space;
    space.Attach(first, count, this);
}

// Safe to call twice, because space_ is cleared after the first call.
void AttachedDevice::Detach() {
    if (space_ != nullptr) {
        space_->Detach(this);
        space_ = nullptr;
    }
}

// Example: outputs 0x0F with latch 0x05 starts from 0x05. Each of bits 4–7 is then set when its
// wire reads high. WiredLevel may consult outputOf, so an input can follow a pin the chip drives.
// Pins past 71 read low.
uint8_t PortLevels(const SioPins& pins, int port, uint8_t outputs, uint8_t latch,
                   const std::function<bool(int pin, bool* latch)>& outputOf) {
    uint8_t levels = latch & outputs;
    for (int bit = 0; bit < 8; ++bit) {
        const uint8_t mask = static_cast<uint8_t>(1u << bit);
        const int pin = port * 8 + bit;
        if ((outputs & mask) == 0 && pin < SioPins::kPorts * 8 &&
            WiredLevel(pins.wiring[pin], outputOf)) {
            levels |= mask;
        }
    }
    return levels;
}

// Example: clockPerMinute 1,000,000, rpm 2500 and divisor 2 give 1,000,000 / 5000 = 200. The
// 64-bit product keeps rpm × divisor from wrapping. A count at or above `stopped` reads as
// stopped, and a fan so fast that the quotient is 0 reads 1.
uint16_t TachCount(uint32_t rpm, uint32_t clockPerMinute, uint32_t divisor, uint16_t stopped) {
    if (rpm == 0 || divisor == 0) {
        return stopped;
    }
    const uint64_t count = clockPerMinute / (uint64_t{rpm} * divisor);
    if (count >= stopped) {
        return stopped;
    }
    return count == 0 ? 1 : static_cast<uint16_t>(count);
}

// A reload restarts the deadline from `now`; expiries is kept.
void SioWatchdog::Load(uint64_t now, uint16_t value) {
    count = value;
    loadedMs = now;
    running = value != 0;
}

uint16_t SioWatchdog::Remaining(uint64_t now) const {
    if (!running || now >= DeadlineMs()) {
        return 0;
    }
    // Rounds up: 1500 ms left in 1000 ms units gives (1500 + 999) / 1000 = 2.
    return static_cast<uint16_t>((DeadlineMs() - now + unitMs - 1) / unitMs);
}

// Example: 30 s into a 90-second load, a switch to minutes reloads 60 and so runs 60 minutes. An
// unchanged unit returns early, so a running counter is not reloaded and its partial unit is not
// rounded up. A stopped counter only takes the new unit.
void SioWatchdog::SetUnit(uint64_t now, uint32_t newUnitMs) {
    if (newUnitMs == unitMs) {
        return;
    }
    const uint16_t left = Remaining(now);
    unitMs = newUnitMs;
    if (running) {
        Load(now, left);
    }
}

// Clearing running makes this true once; later calls return false until the next Load.
bool SioWatchdog::ExpireIfDue(uint64_t now) {
    if (!running || now < DeadlineMs()) {
        return false;
    }
    running = false;
    count = 0;
    ++expiries;
    return true;
}

// The state is referenced, not owned, so it must outlive the chip; OwnedChip keeps both together.
SuperIoChip::SuperIoChip(SioConfigSpace& config, platform::Clock& clock, ResetLine reset)
    : config_(config), clock_(clock), reset_(std::move(reset)) {}

// Detaching first drops the ports of bases that have since changed. A block whose base is still 0
// is skipped.
void SuperIoChip::Attach(PortSpace& space) {
    Detach();
    Claim(space, config_.indexPort, 2);
    PortBlock blocks[kMaxBlocks];
    const int n = Blocks(blocks);
    for (int i = 0; i < n; ++i) {
        if (blocks[i].first != 0) {
            Claim(space, blocks[i].first, blocks[i].count);
        }
    }
}

uint8_t SuperIoChip::In(uint16_t port) {
    // Answer counts the access against the stall before anything else, so a silent chip runs no
    // timers.
    if (!config_.faults.Answer()) {
        return 0xFF;
    }
    if (OwnTime()) {
        Advance(Now());
    }
    if (port == config_.indexPort) {
        return config_.configMode ? config_.index : 0xFF;
    }
    if (port == config_.indexPort + 1) {
        return config_.configMode ? ReadConfig(config_.index) : 0xFF;
    }
    return InBlock(port);
}

void SuperIoChip::Out(uint16_t port, uint8_t value) {
    if (!config_.faults.Answer()) {
        return;
    }
    if (OwnTime()) {
        Advance(Now());
    }
    if (port == config_.indexPort) {
        IndexWrite(value);
    } else if (port == config_.indexPort + 1) {
        if (!config_.configMode) {
            return;  // the data port is dead outside configuration mode
        }
        // These checks use config_.index alone; chip ID and register 0x02 are global, whichever
        // device is selected.
        if (config_.index == sio::kRegChipIdHigh || config_.index == sio::kRegChipIdLow) {
            return;  // identification is read-only
        }
        // On chips that exit through register 0x02, a value with bit 1 set leaves configuration
        // mode and is not stored.
        if (!config_.exitByIndexKey && config_.index == kRegConfigControl &&
            (value & kWaitForKey) != 0) {
            config_.configMode = false;
            return;
        }
        WriteConfig(config_.index, value);
    } else {
        OutBlock(port, value);
    }
}

// Outside configuration mode the chip only watches for its key: each byte that continues the
// key counts, any other byte starts over (and may itself be the key's first byte).
void SuperIoChip::IndexWrite(uint8_t value) {
    SioConfigSpace& c = config_;
    // In configuration mode, 0xAA exits only when exitByIndexKey is set; otherwise it is stored as
    // an index.
    if (c.configMode) {
        if (c.exitByIndexKey && value == sio::kExitKey) {
            c.configMode = false;
        } else {
            c.index = value;
        }
        return;
    }
    if (c.keyLength == 0) {
        return;
    }
    if (value == c.key[c.keyMatched]) {
        ++c.keyMatched;
    } else {
        // Key A B C: after A and B, another A restarts at 1, while any other mismatch restarts at
        // 0.
        c.keyMatched = value == c.key[0] ? 1 : 0;
    }
    if (c.keyMatched == c.keyLength) {
        // Reset so that the next entry, after an exit, needs the whole key again.
        c.keyMatched = 0;
        c.configMode = true;
    }
}

uint8_t SuperIoChip::MonitorIn(SioMonitor& monitor, uint16_t index, uint16_t port) {
    if (port == index) {
        return monitor.index;
    }
    // Other ports of the block read 0xFF, and writes to them are dropped.
    return port == index + 1 ? ReadMonitor(monitor.index) : 0xFF;
}

void SuperIoChip::MonitorOut(SioMonitor& monitor, uint16_t index, uint16_t port, uint8_t value) {
    if (port == index) {
        monitor.index = value;
    } else if (port == index + 1) {
        WriteMonitor(monitor.index, value);
    }
}

uint8_t SuperIoChip::GpioLevels(const SioPins& pins, int port, uint8_t outputs, uint8_t latch) {
    // Binds the family's PinOutput so that pins the chip drives feed wired inputs.
    return PortLevels(pins, port, outputs, latch,
                      [this](int pin, bool* level) { return PinOutput(pin, level); });
}

uint8_t SuperIoChip::ReadConfig(uint8_t reg) {
    // Reg picks the device from global register 0x07 modulo 16; registers below 0x30 stay global.
    return Reg(reg);
}

void SuperIoChip::WriteConfig(uint8_t reg, uint8_t value) {
    Reg(reg) = value;
}

void SuperIoChip::ResetBoard() {
    if (reset_) {
        reset_();
    }
}

// Bypasses WriteConfig and its overrides, and the read-only chip ID guard in Out.
void SuperIoChip::Poke(uint8_t ldn, uint8_t reg, uint8_t value) {
    DeviceReg(ldn, reg) = value;
}

MonitorBlockChip::MonitorBlockChip(SioConfigSpace& config, SioMonitor& monitor,
                                   uint8_t monitorDevice, platform::Clock& clock, ResetLine reset)
    : SuperIoChip(config, clock, std::move(reset)),
      monitor_(monitor),
      monitorDevice_(monitorDevice) {}

// One 8-port block at the base with its low three bits cleared.
int MonitorBlockChip::Blocks(PortBlock (&blocks)[kMaxBlocks]) const {
    blocks[0] = {MonitorBase(), 8};
    return 1;
}

uint8_t MonitorBlockChip::InBlock(uint16_t port) {
    // Base 0x290 puts the index port at 0x295 and the data port at 0x296. The base is read on
    // every access, so after changing 0x60/0x61, Attach again to keep the claimed ports matching
    // the decode.
    return MonitorIn(monitor_, MonitorBase() + 5, port);
}

void MonitorBlockChip::OutBlock(uint16_t port, uint8_t value) {
    MonitorOut(monitor_, MonitorBase() + 5, port, value);
}

}  // namespace sim
