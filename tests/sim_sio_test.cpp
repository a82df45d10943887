// The simulated Super-I/O chips and register-defined ports, driven through the port space as a
// driver would drive the real parts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/board.h"
#include "sim/sio_f81216.h"
#include "sim/sio_f81865.h"
#include "sim/sio_it87.h"
#include "sim/sio_ports.h"
#include "sim/sio_sch3114.h"
#include "sim/sio_w83627.h"
#include "tests/support/fakes.h"
#include "tests/support/helvac_rig.h"

namespace {

using testing_support::VirtualClock;

// The bus, the clock and the board's reset line a chip sits on.
struct Bench {
    VirtualClock clock;
    sim::PortSpace bus;
    // Counts the calls of the reset line handed to each chip, so a test sees how often a watchdog
    // fired.
    int resets = 0;
    // The index port of the configuration pair; data is at index + 1. Families at 0x4E change it
    // before keying.
    uint16_t index = 0x2E;

    // The returned lambda captures this, so the Bench must outlive every chip holding the line.
    // Each test ensures this by declaring the Bench before the chip.
    sim::ResetLine Line() {
        return [this] { ++resets; };
    }
    // Writes each key byte to the index port in order. An empty key writes nothing, as in the
    // SCH3114 watchdog case.
    void Key(const std::vector<uint8_t>& key) {
        for (uint8_t byte : key) {
            bus.OutByte(index, byte);
        }
    }
    uint8_t Read(uint8_t reg) {
        bus.OutByte(index, reg);
        return bus.InByte(index + 1);
    }
    void Write(uint8_t reg, uint8_t value) {
        bus.OutByte(index, reg);
        bus.OutByte(index + 1, value);
    }
    // Register 0x07 selects the logical device whose registers from 0x30 up are reached by the
    // next accesses.
    void Select(uint8_t ldn) { Write(0x07, ldn); }
};

// Makes a chip on the bench and attaches it; the chip lives as long as the pointer.
template <class Owned, class State>
std::shared_ptr<sim::SuperIoChip> Make(Bench& b, const State& initial) {
    // Uses the aliasing constructor: the result shares ownership of the whole Owned object but
    // points at its chip member, so callers see only the SuperIoChip interface.
    auto owned = std::make_shared<Owned>(initial, b.clock, b.Line());
    owned->chip.Attach(b.bus);
    return std::shared_ptr<sim::SuperIoChip>(owned, &owned->chip);
}

struct Family {
    std::string name;
    uint16_t index;
    std::function<std::shared_ptr<sim::SuperIoChip>(Bench&)> make;
    std::vector<uint8_t> key;
    std::vector<uint8_t> otherKey;  // another family's key, or this family's at the other pair
    std::function<void(Bench&)> exit;
    // The values expected from registers 0x20 and 0x21 once the key is accepted.
    uint8_t idHigh, idLow;
};

// Every family here except the IT87 ones leaves configuration mode by writing 0xAA to the index
// port.
void ExitByKey(Bench& b) {
    b.bus.OutByte(b.index, 0xAA);
}
// The IT87 families leave configuration mode by writing 0x02 to register 0x02 instead of writing
// to the index port.
void ExitIte(Bench& b) {
    b.Write(0x02, 0x02);
}

// Each entry's key is accepted only at its own index port. The IT87 key ends 0x55 0x55 at 0x2E and
// 0x55 0xAA at 0x4E, so each IT87 entry uses the other ending as its otherKey.
std::vector<Family> Families() {
    return {
        {"IT8712 at 0x2E",
         0x2E,
         [](Bench& b) { return Make<sim::It87>(b, sim::MakeIt87State({.version = 0x07})); },
         {0x87, 0x01, 0x55, 0x55},
         {0x87, 0x01, 0x55, 0xAA},
         ExitIte,
         0x87,
         0x12},
        {"IT8783 at 0x4E",
         0x4E,
         [](Bench& b) {
             // chipId 0x8783 reads back as 0x87 then 0x83. Index port 0x4E decides which key
             // ending the chip accepts.
             return Make<sim::It87>(b, sim::MakeIt87State({.chipId = 0x8783, .indexPort = 0x4E}));
         },
         {0x87, 0x01, 0x55, 0xAA},
         {0x87, 0x01, 0x55, 0x55},
         ExitIte,
         0x87,
         0x83},
        {"W83627 0x88",
         0x2E,
         [](Bench& b) { return Make<sim::W83627>(b, sim::MakeW83627State({})); },
         {0x87, 0x87},
         {0x87, 0x01, 0x55, 0x55},
         ExitByKey,
         0x88,
         0x41},
        {"W83697 0x60 at 0x4E",
         0x4E,
         [](Bench& b) {
             // The id registers return the chipId 0x60 and then the revision 0x11.
             return Make<sim::W83627>(
                 b, sim::MakeW83627State({.chipId = 0x60, .revision = 0x11, .indexPort = 0x4E}));
         },
         {0x87, 0x87},
         {0x55},
         ExitByKey,
         0x60,
         0x11},
        {"F81216 keyed 0x67 at 0x4E",
         0x4E,
         [](Bench& b) {
             // The key byte can be set per chip: this F81216 wants 0x67 twice, so the common 0x87
             // 0x87 is its otherKey. chipId 0x0216 reads back as 0x02 and 0x16.
             return Make<sim::F81216>(
                 b, sim::MakeF81216State({.chipId = 0x0216, .key = 0x67, .indexPort = 0x4E}));
         },
         {0x67, 0x67},
         {0x87, 0x87},
         ExitByKey,
         0x02,
         0x16},
        {"SCH3114 0x7F",
         0x2E,
         [](Bench& b) { return Make<sim::Sch3114>(b, sim::MakeSch3114State({.chipId = 0x7F})); },
         {0x55},
         {0x87, 0x87},
         ExitByKey,
         0x7F,
         0x00},
        {"F81865 0x1010",
         0x2E,
         [](Bench& b) { return Make<sim::F81865>(b, sim::MakeF81865State({.chipId = 0x1010})); },
         {0x87, 0x87},
         {0x55},
         ExitByKey,
         0x10,
         0x10},
    };
}

TEST(SimSuperIo, EachChipAnswersOnlyAfterItsOwnKeyAndUntilItsExit) {
    for (const Family& f : Families()) {
        SCOPED_TRACE(f.name);
        Bench b;
        b.index = f.index;
        auto chip = f.make(b);
        // Before any key, reads go unanswered and return 0xFF. The same holds after otherKey, and
        // the index port itself also reads 0xFF.
        EXPECT_EQ(b.Read(0x20), 0xFF);
        b.Key(f.otherKey);
        EXPECT_EQ(b.Read(0x20), 0xFF);
        EXPECT_EQ(b.bus.InByte(f.index), 0xFF);

        b.Key(f.key);
        EXPECT_EQ(b.Read(0x20), f.idHigh);
        EXPECT_EQ(b.Read(0x21), f.idLow);
        b.Write(0x20, 0x00);  // identification is read-only
        EXPECT_EQ(b.Read(0x20), f.idHigh);

        // Registers from 0x30 up belong to the selected logical device.
        b.Select(3);
        // The 0x5A written under device 3 must not show under device 5 and must still be there on
        // returning to 3. Reading 0x07 returns the selected device.
        b.Write(0xF0, 0x5A);
        b.Select(5);
        EXPECT_EQ(b.Read(0x07), 5);
        EXPECT_EQ(b.Read(0xF0), 0x00);
        b.Select(3);
        EXPECT_EQ(b.Read(0xF0), 0x5A);

        // After the exit, the chip leaves configuration mode and reads go unanswered again.
        f.exit(b);
        EXPECT_FALSE(chip->InConfigMode());
        EXPECT_EQ(b.Read(0x20), 0xFF);
        b.Key(f.key);  // and it enters again
        EXPECT_EQ(b.Read(0x20), f.idHigh);
    }
}

TEST(SimSuperIo, AnotherPairOrAnInterruptedKeyIsNotEntered) {
    Bench b;
    // The W83627 defaults to 0x2E, so a full key sent at 0x4E is not heard.
    auto chip = Make<sim::W83627>(b, sim::MakeW83627State({}));
    b.index = 0x4E;
    b.Key({0x87, 0x87});
    EXPECT_EQ(b.Read(0x20), 0xFF);
    b.index = 0x2E;
    // The 0x55 between the two 0x87 bytes breaks the key, so the chip stays out of configuration
    // mode.
    b.Key({0x87, 0x55, 0x87});
    EXPECT_FALSE(chip->InConfigMode());
    b.Key({0x87});  // the last two bytes make the key
    EXPECT_TRUE(chip->InConfigMode());
}

// A watchdog as its chip is programmed: armed for `count` units, reloaded, stopped.
struct WatchdogCase {
    std::string name;
    std::function<std::shared_ptr<sim::SuperIoChip>(Bench&)> make;
    std::vector<uint8_t> key;
    // Sets the unit and the count and arms the counter, with the reset output wired.
    std::function<void(Bench&, uint8_t count, bool minutes)> arm;
    // Stops the counter in the chip's own way. Five of the six cases write a zero count; the
    // F81865 clears its control byte instead.
    std::function<void(Bench&)> stop;
};

std::vector<WatchdogCase> WatchdogCases() {
    return {
        {"IT8718",
         [](Bench& b) { return Make<sim::It87>(b, sim::MakeIt87State({.chipId = 0x8718})); },
         {0x87, 0x01, 0x55, 0x55},
         [](Bench& b, uint8_t count, bool minutes) {
             // In logical device 7, 0x72 sets the unit (0xC0 for seconds, 0x40 for minutes), and
             // its 0x40 bit wires the reset output. 0x74 and 0x73 take the count's high and low
             // bytes, with the low byte written last.
             b.Select(7);
             b.Write(0x72, minutes ? 0x40 : 0xC0);
             b.Write(0x74, 0);
             b.Write(0x73, count);
         },
         [](Bench& b) {
             b.Select(7);
             b.Write(0x73, 0);
         }},
        {"W83627 0xA0",
         [](Bench& b) { return Make<sim::W83627>(b, sim::MakeW83627State({.chipId = 0xA0})); },
         {0x87, 0x87},
         [](Bench& b, uint8_t count, bool minutes) {
             // Logical device 8 is activated through 0x30 before counting. 0xF5 takes the unit,
             // with 0x08 choosing minutes, and 0xF6 takes the count.
             b.Select(8);
             b.Write(0x30, 0x01);
             b.Write(0xF5, minutes ? 0x0A : 0x02);
             b.Write(0xF6, count);
         },
         [](Bench& b) {
             b.Select(8);
             b.Write(0xF6, 0);
         }},
        {"W83697 0x68",
         [](Bench& b) { return Make<sim::W83627>(b, sim::MakeW83627State({.chipId = 0x68})); },
         {0x87, 0x87},
         [](Bench& b, uint8_t count, bool minutes) {
             // With chipId 0x68, the unit moves to 0xF3 (0x04 for minutes) and the count to 0xF4.
             b.Select(8);
             b.Write(0x30, 0x01);
             b.Write(0xF3, minutes ? 0x04 : 0x00);
             b.Write(0xF4, count);
         },
         [](Bench& b) {
             b.Select(8);
             b.Write(0xF4, 0);
         }},
        {"F81216",
         [](Bench& b) { return Make<sim::F81216>(b, sim::MakeF81216State({})); },
         {0x87, 0x87},
         [](Bench& b, uint8_t count, bool minutes) {
             // The F81216 keeps the unit in 0xF0 (0x04 for minutes, 0x02 for seconds) and the
             // count in 0xF1.
             b.Select(8);
             b.Write(0x30, 0x01);
             b.Write(0xF0, minutes ? 0x04 : 0x02);
             b.Write(0xF1, count);
         },
         [](Bench& b) {
             b.Select(8);
             b.Write(0xF1, 0);
         }},
        {"SCH3114",
         [](Bench& b) { return Make<sim::Sch3114>(b, sim::MakeSch3114State({})); },
         {},
         [](Bench& b, uint8_t count, bool minutes) {
             // The SCH3114 watchdog is reached at fixed ports without a key: 0x0A65 takes the unit
             // (0x80 for seconds) and 0x0A66 the count.
             b.bus.OutByte(0x0A65, minutes ? 0x00 : 0x80);
             b.bus.OutByte(0x0A66, count);
         },
         [](Bench& b) { b.bus.OutByte(0x0A66, 0); }},
        {"F81865",
         [](Bench& b) { return Make<sim::F81865>(b, sim::MakeF81865State({})); },
         {0x87, 0x87},
         [](Bench& b, uint8_t count, bool minutes) {
             // Writing 0x01 to 0xFA wires the reset output. The count in 0xF6 is written before
             // 0xF5 = 0x20 starts the counter, with 0x08 added for minutes.
             b.Select(7);
             b.Write(0x30, 0x01);
             b.Write(0xFA, 0x01);
             b.Write(0xF6, count);
             b.Write(0xF5, minutes ? 0x28 : 0x20);
         },
         [](Bench& b) {
             b.Select(7);
             b.Write(0xF5, 0x00);
         }},
    };
}

TEST(SimSuperIoWatchdog, CountsDownInItsUnitAndResetsTheBoardAtZeroOnly) {
    for (const WatchdogCase& c : WatchdogCases()) {
        for (bool minutes : {false, true}) {
            SCOPED_TRACE(c.name + (minutes ? " in minutes" : " in seconds"));
            // The length of one unit in virtual milliseconds.
            const uint64_t unit = minutes ? 60000 : 1000;
            Bench b;
            auto chip = c.make(b);
            b.Key(c.key);
            c.arm(b, 3, minutes);
            // The reload after 2 units restarts the count, so the reset is due 3 units after the
            // reload, 5 units in all, rather than at 3.
            b.clock.Advance(2 * unit);
            c.arm(b, 3, minutes);  // a reload counts from the full count again
            b.clock.Advance(3 * unit - 1);
            // The chip catches up with the clock only when asked or accessed, so it is brought up
            // to time before resets is checked.
            chip->BringUpToTime();
            EXPECT_EQ(b.resets, 0);
            b.clock.Advance(1);
            b.bus.InByte(b.index);  // any access brings the chip up to time
            EXPECT_EQ(b.resets, 1);
            b.clock.Advance(10 * unit);
            chip->BringUpToTime();
            EXPECT_EQ(b.resets, 1) << "a counter at zero stays there";

            // Re-arming for 2 units and stopping after 1: the stop must hold through the 10 units
            // that follow.
            c.arm(b, 2, minutes);
            b.clock.Advance(unit);
            c.stop(b);
            b.clock.Advance(10 * unit);
            chip->BringUpToTime();
            EXPECT_EQ(b.resets, 1) << "a stopped counter never fires";
        }
    }
}

// Counting without the reset output wired (or the device not active) resets nothing.
TEST(SimSuperIoWatchdog, NoResetWithoutTheRouteTheChipNeeds) {
    struct Case {
        std::string name;
        std::function<std::shared_ptr<sim::SuperIoChip>(Bench&)> make;
        std::vector<uint8_t> key;
        std::function<void(Bench&)> arm;
        uint8_t ldn, statusReg, statusBit;  // where the chip records a timeout (0: nowhere)
    };
    const std::vector<Case> cases = {
        {"IT8712 without the reset output bit",
         [](Bench& b) { return Make<sim::It87>(b, sim::MakeIt87State({})); },
         {0x87, 0x01, 0x55, 0x55},
         [](Bench& b) {
             b.Select(7);
             // Without 0x40 in 0x72, the IT8712 counts in seconds and still records a timeout in
             // 0x71 bit 0, but it never resets the board.
             b.Write(0x72, 0x80);
             b.Write(0x73, 5);
         },
         7,
         0x71,
         0x01},
        {"W83627 0x88 with the pin left a GPIO",
         [](Bench& b) { return Make<sim::W83627>(b, sim::MakeW83627State({})); },
         {0x87, 0x87},
         [](Bench& b) {
             // No pin routing is written, matching the case name. The timeout still shows in 0xF7
             // as bit 0x10.
             b.Select(8);
             b.Write(0x30, 0x01);
             b.Write(0xF6, 5);
         },
         8,
         0xF7,
         0x10},
        {"W83627 0x52 with the device inactive",
         [](Bench& b) { return Make<sim::W83627>(b, sim::MakeW83627State({.chipId = 0x52})); },
         {0x87, 0x87},
         [](Bench& b) {
             // 0x30 is left unwritten, so logical device 8 stays inactive. No status register is
             // checked for this case.
             b.Select(8);
             b.Write(0xF6, 5);
         },
         8,
         0,
         0},
        {"F81865 without the reset output",
         [](Bench& b) { return Make<sim::F81865>(b, sim::MakeF81865State({})); },
         {0x87, 0x87},
         [](Bench& b) {
             // 0xFA is left unwritten, so the reset output stays off. The timeout flag 0x40 still
             // appears in 0xF5.
             b.Select(7);
             b.Write(0x30, 0x01);
             b.Write(0xF6, 5);
             b.Write(0xF5, 0x20);
         },
         7,
         0xF5,
         0x40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        auto chip = c.make(b);
        b.Key(c.key);
        c.arm(b);
        // Advances 60 s of virtual time, so a count of 5 in seconds would already have run out.
        b.clock.Advance(60000);
        // Reading the status register also brings the chip up to time. The logical device selected
        // by arm is still the selected one.
        if (c.statusReg != 0) {
            EXPECT_EQ(b.Read(c.statusReg) & c.statusBit, c.statusBit) << "timeout recorded";
        }
        EXPECT_EQ(b.resets, 0);
    }
}

TEST(SimSuperIoWatchdog, TheIteCountIsSixteenBitsOnlyWithTheWideTimer) {
    // Version 0x07 uses only the low byte 0x2C and expires at 44 s. Version 0x08 adds the high
    // byte from 0x74, so the count is 0x012C = 300 s.
    for (auto [version, seconds] : {std::pair<uint8_t, uint64_t>{0x07, 0x2C}, {0x08, 300}}) {
        SCOPED_TRACE(static_cast<int>(version));
        Bench b;
        auto chip = Make<sim::It87>(b, sim::MakeIt87State({.version = version}));
        b.Key({0x87, 0x01, 0x55, 0x55});
        b.Select(7);
        // 0xC0 gives seconds with the reset output wired.
        b.Write(0x72, 0xC0);
        b.Write(0x74, 0x01);
        b.Write(0x73, 0x2C);
        // One millisecond short of the count nothing fires; the final millisecond brings the
        // reset.
        b.clock.Advance(seconds * 1000 - 1);
        chip->BringUpToTime();
        EXPECT_EQ(b.resets, 0);
        b.clock.Advance(1);
        chip->BringUpToTime();
        EXPECT_EQ(b.resets, 1);
    }
}

TEST(SimSuperIoWatchdog, TheCounterShowsWhatIsLeftAndAUnitChangeKeepsTheCount) {
    Bench b;
    auto chip = Make<sim::W83627>(b, sim::MakeW83627State({.chipId = 0xB0}));
    b.Key({0x87, 0x87});
    b.Select(8);
    b.Write(0x30, 0x01);
    // A count of 10 in seconds, on the activated device.
    b.Write(0xF6, 10);
    b.clock.Advance(2500);
    // 2.5 s in, the 7.5 s that remain are shown as 8.
    EXPECT_EQ(b.Read(0xF6), 8);
    b.Write(0xF5, 0x08);  // minutes from now on: 8 minutes left
    // Seven minutes leave 1. The next minute reaches 0, and the read both brings the chip up to
    // time and fires the reset.
    b.clock.Advance(7 * 60000);
    EXPECT_EQ(b.Read(0xF6), 1);
    EXPECT_EQ(b.resets, 0);
    b.clock.Advance(60000);
    EXPECT_EQ(b.Read(0xF6), 0);
    EXPECT_EQ(b.resets, 1);
}

TEST(SimSuperIoWatchdog, F81865TimeoutFlagClearsByWritingOne) {
    Bench b;
    auto chip = Make<sim::F81865>(b, sim::MakeF81865State({}));
    b.Key({0x87, 0x87});
    b.Select(7);
    b.Write(0x30, 0x01);
    b.Write(0xFA, 0x01);
    // A one-second count with the reset output wired.
    b.Write(0xF6, 1);
    b.Write(0xF5, 0x20);
    b.clock.Advance(1000);
    // 0x60 is the start bit 0x20, still set, plus the timeout flag 0x40.
    EXPECT_EQ(b.Read(0xF5), 0x60);
    EXPECT_EQ(b.resets, 1);
    b.Write(0xF5, 0x08);  // a 0 leaves the flag
    // The write replaced the other bits: 0x20 is gone and 0x08 is stored, while the flag 0x40
    // stays.
    EXPECT_EQ(b.Read(0xF5), 0x48);
    // Writing 1 to the flag clears it, and the rest of the byte takes the written zeros.
    b.Write(0xF5, 0x40);
    EXPECT_EQ(b.Read(0xF5), 0x00);
}

TEST(SimSuperIoFaults, AnAbsentChipAndAChipThatStopsAnswering) {
    Bench b;
    auto chip = Make<sim::F81865>(b, sim::MakeF81865State({}));
    // While the chip is absent it ignores the key, and every read returns 0xFF.
    chip->Faults().absent = true;
    b.Key({0x87, 0x87});
    EXPECT_FALSE(chip->InConfigMode());
    EXPECT_EQ(b.Read(0x20), 0xFF);

    chip->Faults().absent = false;
    chip->Faults().accessesBeforeStall = 4;  // the key, then one register read
    b.Key({0x87, 0x87});
    // The read of 0x20 is answered with the id's high byte, 0x07.
    EXPECT_EQ(b.Read(0x20), 0x07);
    // After the fourth access the chip stops answering, so 0x21 reads 0xFF.
    EXPECT_EQ(b.Read(0x21), 0xFF);
    b.bus.OutByte(0x2E, 0xAA);
    EXPECT_TRUE(chip->InConfigMode()) << "the exit is not heard either";
}

TEST(SimPlainPorts, WatchdogActionsByPortAndAccess) {
    Bench b;
    // Each watchdog action has its own port. The count is in seconds, as the 5000 ms expiry below
    // shows.
    sim::PlainPorts ports(sim::MakePlainPortsState({.timeoutPort = 0x0441,
                                                    .startPort = 0x0443,
                                                    .stopPort = 0x0444,
                                                    .triggerPort = 0x0445}),
                          b.clock, b.Line());
    ports.chip.Attach(b.bus);

    b.bus.OutByte(0x0445, 9);  // a trigger does not start a stopped counter
    b.clock.Advance(20000);
    ports.chip.BringUpToTime();
    EXPECT_EQ(b.resets, 0);

    b.bus.OutByte(0x0441, 5);
    EXPECT_EQ(b.bus.InByte(0x0441), 5);
    EXPECT_FALSE(ports.chip.Watchdog().running) << "the timeout port only keeps the count";
    b.bus.InByte(0x0443);  // a read starts with the kept count
    b.clock.Advance(4000);
    b.bus.InByte(0x0445);  // a read reloads with it
    // After the reload at 4 s, the count of 5 runs from the reload, so nothing fires 4999 ms
    // later.
    b.clock.Advance(4999);
    ports.chip.BringUpToTime();
    EXPECT_EQ(b.resets, 0);
    b.clock.Advance(1);
    ports.chip.BringUpToTime();
    EXPECT_EQ(b.resets, 1);

    b.bus.OutByte(0x0443, 2);  // a write starts with the byte written
    b.bus.OutByte(0x0445, 7);  // and a written trigger reloads with its byte
    // 6999 ms after the trigger write of 7, the stop arrives one millisecond before the expiry.
    b.clock.Advance(6999);
    b.bus.InByte(0x0444);  // any access to the stop port stops
    b.clock.Advance(60000);
    ports.chip.BringUpToTime();
    EXPECT_EQ(b.resets, 1);
}

TEST(SimPlainPorts, OnePortStartsWithACountAndStopsWithZero) {
    Bench b;
    // With a single port for both actions, a nonzero write starts the counter and a zero write
    // stops it.
    sim::PlainPorts ports(sim::MakePlainPortsState({.startPort = 0x0443, .stopPort = 0x0443}),
                          b.clock, b.Line());
    ports.chip.Attach(b.bus);
    b.bus.OutByte(0x0443, 3);
    EXPECT_TRUE(ports.chip.Watchdog().running);
    b.bus.OutByte(0x0443, 0);
    EXPECT_FALSE(ports.chip.Watchdog().running);
}

// Wired to the simulated board, a chip's watchdog raises the board's boot counter.
TEST(SimSuperIoWatchdog, AnExpiryRaisesTheBoardsBootCounter) {
    testing_support::HelvacRig rig;
    // The boot counter is read before the expiry, so only its increase is checked.
    const uint32_t boots = rig.board->Ec().BootCounter();
    // The chip's reset line calls the board's EC BoardReset, which is what the boot counter
    // follows.
    sim::Sch3114 chip(sim::MakeSch3114State({}), rig.clock,
                      [&rig] { rig.board->Ec().BoardReset(); });
    chip.chip.Attach(rig.board->Bus());
    // Writes seconds and a count of 2, going through the board's ports.
    rig.board->Ports().OutByte(0x0A65, 0x80);
    rig.board->Ports().OutByte(0x0A66, 2);
    rig.clock.Advance(2000);
    // The read of 0x0A68 comes 2000 ms in, and its bit 0 shows the expiry.
    EXPECT_EQ(rig.board->Ports().InByte(0x0A68) & 0x01, 0x01);
    EXPECT_EQ(rig.board->Ec().BootCounter(), boots + 1);
}

}  // namespace
