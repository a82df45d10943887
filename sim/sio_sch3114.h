// SMSC SCH3114 family (chip ids 0x7C, 0x7D, 0x7F in register 0x20): entry key 0x55, exit 0xAA.
// Logical device 0x0A holds the base of the runtime register block, 128 plain I/O ports used
// without configuration mode.
//
// Watchdog in the runtime block: offset 0x65 bit 7 selects seconds (minutes when clear), 0x66
// is the counter (a write loads it, 0 stops it, a read shows what is left), 0x67 the
// configuration, 0x68 the control register whose bit 0 records a timeout. At zero the board
// resets.
//
// Monitoring block behind runtime offsets 0x70 (index) and 0x71 (data): voltages, temperatures
// (signed degrees; 0x80 for a sensor without its diode) as preset. Fan counts 5400000 / rpm in
// 0x28/0x29, 0x2A/0x2B, 0x2C/0x2D (low/high), 0xFFFF for a stopped fan. Fans 1-3 are driven by
// duty registers 0x30-0x32 (0-255) under configuration registers 0x5C-0x5E, bits 7-5: 3 full
// on, 4 off, any other value runs the fan at its duty register.
//
// GPIO data registers of groups 1-6 at runtime offsets 0x4B-0x50 (`SioPins` port = group - 1):
// which pins are inputs the firmware set (`gpioInputs`); an output bit reads its latch, an
// input bit its pin.
#pragma once

#include <cstdint>

#include "sim/superio.h"

namespace sim {

struct Sch3114Setup {
    uint8_t chipId = 0x7D;  // 0x7C, 0x7D or 0x7F
    uint16_t indexPort = sio::kFirstPair;
    uint16_t runtimeBase = 0x0A00;
    uint8_t gpioInputs[6] = {};  // per group 1-6, 1 = input
};

struct Sch3114State {
    static constexpr int kRuntimeSize = 0x80;
    SioConfigSpace sio;
    SioWatchdog watchdog;
    uint8_t runtime[kRuntimeSize] = {};
    uint8_t gpioInputs[6] = {};
    SioMonitor monitor;
    SioPins pins;
};

Sch3114State MakeSch3114State(const Sch3114Setup& setup);

class Sch3114Chip : public SuperIoChip {
  public:
    static constexpr uint8_t kDeviceRuntime = 0x0A;
    static constexpr uint8_t kWdtTimeUnit = 0x65;
    static constexpr uint8_t kWdtValue = 0x66;
    static constexpr uint8_t kWdtConfig = 0x67;
    static constexpr uint8_t kWdtControl = 0x68;
    static constexpr uint8_t kWdtSeconds = 0x80;
    static constexpr uint8_t kWdtTimedOut = 0x01;
    static constexpr uint8_t kGpioFirst = 0x4B;  // group 1; groups 2-6 follow
    static constexpr int kGpioGroups = 6;
    static constexpr uint8_t kMonitorIndex = 0x70;  // data at 0x71

    Sch3114Chip(Sch3114State& state, platform::Clock& clock, ResetLine reset);

    const SioWatchdog& Watchdog() const { return state_.watchdog; }
    uint16_t RuntimeBase() const { return DeviceBase(kDeviceRuntime); }
    // A runtime register's stored content, without side effects.
    uint8_t PeekRuntime(uint8_t offset) const {
        return state_.runtime[offset % Sch3114State::kRuntimeSize];
    }

    uint32_t FanRpm(int fan) const;
    SioMonitor& Monitor() { return state_.monitor; }
    SioPins& Pins() { return state_.pins; }

  protected:
    int Blocks(PortBlock (&blocks)[kMaxBlocks]) const override;
    uint8_t InBlock(uint16_t port) override;
    void OutBlock(uint16_t port, uint8_t value) override;
    void Advance(uint64_t now) override;
    uint8_t ReadMonitor(uint8_t reg) override;
    void WriteMonitor(uint8_t reg, uint8_t value) override;
    bool PinOutput(int pin, bool* latch) override;

  private:
    Sch3114State& state_;
};

using Sch3114 = OwnedChip<Sch3114Chip, Sch3114State>;

}  // namespace sim
