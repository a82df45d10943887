// What every simulated Super-I/O chip shares: the configuration port pair with its entry key,
// index and data registers, logical devices selected through register 0x07, the identification
// registers, a watchdog counter on the board's clock, and the fault switches.
//
// A chip's state is a plain struct (fixed arrays, no pointers) so that a board can keep it in
// shared memory; the chip object is a thin view over that state, the board's clock and a reset
// callback. Time is evaluated at each port access: every timer is an absolute deadline in
// clock milliseconds, and whatever is due happens at the first access at or after it.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>

#include "platform/services.h"
#include "sim/gpio_wire.h"
#include "sim/port_space.h"
#include "sim/state_check.h"

namespace sim {

// Configuration registers every chip has.
namespace sio {
constexpr uint8_t kRegDeviceSelect = 0x07;  // logical device number
constexpr uint8_t kRegChipIdHigh = 0x20;
constexpr uint8_t kRegChipIdLow = 0x21;
constexpr uint8_t kRegActivate = 0x30;  // bit 0: the selected logical device runs
constexpr uint8_t kRegBaseHigh = 0x60;  // I/O base of the selected logical device
constexpr uint8_t kRegBaseLow = 0x61;
constexpr uint8_t kExitKey = 0xAA;  // to the index port, on the chips that leave that way
constexpr uint16_t kFirstPair = 0x2E;
constexpr uint16_t kSecondPair = 0x4E;
constexpr uint32_t kSecondMs = 1000;
constexpr uint32_t kMinuteMs = 60000;
}  // namespace sio

// Faults a test can switch on.
struct SioFaults {
    uint8_t absent = 0;  // 1: nothing on the bus: every port reads 0xFF, writes vanish
    // The chip answers this many more port accesses, then none (-1: no limit).
    int32_t accessesBeforeStall = -1;

    // Whether the chip hears this port access; counts it against the stall.
    bool Answer() {
        if (absent || accessesBeforeStall == 0) {
            return false;
        }
        if (accessesBeforeStall > 0) {
            --accessesBeforeStall;
        }
        return true;
    }
};

// A device that remembers the port space it claimed ports of, so that it can leave it.
class AttachedDevice : public PortDevice {
  public:
    AttachedDevice() = default;
    ~AttachedDevice() override { Detach(); }
    AttachedDevice(const AttachedDevice&) = delete;
    AttachedDevice& operator=(const AttachedDevice&) = delete;
    void Detach();

    // On a board, the board brings its chips up to time before each access it lets through
    // (the accesses of one request share the time it began), so the chip need not at every
    // port access as a chip on its own does.
    void LeaveTimeToTheBoard() { ownTime_ = false; }

  protected:
    void Claim(PortSpace& space, uint16_t first, uint16_t count);
    bool OwnTime() const { return ownTime_; }

  private:
    PortSpace* space_ = nullptr;
    bool ownTime_ = true;
};

// The configuration side of a chip: the entry-key state machine and the register file of the
// global registers (0x00-0x2F) and of each logical device (0x30-0xFF).
struct SioConfigSpace {
    static constexpr int kDevices = 16;
    static constexpr int kGlobalRegs = 0x30;
    static constexpr int kMaxKeyLength = 4;

