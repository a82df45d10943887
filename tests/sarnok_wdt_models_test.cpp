// Each Sarnok watchdog member against its simulated chip on a board on the virtual clock: the
// driver finds the chip, and a watchdog it starts and does not trigger in time resets the
// board (the boot counter rises), one that is triggered or stopped does not.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "drivers/sarnok/tolmar.h"
#include "drivers/sarnok/tolmarioctl.h"
#include "sim/sio_f81216.h"
#include "sim/sio_f81865.h"
#include "sim/sio_it87.h"
#include "sim/sio_ports.h"
#include "sim/sio_sch3114.h"
#include "sim/sio_w83627.h"
#include "tests/support/sarnok_rig.h"

namespace {

using namespace sarnok;
using testing_support::SarnokRig;

class SarnokWdtModelTest : public ::testing::Test {
  protected:
    SarnokWdtModelTest()
        : board(testing_support::LoadBoardOrThrow(testing_support::DefaultBoardPath(), "", clock)),
          rig(board->Ports()) {}

    sim::ResetLine Reset() {
        return [this] { board->Ec().BoardReset(); };
    }

    // Binds the watchdog to Super-I/O chip type `chip` (or the register-defined ports).
    Tolmar& Load(uint32_t chip) {
        rig.host.registry.Set("HWMON", "SuperIO", kChipPorts);
        rig.host.registry.Set("WDT", "DeviceType", chip == kChipPorts ? 0 : 1);
        rig.host.registry.Set("WDT", "SuperIO", chip);
        return rig.Load();
    }

    // Sets `count` units, starts, triggers before the time is up, then lets it run out.
    // `settle` brings the chip to the board's time, as the next port access would.
    void ExpectResetOnlyWhenLeftToRunOut(uint16_t count, uint16_t unit, uint64_t unitMs,
                                         const std::function<void()>& settle) {
        ASSERT_NE(rig.device->wdt, nullptr);
        const uint32_t boots = board->Ec().BootCounter();
        const uint64_t full = count * unitMs;
        ASSERT_TRUE(rig.SetTimeout(count, unit).ok);
        ASSERT_TRUE(rig.Control(IOCTL_TOLMAR_WDT_START).ok);
        clock.Advance(full - 500);
        ASSERT_TRUE(rig.Control(IOCTL_TOLMAR_WDT_TRIGGER).ok);
        clock.Advance(full - 500);
        settle();
        EXPECT_EQ(board->Ec().BootCounter(), boots) << "reset although triggered in time";
        clock.Advance(1000);
        settle();
        EXPECT_EQ(board->Ec().BootCounter(), boots + 1) << "no reset when the time ran out";

        ASSERT_TRUE(rig.Control(IOCTL_TOLMAR_WDT_START).ok);
        ASSERT_TRUE(rig.Control(IOCTL_TOLMAR_WDT_STOP).ok);
        clock.Advance(full * 3);
        settle();
        EXPECT_EQ(board->Ec().BootCounter(), boots + 1) << "reset although stopped";
    }

