// The monitoring blocks and GPIO ports of the simulated Super-I/O chips and register-defined
// ports, read and written through the port space as a driver does.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/sio_f81865.h"
#include "sim/sio_it87.h"
#include "sim/sio_ports.h"
#include "sim/sio_sch3114.h"
#include "sim/sio_w83627.h"
#include "tests/support/fakes.h"

namespace {

using sim::GpioWire;
using testing_support::VirtualClock;

// Holds the fake clock and the port space that every simulated chip in a case attaches to. A fresh
// Bench per case means no register or pin state carries over from one case to the next.
struct Bench {
    VirtualClock clock;
    sim::PortSpace bus;
    // Monitor and SetMonitor write the register number here and move the value through
    // monitorIndex + 1. Cases for a chip decoded elsewhere, such as the SCH3114 at 0x0A70,
    // reassign it before their first access.
    uint16_t monitorIndex = 0x295;  // the data port follows

    // Reads a monitoring register as a driver does: select it at the index port, then read the
    // data port. The select is repeated on every call, so nothing depends on an earlier selection.
    uint8_t Monitor(uint8_t reg) {
        bus.OutByte(monitorIndex, reg);
        return bus.InByte(monitorIndex + 1);
    }
    void SetMonitor(uint8_t reg, uint8_t value) {
        bus.OutByte(monitorIndex, reg);
        bus.OutByte(monitorIndex + 1, value);
    }
    // Reads a configuration register of logical device ldn through the 0x2E/0x2F pair: register
    // 0x07 picks the device, then reg is selected and read. On chips that need a key for
    // configuration, the caller must send it first, as the GPIO cases do by writing 0x87 twice.
    uint8_t Config(uint8_t ldn, uint8_t reg) {
        bus.OutByte(0x2E, 0x07);
        bus.OutByte(0x2F, ldn);
        bus.OutByte(0x2E, reg);
        return bus.InByte(0x2F);
    }
    // Makes the same selection as Config, but ends with a write instead of a read.
    void SetConfig(uint8_t ldn, uint8_t reg, uint8_t value) {
        bus.OutByte(0x2E, 0x07);
        bus.OutByte(0x2F, ldn);
        bus.OutByte(0x2E, reg);
        bus.OutByte(0x2F, value);
    }
};

// Builds the owner from the initial state with the bench clock and an empty reset line, then
// attaches its chip to the bus. The caller must keep the returned pointer alive while it reads,
// which each case does by holding it in c until its lambda returns.
template <class Owned, class State>
std::shared_ptr<Owned> Make(Bench& b, const State& initial) {
    auto owned = std::make_shared<Owned>(initial, b.clock, nullptr);
    owned->chip.Attach(b.bus);
    return owned;
}

// A fan at a known speed, read back as the chip counts it.
TEST(SimSuperIoMonitor, FanCountsAsEachChipEncodesThem) {
    // Holds one chip and fan setup per case; the loop below runs each case on its own Bench.
    struct Case {
        std::string name;
        // Sets the fan up (registers through the bus) and returns the count it then shows.
        std::function<uint16_t(Bench&)> count;
        uint16_t expected;
    };
    const std::vector<Case> cases = {
        {"W83627 fan 1, divisor 32 from 0x47 and 0x5D",
         [](Bench& b) {
             auto c = Make<sim::W83627>(b, sim::MakeW83627State({}));
             c->state.monitor.fanFullRpm[0] = 281;
             // Both writes are needed for fan 1's divisor of 32. The expected count matches
             // 1350000 / (281 * 32) = 150.1, truncated to 150.
             b.SetMonitor(0x47, 0x50);
             b.SetMonitor(0x5D, 0x20);
             return b.Monitor(0x28);
         },
         150},
        {"W83627 stopped fan",
         [](Bench& b) {
             auto c = Make<sim::W83627>(b, sim::MakeW83627State({}));
             // With no full-speed rpm set, fan 2 counts as stopped, which reads as the 8-bit top
             // value 0xFF.
             return b.Monitor(0x29);
         },
         0xFF},
        {"W83627 fan 5 in bank 5, divisor 4 from 0x59",
         [](Bench& b) {
             auto c = Make<sim::W83627>(b, sim::MakeW83627State({}));
             c->state.monitor.fanFullRpm[4] = 2700;
             // 0x4E is the bank select. The divisor register 0x59 is written in bank 0, then bank
             // 5 is selected to reach fan 5's count at 0x53. 2700 rpm at divisor 4 gives 1350000 /
             // 10800 = 125.
             b.SetMonitor(0x4E, 0);
             b.SetMonitor(0x59, 0x08);
             b.SetMonitor(0x4E, 5);
             return b.Monitor(0x53);
         },
         125},
        {"IT8712 fan 1, 8 bits, divisor 8 from 0x0B",
         [](Bench& b) {
             auto c = Make<sim::It87>(b, sim::MakeIt87State({}));
             c->state.monitor.fanFullRpm[0] = 3000;
             b.SetMonitor(0x0B, 0x03);
             // Register 0x18 supplies the high byte. In this 8-bit setup it must read 0 for the
             // result to equal 1350000 / (3000 * 8) = 56.25, truncated to 56.
             return static_cast<uint16_t>(b.Monitor(0x18) << 8 | b.Monitor(0x0D));
         },
         56},
        {"IT8718 fan 4, 16 bits",
         [](Bench& b) {
             auto c = Make<sim::It87>(b, sim::MakeIt87State({.chipId = 0x8718}));
             c->state.monitor.fanFullRpm[3] = 300;
             // The 16-bit cases write 0x37 to register 0x0C. Fan 4's count then spans 0x80 (low)
             // and 0x81 (high), and 2250 matches 1350000 / (300 * 2).
             b.SetMonitor(0x0C, 0x37);
             return static_cast<uint16_t>(b.Monitor(0x81) << 8 | b.Monitor(0x80));
         },
         2250},
        {"IT8712 stopped fan 2, 16 bits",
         [](Bench& b) {
             auto c = Make<sim::It87>(b, sim::MakeIt87State({}));
             b.SetMonitor(0x0C, 0x37);
             // A stopped fan read as a 16-bit count gives the full 0xFFFF, not the 8-bit 0xFF.
             return static_cast<uint16_t>(b.Monitor(0x19) << 8 | b.Monitor(0x0E));
         },
         0xFFFF},
        {"SCH3114 fan 1",
         [](Bench& b) {
             auto c = Make<sim::Sch3114>(b, sim::MakeSch3114State({}));
             c->state.monitor.fanFullRpm[0] = 4000;
             // The SCH3114 monitor sits at 0x0A70 rather than the bench default, so the index
             // moves before any read. The count spans 0x28 (low) and 0x29 (high), and 1350 matches
             // 5400000 / 4000.
             b.monitorIndex = 0x0A70;
             return static_cast<uint16_t>(b.Monitor(0x29) << 8 | b.Monitor(0x28));
         },
         1350},
        {"F81865 fan 2",
         [](Bench& b) {
             auto c = Make<sim::F81865>(b, sim::MakeF81865State({.monitorBase = 0x0297}));
             c->state.monitor.fanFullRpm[1] = 3000;
             // The F81865 keeps the high byte at the lower register 0xB0 and the low byte at 0xB1,
             // the reverse of the IT87 and SCH3114 cases. The expected 500 matches 1500000 / 3000.
             return static_cast<uint16_t>(b.Monitor(0xB0) << 8 | b.Monitor(0xB1));
         },
         500},
        {"F81865 stopped fan 3",
         [](Bench& b) {
             auto c = Make<sim::F81865>(b, sim::MakeF81865State({}));
             // A stopped F81865 fan reads 0x0FFF: its stopped value fills 12 bits rather than the
             // 16 the two registers could hold.
             return static_cast<uint16_t>(b.Monitor(0xC0) << 8 | b.Monitor(0xC1));
         },
         0x0FFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh bench per case keeps the bank selects and index changes made by one case from
        // leaking into the next.
        Bench b;
        EXPECT_EQ(c.count(b), c.expected);
    }
}

// The chip's drive registers change the fan's speed, so its count.
TEST(SimSuperIoMonitor, DutyAndModeRegistersDriveTheFan) {
    struct Case {
        std::string name;
        std::function<uint32_t(Bench&)> rpm;  // drives the fan (full 3000 rpm), returns its speed
        uint32_t expected;
    };
    const std::vector<Case> cases = {
        {"F81865 automatic mode: full",
         [](Bench& b) {
             auto c = Make<sim::F81865>(b, sim::MakeF81865State({}));
             c->state.monitor.fanFullRpm[0] = 3000;
             b.SetMonitor(0xA3, 0x40);
             // FanRpm reads the chip's derived speed directly instead of going through the bus.
             // Writing 0x40 to 0xA3 selects automatic mode for fan 1, and the fan then runs at its
             // full 3000 rpm.
             return c->chip.FanRpm(0);
         },
         3000},
        {"F81865 manual duty 255 and 85",
         [](Bench& b) {
             auto c = Make<sim::F81865>(b, sim::MakeF81865State({}));
             c->state.monitor.fanFullRpm[1] = 3000;
             // Writing 0x0C to 0x96 puts fan 2 in manual duty mode. Speed then scales with the
             // duty byte at 0xB3 over 255: 255 gives 3000, and 85 gives 3000 * 85 / 255 = 1000.
             b.SetMonitor(0x96, 0x0C);
             b.SetMonitor(0xB3, 0xFF);
             const uint32_t full = c->chip.FanRpm(1);
             b.SetMonitor(0xB3, 85);
             // Summing the two readings lets one expected value check both.
             return full + c->chip.FanRpm(1);
         },
         3000 + 1000},
        {"SCH3114 manual at 0x33, then off",
         [](Bench& b) {
             auto c = Make<sim::Sch3114>(b, sim::MakeSch3114State({}));
             c->state.monitor.fanFullRpm[2] = 3000;
             b.monitorIndex = 0x0A70;
             // Writing 0xE2 to 0x5E selects manual control for fan 3, and 0x82 later turns it off.
             // With a duty of 0x33 = 51, the fan runs at 3000 * 51 / 255 = 600 rpm.
             b.SetMonitor(0x5E, 0xE2);
             b.SetMonitor(0x32, 0x33);
             const uint32_t manual = c->chip.FanRpm(2);
             b.SetMonitor(0x5E, 0x82);
             // manual * 10 + off keeps the two readings apart in one number: 6000 + 0.
             return manual * 10 + c->chip.FanRpm(2);
         },
         600 * 10 + 0},
        {"IT8712 on/off mode off, then PWM mode at 127 and automatic at start PWM 0x20",
         [](Bench& b) {
             auto c = Make<sim::It87>(b, sim::MakeIt87State({}));
             c->state.monitor.fanFullRpm[1] = 3000;
             // Writing 0x05 to 0x14 leaves fan 2 in on/off mode, switched off, so it reads 0 rpm.
             b.SetMonitor(0x14, 0x05);
             const uint32_t off = c->chip.FanRpm(1);
             // Writing 0x72 to 0x13 moves the fan into PWM mode. Writing 0x7F to 0x16 sets 127,
             // the top of the 7-bit duty, so the fan runs at the full 3000.
             b.SetMonitor(0x13, 0x72);
             b.SetMonitor(0x16, 0x7F);
             const uint32_t pwm = c->chip.FanRpm(1);
             // Bit 7 of 0x16 (0x81) switches fan 2 to automatic control, where it runs at the
             // start PWM in 0x6B: 3000 * 32 / 127 = 755.9, truncated to 755.
             b.SetMonitor(0x16, 0x81);
             b.SetMonitor(0x6B, 0x20);
             return off + pwm + c->chip.FanRpm(1);
         },
         0 + 3000 + 755},
        {"W83627 output 0x80 in manual mode, then a cruise mode",
         [](Bench& b) {
             auto c = Make<sim::W83627>(b, sim::MakeW83627State({}));
             c->state.monitor.fanFullRpm[2] = 3000;
             // Writing 0x80 = 128 to 0x11 sets the manual output for fan 3: 3000 * 128 / 255 =
             // 1505.9, truncated to 1505.
             b.SetMonitor(0x11, 0x80);
             const uint32_t manual = c->chip.FanRpm(2);
             // Writing 0x02 to 0x12 selects a cruise mode, in which the fan reads its full 3000
             // rpm. The result packs both readings as 15050 + 3000.
             b.SetMonitor(0x12, 0x02);
             return manual * 10 + c->chip.FanRpm(2);
         },
         1505 * 10 + 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        EXPECT_EQ(c.rpm(b), c.expected);
    }
}

TEST(SimSuperIoMonitor, WinbondBanksSwitchOnlyTheirRegisters) {
    Bench b;
    auto c = Make<sim::W83627>(b, sim::MakeW83627State({}));
    for (uint8_t bank = 0; bank < 3; ++bank) {
        // Each pass selects a bank through 0x4E and writes a bank-tagged value to both 0x50 and
        // 0x27. Only 0x50 keeps one value per bank, so 0x27 ends up with the last pass's 0xF2.
        b.SetMonitor(0x4E, bank);
        b.SetMonitor(0x50, static_cast<uint8_t>(0x10 + bank));
        b.SetMonitor(0x27, static_cast<uint8_t>(0xF0 + bank));  // not banked
    }
    b.SetMonitor(0x4E, 1);
    // Back in bank 1, 0x50 returns that bank's 0x11, while 0x27 shows the last write whatever bank
    // is selected.
    EXPECT_EQ(b.Monitor(0x50), 0x11);
    EXPECT_EQ(b.Monitor(0x27), 0xF2);
    b.SetMonitor(0x4E, 0);
    EXPECT_EQ(b.Monitor(0x50), 0x10);
}

// The pins of one port: high, low, floating, looped from the port's bit 0.
void WireUpperNibble(sim::SioPins& pins, int port) {
    // Pins are numbered port * 8 + bit, so port 1's bits start at pin 8. The loop wire carries the
    // pin number of the same port's bit 0.
    pins.wiring[port * 8 + 4] = {GpioWire::Kind::kHigh, 0};
    pins.wiring[port * 8 + 5] = {GpioWire::Kind::kLow, 0};
    pins.wiring[port * 8 + 6] = {GpioWire::Kind::kFloat, 0};
    pins.wiring[port * 8 + 7] = {GpioWire::Kind::kLoop, static_cast<uint8_t>(port * 8)};
}

// Lower nibble outputs latched 0b0101 (bit 0 high drives the loop), upper nibble wired inputs:
// every chip reads 0b1011'0101 = 0xD5; with bit 0 latched low the loop reads 0: 0x54.
TEST(SimSuperIoGpio, OutputsReadTheirLatchAndInputsTheirWiring) {
    struct Case {
        std::string name;
        // Makes the chip with the wiring, latches `low` on the outputs and reads the port.
        std::function<uint8_t(Bench&, uint8_t low)> read;
    };
    const std::vector<Case> cases = {
        {"W83627 group 1",
         [](Bench& b, uint8_t low) {
             auto c = Make<sim::W83627>(b, sim::MakeW83627State({}));
             WireUpperNibble(c->state.pins, 0);
             // The W83627 answers configuration accesses only after 0x87 is written twice to the
             // index port.
             b.bus.OutByte(0x2E, 0x87);
             b.bus.OutByte(0x2E, 0x87);
             // Writing 0xF0 to the direction register 0xF0 makes the upper nibble inputs and the
             // lower nibble outputs. Register 0xF1 is both the output latch and the value read
             // back.
             b.SetConfig(7, 0xF0, 0xF0);
             b.SetConfig(7, 0xF1, low);
             return b.Config(7, 0xF1);
         }},
        {"W83627 0xA2 group 2",
         [](Bench& b, uint8_t low) {
             // With chipId 0xA2, this group sits in logical device 9 at registers 0xE4/0xE5, and
             // it is wired as port 1.
             auto c = Make<sim::W83627>(b, sim::MakeW83627State({.chipId = 0xA2}));
             WireUpperNibble(c->state.pins, 1);
             b.bus.OutByte(0x2E, 0x87);
             b.bus.OutByte(0x2E, 0x87);
             b.SetConfig(9, 0xE4, 0xF0);
             b.SetConfig(9, 0xE5, low);
             return b.Config(9, 0xE5);
         }},
        {"F81865 port 3 pin status",
         [](Bench& b, uint8_t low) {
             auto c = Make<sim::F81865>(b, sim::MakeF81865State({}));
             WireUpperNibble(c->state.pins, 3);
             b.bus.OutByte(0x2E, 0x87);
             b.bus.OutByte(0x2E, 0x87);
             // Writing 0x0F to the output enable 0xC0 makes the lower nibble outputs. The 0xA0
             // or-ed into the latch lands on input pins, and the expected values show it never
             // reaches the status read from 0xC2.
             b.SetConfig(6, 0xC0, 0x0F);
             b.SetConfig(6, 0xC1, static_cast<uint8_t>(low | 0xA0));
             b.SetConfig(6, 0xC2, 0x00);  // read-only
             return b.Config(6, 0xC2);
         }},
        {"SCH3114 group 2",
         [](Bench& b, uint8_t low) {
             // The SCH3114 takes its input mask from the state (0xF0 for group 2) rather than from
             // a register write. Its data port at 0x0A4C is reached directly, without a key.
             auto c = Make<sim::Sch3114>(
                 b, sim::MakeSch3114State({.gpioInputs = {0x00, 0xF0, 0, 0, 0, 0}}));
             WireUpperNibble(c->state.pins, 1);
             b.bus.OutByte(0x0A4C, low);
             return b.bus.InByte(0x0A4C);
         }},
        {"register-defined data port under its direction port",
         [](Bench& b, uint8_t low) {
             sim::PlainPortsSetup setup;
             // dio[0] at 0x301 acts as dio[1]'s direction port, so writing 0xF0 there makes
             // dio[1]'s upper nibble inputs before the latch at 0x300 is written.
             setup.dio[0] = {.port = 0x301};
             setup.dio[1] = {.port = 0x300, .directionPort = 0x301};
             auto c = Make<sim::PlainPorts>(b, sim::MakePlainPortsState(setup));
             WireUpperNibble(c->state.pins, 1);
             b.bus.OutByte(0x301, 0xF0);
             b.bus.OutByte(0x300, low);
             return b.bus.InByte(0x300);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each read gets its own bench and chip. Latching 0x05 drives bit 0 high, so the looped
        // bit 7 reads 1; latching 0x04 leaves it at 0. That is why 0x54 differs from 0xD5 only in
        // bits 7 and 0.
        Bench high;
        EXPECT_EQ(c.read(high, 0x05), 0xD5);
        Bench low;
        EXPECT_EQ(c.read(low, 0x04), 0x54);
    }
}

TEST(SimSuperIoGpio, F81865PinStatusFollowsTheOutputEnable) {
    Bench b;
    auto c = Make<sim::F81865>(b, sim::MakeF81865State({}));
    // Port 8's bit 0 is wired low, so as an input it reads 0 whatever its latch holds.
    c->state.pins.wiring[8 * 8 + 0] = {GpioWire::Kind::kLow, 0};
    b.bus.OutByte(0x2E, 0x87);
    b.bus.OutByte(0x2E, 0x87);
    // For this port, 0x89 is the latch, 0x88 the output enable and 0x8A the pin status.
    b.SetConfig(6, 0x89, 0x01);
    EXPECT_EQ(b.Config(6, 0x8A) & 0x01, 0x00) << "an input reads its pin";
    b.SetConfig(6, 0x88, 0x01);
    EXPECT_EQ(b.Config(6, 0x8A) & 0x01, 0x01) << "an output reads its latch";
    // Enabling the output leaves the latch register as it was written.
    EXPECT_EQ(b.Config(6, 0x89), 0x01);
}

}  // namespace