    uint16_t indexPort = sio::kFirstPair;  // the data port is the next one
    uint8_t key[kMaxKeyLength] = {};
    uint8_t keyLength = 0;
    uint8_t keyMatched = 0;  // key bytes seen in a row so far
    // How the chip leaves configuration mode: 0xAA to the index port, or (ITE) bit 1 of
    // global register 0x02.
    uint8_t exitByIndexKey = 1;
    uint8_t configMode = 0;
    uint8_t index = 0;
    uint8_t global[kGlobalRegs] = {};
    uint8_t device[kDevices][0x100 - kGlobalRegs] = {};
    SioFaults faults;
};

// Setting up a chip's power-on state.
void SetKey(SioConfigSpace& config, std::initializer_list<uint8_t> key);
void SetChipId(SioConfigSpace& config, uint8_t high, uint8_t low);
void PresetRegister(SioConfigSpace& config, uint8_t ldn, uint8_t reg, uint8_t value);
// Registers 0x60/0x61 of the device, and the device activated (register 0x30 bit 0).
void PresetActiveDevice(SioConfigSpace& config, uint8_t ldn, uint16_t base);

// A monitoring block seen through its index and data ports: up to eight banks of 256
// registers (a chip without banks uses bank 0). Which registers are banked is the chip's.
struct SioMonitor {
    static constexpr int kBanks = 8;
    static constexpr int kFans = 5;
    uint8_t index = 0;
    uint8_t regs[kBanks][256] = {};
    // Each fan's speed at full drive, in revolutions per minute; what the chip's duty or
    // on/off registers make of it is the chip's.
    uint16_t fanFullRpm[kFans] = {};
};

// The pins of a chip's GPIO ports as the board wires them: pin n is bit n % 8 of port n / 8.
struct SioPins {
    static constexpr int kPorts = 9;
    GpioWire wiring[kPorts * 8] = {};
};

// Levels of a port's eight pins: the latch where `outputs` has a bit, the wire elsewhere.
uint8_t PortLevels(const SioPins& pins, int port, uint8_t outputs, uint8_t latch,
                   const std::function<bool(int pin, bool* latch)>& outputOf);

// The count a fan tachometer shows: `clockPerMinute` / (rpm × divisor), at least 1, and
// `stopped` (its highest count) for a fan that does not turn or turns too slowly to count.
uint16_t TachCount(uint32_t rpm, uint32_t clockPerMinute, uint32_t divisor, uint16_t stopped);

// A watchdog's down-counter. The count loaded runs out `count` units after it was loaded; a
// reload restarts it, a load of 0 stops it.
struct SioWatchdog {
    uint16_t count = 0;  // as loaded
    uint32_t unitMs = sio::kSecondMs;
    uint8_t running = 0;
    uint64_t loadedMs = 0;
    uint32_t expiries = 0;  // how often it reached zero

    uint64_t DeadlineMs() const { return loadedMs + uint64_t{count} * unitMs; }
    void Load(uint64_t now, uint16_t value);
    void Stop() { running = false; }
    // Units left, rounded up (a counter shows the unit it is in); 0 when stopped.
    uint16_t Remaining(uint64_t now) const;
    // A new unit: a running counter keeps its remaining count and goes on in the new unit.
    void SetUnit(uint64_t now, uint32_t newUnitMs);
    // True once when a running counter has reached zero; it then stops.
    bool ExpireIfDue(uint64_t now);
};

// Checks of the parts of a chip's state found in a board's memory; what the board's
// description fixes (ports, keys) must be as the chip powered up with.
void Check(const SioConfigSpace& config, const SioConfigSpace& powerOn, StateCheck& check);
void Check(const SioFaults& faults, StateCheck& check);
void Check(const SioWatchdog& watchdog, uint64_t nowMs, StateCheck& check);
void Check(const SioPins& pins, StateCheck& check);

// The board's reaction to a watchdog's reset output (the boot counter rises).
using ResetLine = std::function<void()>;

// A chip on the I/O bus: the configuration pair plus the chip's own port blocks (a runtime or
// monitoring block). Each family derives from this and keeps its registers in its state.
class SuperIoChip : public AttachedDevice {
  public:
    SuperIoChip(SioConfigSpace& config, platform::Clock& clock, ResetLine reset);

    // Claims the configuration pair and the chip's port blocks at the bases its logical
    // devices hold now. Detaches from a space it was attached to before.
    void Attach(PortSpace& space);

    uint8_t In(uint16_t port) override;
    void Out(uint16_t port, uint8_t value) override;

    // Brings the chip's timers up to the board's time, as a port access does.
    void BringUpToTime() { Advance(clock_.NowMs()); }

    SioFaults& Faults() { return config_.faults; }
    bool InConfigMode() const { return config_.configMode; }
    // A configuration register's stored content, without side effects (ldn ignored for the
    // global registers below 0x30).
    uint8_t Peek(uint8_t ldn, uint8_t reg) const {
        return reg < SioConfigSpace::kGlobalRegs
                   ? config_.global[reg]
                   : config_
                         .device[ldn % SioConfigSpace::kDevices][reg - SioConfigSpace::kGlobalRegs];
    }
    void Poke(uint8_t ldn, uint8_t reg, uint8_t value);
    // A logical device's I/O base (registers 0x60, 0x61).
    uint16_t DeviceBase(uint8_t ldn) const {
        return static_cast<uint16_t>(Peek(ldn, sio::kRegBaseHigh) << 8 |
                                     Peek(ldn, sio::kRegBaseLow));
    }