    testing_support::VirtualClock clock;
    std::unique_ptr<sim::Board> board;
    SarnokRig rig;
};

TEST_F(SarnokWdtModelTest, It87WideTimerAtTheSecondPair) {
    sim::It87 ite(sim::MakeIt87State({.chipId = 0x8783, .indexPort = 0x4E}), clock, Reset());
    ite.chip.Attach(board->Bus());
    Load(kChipIt87);
    EXPECT_TRUE(rig.device->wdtState.wideTimer);
    EXPECT_FALSE(ite.chip.InConfigMode());
    ExpectResetOnlyWhenLeftToRunOut(300, kWdtUnitSeconds, 1000, [&] { ite.chip.BringUpToTime(); });
}

// The version is the low nibble of register 0x22: bits above it are not the version, so an
// IT8712 of version 7 keeps its 8-bit timer whatever they read.
TEST_F(SarnokWdtModelTest, It87NarrowTimerRefusesWideCounts) {
    for (uint8_t version : {0x07, 0x17}) {
        SCOPED_TRACE(testing::Message() << "register 0x22 = " << std::hex << int{version});
        sim::It87 ite(sim::MakeIt87State({.chipId = 0x8712, .version = version}), clock, Reset());
        ite.chip.Attach(board->Bus());
        Load(kChipIt87);
        EXPECT_FALSE(rig.device->wdtState.wideTimer);
        EXPECT_EQ(rig.SetTimeout(300, kWdtUnitSeconds).error, win::kErrorInvalidParameter);
        ExpectResetOnlyWhenLeftToRunOut(2, kWdtUnitMinutes, 60000,
                                        [&] { ite.chip.BringUpToTime(); });
        ite.chip.Detach();
    }
}

TEST_F(SarnokWdtModelTest, W83627BothRegisterSets) {
    for (uint8_t id : {0x88, 0x60}) {
        testing_support::VirtualClock& c = clock;
        sim::W83627 chip(sim::MakeW83627State({.chipId = id}), c, Reset());
        chip.chip.Attach(board->Bus());
        Load(kChipW83627);
        ExpectResetOnlyWhenLeftToRunOut(5, kWdtUnitSeconds, 1000,
                                        [&] { chip.chip.BringUpToTime(); });
        chip.chip.Detach();
    }
}

TEST_F(SarnokWdtModelTest, F81216FoundByItsKeyAtTheSecondPair) {
    sim::F81216 chip(sim::MakeF81216State({.chipId = 0x0216, .key = 0x67, .indexPort = 0x4E}),
                     clock, Reset());
    chip.chip.Attach(board->Bus());
    Load(kChipF81216);
    EXPECT_EQ(rig.device->wdtState.chip.key.bytes[0], 0x67);
    ExpectResetOnlyWhenLeftToRunOut(4, kWdtUnitSeconds, 1000, [&] { chip.chip.BringUpToTime(); });
}

TEST_F(SarnokWdtModelTest, Sch3114RuntimeBlock) {
    sim::Sch3114 chip(sim::MakeSch3114State({.chipId = 0x7F, .runtimeBase = 0x0C00}), clock,
                      Reset());
    chip.chip.Attach(board->Bus());
    Load(kChipSch3114);
    EXPECT_EQ(rig.device->sch3114.runtimeBase, 0x0C00);
    ExpectResetOnlyWhenLeftToRunOut(1, kWdtUnitMinutes, 60000, [&] { chip.chip.BringUpToTime(); });
}

TEST_F(SarnokWdtModelTest, F81865) {
    sim::F81865 chip(sim::MakeF81865State({.chipId = 0x1010}), clock, Reset());
    chip.chip.Attach(board->Bus());
    Load(kChipF81865);
    ExpectResetOnlyWhenLeftToRunOut(6, kWdtUnitSeconds, 1000, [&] { chip.chip.BringUpToTime(); });
}

TEST_F(SarnokWdtModelTest, RegisterDefinedPorts) {
    sim::PlainPorts ports(
        sim::MakePlainPortsState(
            {.timeoutPort = 0x443, .startPort = 0x444, .stopPort = 0x445, .triggerPort = 0x446}),
        clock, Reset());
    ports.chip.Attach(board->Bus());
    rig.host.registry.Set("WDT", "Timeout", 0x443);
    rig.host.registry.Set("WDT", "Start", 0x8444);
    rig.host.registry.Set("WDT", "Stop", 0x0445);
    rig.host.registry.Set("WDT", "Reset", 0x8446);
    Load(kChipPorts);
    ExpectResetOnlyWhenLeftToRunOut(9, kWdtUnitSeconds, 1000, [&] { ports.chip.BringUpToTime(); });
}

// A chip that is not there leaves the watchdog unbound.
TEST_F(SarnokWdtModelTest, AbsentChipLeavesTheWatchdogUnbound) {
    sim::F81865 chip(sim::MakeF81865State({}), clock, Reset());
    chip.chip.Attach(board->Bus());
    chip.chip.Faults().absent = true;
    Load(kChipF81865);
    EXPECT_EQ(rig.Control(IOCTL_TOLMAR_WDT_START).error, win::kErrorNotSupported);
}

}  // namespace
