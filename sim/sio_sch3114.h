// SMSC SCH3114 family (chip ids 0x7C, 0x7D, 0x7F in register 0x20): entry key 0x55, exit 0xAA.
// Logical device 0x0A holds the base of the runtime register block, 128 plain I/O ports used
// without configuration mode.
//
// Watchdog in the runtime block: offset 0x65 bit 7 selects seconds (minutes when clear), 0x66
// is the counter (a write loads it, 0 stops it, a read shows what is left), 0x67 the
// configuration, 0x68 the control register whose bit 0 records a timeout. At zero the board
// resets.
#pragma once

#include <cstdint>

#include "sim/superio.h"

namespace sim {

struct Sch3114Setup {
    uint8_t chipId = 0x7D;  // 0x7C, 0x7D or 0x7F
    uint16_t indexPort = sio::kFirstPair;
    uint16_t runtimeBase = 0x0A00;
};

struct Sch3114State {
    static constexpr int kRuntimeSize = 0x80;
    SioConfigSpace sio;
    SioWatchdog watchdog;
    uint8_t runtime[kRuntimeSize] = {};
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

    Sch3114Chip(Sch3114State& state, platform::Clock& clock, ResetLine reset);

    const SioWatchdog& Watchdog() const { return state_.watchdog; }
    uint16_t RuntimeBase() const { return DeviceBase(kDeviceRuntime); }
    // A runtime register's stored content, without side effects.
    uint8_t PeekRuntime(uint8_t offset) const {
        return state_.runtime[offset % Sch3114State::kRuntimeSize];
    }

  protected:
    int Blocks(PortBlock (&blocks)[kMaxBlocks]) const override;
    uint8_t InBlock(uint16_t port) override;
    void OutBlock(uint16_t port, uint8_t value) override;
    void Advance(uint64_t now) override;

  private:
    Sch3114State& state_;
};

using Sch3114 = OwnedChip<Sch3114Chip, Sch3114State>;

}  // namespace sim