  protected:
    // A port block of the chip outside the configuration pair.
    struct PortBlock {
        uint16_t first = 0;
        uint16_t count = 0;
    };
    static constexpr int kMaxBlocks = 2;
    // The blocks to claim, from the bases the logical devices hold now; returns how many.
    virtual int Blocks(PortBlock (&blocks)[kMaxBlocks]) const {
        (void)blocks;
        return 0;
    }
    // The monitoring block's registers behind its index and data ports.
    virtual uint8_t ReadMonitor(uint8_t reg) {
        (void)reg;
        return 0xFF;
    }
    virtual void WriteMonitor(uint8_t reg, uint8_t value) {
        (void)reg;
        (void)value;
    }
    // An access to the monitoring block's index port (`index`) or data port (`index` + 1).
    uint8_t MonitorIn(SioMonitor& monitor, uint16_t index, uint16_t port);
    void MonitorOut(SioMonitor& monitor, uint16_t index, uint16_t port, uint8_t value);
    // Whether a GPIO pin of the chip drives and its latch; chips without GPIO drive none.
    virtual bool PinOutput(int pin, bool* latch) {
        (void)pin;
        (void)latch;
        return false;
    }
    uint8_t GpioLevels(const SioPins& pins, int port, uint8_t outputs, uint8_t latch);

    virtual uint8_t InBlock(uint16_t port) {
        (void)port;
        return 0xFF;
    }
    virtual void OutBlock(uint16_t port, uint8_t value) {
        (void)port;
        (void)value;
    }
    // A configuration register access in configuration mode (the selected device's registers
    // from 0x30 up). The defaults read and write the register file.
    virtual uint8_t ReadConfig(uint8_t reg);
    virtual void WriteConfig(uint8_t reg, uint8_t value);
    // Runs whatever is due by `now` (a watchdog reaching zero).
    virtual void Advance(uint64_t now) { (void)now; }
    // Called when a watchdog reaches zero and its reset output is wired: resets the board.
    void ResetBoard();

    // The register in the selected device (or global). The small accessors are here, inline:
    // every port access of a chip goes through them.
    uint8_t& Reg(uint8_t reg) { return DeviceReg(SelectedDevice(), reg); }
    uint8_t& DeviceReg(uint8_t ldn, uint8_t reg) {
        return reg < SioConfigSpace::kGlobalRegs
                   ? config_.global[reg]
                   : config_
                         .device[ldn % SioConfigSpace::kDevices][reg - SioConfigSpace::kGlobalRegs];
    }
    uint8_t SelectedDevice() const {
        return config_.global[sio::kRegDeviceSelect] % SioConfigSpace::kDevices;
    }
    uint64_t Now() { return clock_.NowMs(); }

    SioConfigSpace& config_;
    platform::Clock& clock_;

  private:
    void IndexWrite(uint8_t value);

    ResetLine reset_;
};

// A chip whose monitoring block sits at a logical device's base (low three bits ignored) + 5
// (index port) and + 6 (data port).
class MonitorBlockChip : public SuperIoChip {
  public:
    MonitorBlockChip(SioConfigSpace& config, SioMonitor& monitor, uint8_t monitorDevice,
                     platform::Clock& clock, ResetLine reset);
    SioMonitor& Monitor() { return monitor_; }

  protected:
    int Blocks(PortBlock (&blocks)[kMaxBlocks]) const override;
    uint8_t InBlock(uint16_t port) override;
    void OutBlock(uint16_t port, uint8_t value) override;
    uint16_t MonitorBase() const { return DeviceBase(monitorDevice_) & 0xFFF8; }

    SioMonitor& monitor_;

  private:
    uint8_t monitorDevice_;
};

// A chip together with its state, for a board or test that keeps the state in the process:
// `sim::It87 ite(sim::MakeIt87State({.chipId = 0x8718}), clock, reset); ite.chip.Attach(bus);`
template <class Chip, class State>
struct OwnedChip {
    OwnedChip(const State& initial, platform::Clock& clock, ResetLine reset)
        : state(initial), chip(state, clock, std::move(reset)) {}
    State state;
    Chip chip;
};

}  // namespace sim
