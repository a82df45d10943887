// Sarnok's hardware-monitor members against the simulated chips on a board: detection, the
// record GetData fills from the chip's registers, fan speeds from the counts the chips derive
// from their fans' speed and divisors, and fan control changing what the chip drives.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "drivers/sarnok/tolmar.h"
#include "drivers/sarnok/tolmar_ioctl.h"
#include "sim/sio_f81865.h"
#include "sim/sio_it87.h"
#include "sim/sio_sch3114.h"
#include "sim/sio_w83627.h"
#include "tests/support/sarnok_rig.h"

namespace {

using namespace sarnok;
using testing_support::SarnokRig;
using Record = std::array<uint8_t, kHwmRecordLength>;

// The logical device whose start register PutW83627 presets; detection fails without it.
constexpr uint8_t kW83627LdnHwm = 0x0B;
constexpr uint8_t kW83627HwmStart = 0x40;  // configuration register, bit 0

class SarnokHwmModelTest : public ::testing::Test {
  protected:
    // board is built before rig because rig takes board->Ports(). Members are initialised in
    // declaration order: clock, board, rig.
    SarnokHwmModelTest()
        : board(testing_support::LoadBoardOrThrow(testing_support::DefaultBoardPath(), "", clock)),
          rig(board->Ports()) {}

    // A chip on the board's bus for the rest of the test (or until `chips` is cleared).
    template <class Owned, class State>
    Owned& Put(const State& state) {
        // The shared_ptr is stored as void in `chips`, so chips of different types share one list;
        // clearing the list destroys them. The callback resets the board.
        auto owned = std::make_shared<Owned>(state, clock, [this] { board->Ec().BoardReset(); });
        // Attaching puts the chip on the bus that the board's ports route to.
        owned->chip.Attach(board->Bus());
        chips.push_back(owned);
        // The reference stays valid only while `chips` holds the chip.
        return *owned;
    }

    // A Winbond chip whose firmware started the monitor, as the boards have it.
    sim::W83627& PutW83627(uint8_t id) {
        sim::W83627State state = sim::MakeW83627State({.chipId = id});
        // Sets bit 0 of register 0x40 in logical device 0x0B. The "monitor not started" detection
        // case shows a chip without it stays unbound.
        sim::PresetRegister(state.sio, kW83627LdnHwm, kW83627HwmStart, 0x01);
        return Put<sim::W83627>(state);
    }

    // Binds the hardware monitor to chip type `chip`; the other families stay on plain ports.
    Tolmar& Load(uint32_t chip) {
        // The other families keep their defaults, so the configuration loads with the monitor
        // alone chosen.
        rig.host.registry.Set("HWMON", "SuperIO", chip);
        // Clearing first leaves only the traces of the load and later requests.
        rig.host.traces.clear();
        return rig.Load();
    }

    SarnokRig::Reply GetData(Record* record) {
        // Pre-filled with 0xEE so that bytes the driver does not write would fail the record
        // comparisons.
        record->fill(0xEE);
        return rig.Control(IOCTL_TOLMAR_HWM_GET_DATA, nullptr, 0, record->data(), kHwmRecordLength);
    }
    Record Data() {
        Record r{};
        EXPECT_TRUE(GetData(&r).ok);
        return r;
    }
    // Fans sit as 32-bit little-endian words from byte 0, indexed from 1. Fan 1 is bytes 0–3 and
    // fan 5 is bytes 16–19.
    static uint32_t Fan(const Record& r, int n) {
        const int at = (n - 1) * 4;
        return static_cast<uint32_t>(r[at] | r[at + 1] << 8 | r[at + 2] << 16 | r[at + 3] << 24);
    }

    SarnokRig::Reply FanControl(std::array<uint8_t, 8> request) {
        // The 8-byte request also serves as the 8-byte reply area.
        return rig.Control(IOCTL_TOLMAR_HWM_FAN_CONTROL, request.data(), 8, request.data(), 8);
    }

    testing_support::VirtualClock clock;
    std::unique_ptr<sim::Board> board;
    SarnokRig rig;
    // Chips owned for the test; clearing this list removes them from the bus before the next
    // arrangement.
    std::vector<std::shared_ptr<void>> chips;
};

// Chip 0x88, register 0x47 = 0x50 and bank-0 register 0x5D = 0x20: fan 1 divides by 2^(4 + 1).
TEST_F(SarnokHwmModelTest, WinbondDivisorFromThreeRegisters) {
    sim::W83627& chip = PutW83627(0x88);
    chip.state.monitor.regs[0][0x47] = 0x50;
    chip.state.monitor.regs[0][0x5D] = 0x20;
    chip.state.monitor.fanFullRpm[0] = 281;
    Load(kChipW83627);
    // The divisor is derived at load time from register 0x47 and bank-0 register 0x5D, before any
    // data request.
    ASSERT_EQ(rig.device->hwmState.divisor[0], 32u);
    const Record r = Data();
    EXPECT_EQ(Fan(r, 1), 281u);  // the chip counts 150
    EXPECT_EQ(rig.host.traces.back(), "W83627GetHwmData-\n");
    // The speed trace comes just before the exit trace.
    EXPECT_EQ(rig.host.traces[rig.host.traces.size() - 2], "W83627GetHwmData FAN1 281\n");
    EXPECT_EQ(chip.state.monitor.regs[0][0x4E] & 0x07, 0) << "left in another bank";
}

// Nobody shows the debug channel: the record is the same and nothing is traced; a listener that
// comes later sees the next request's traces.
TEST_F(SarnokHwmModelTest, TracesOnlyWhileSomebodyListens) {
    sim::W83627& chip = PutW83627(0x88);
    chip.state.monitor.regs[0][0x47] = 0x50;
    chip.state.monitor.regs[0][0x5D] = 0x20;
    chip.state.monitor.fanFullRpm[0] = 281;
    // With nobody listening, the host drops traces; the record must not depend on it.
    rig.host.listening = false;
    Load(kChipW83627);
    const Record quiet = Data();
    EXPECT_EQ(Fan(quiet, 1), 281u);
    EXPECT_TRUE(rig.host.traces.empty());
    rig.host.listening = true;
    // The record is identical either way; only the traces differ.
    EXPECT_EQ(Data(), quiet);
    EXPECT_EQ(rig.host.traces.back(), "W83627GetHwmData-\n");
}

// What each member reads for a fan at a given speed, stopped fans included.
TEST_F(SarnokHwmModelTest, FanSpeedsAndStoppedCounts) {
    struct Case {
        std::string name;
        std::function<uint32_t()> arrange;  // puts the chip, returns its chip type
        int fan;
        uint32_t rpm;
    };
    // A count of all ones (0xFF, 0xFFFF, 0x0FFF, or 0x00FF on IT8712 version 0x04) reads as 0 rpm.
    // Version 0x05 treats 0x00FF as a real count. Chips without the fan read 0 even when it turns.
    const std::vector<Case> cases = {
        {"W83627 stopped fan counts 0xFF",
         [&] {
             // The chip's fan 2 (index 1) is set to a full speed of 0, so its counter reads 0xFF.
             PutW83627(0x88).state.monitor.fanFullRpm[1] = 0;
             return kChipW83627;
         },
         2, 0},
        {"W83627 fan 5 in bank 5 with its own divisor",
         [&] {
             sim::W83627& c = PutW83627(0xA0);
             c.state.monitor.regs[0][0x59] = 0x08;  // fan 5 divides by 4
             c.state.monitor.fanFullRpm[4] = 2700;
             return kChipW83627Too;
         },
         5, 2700},
        {"W83627 chip 0x52 has no fan 5",
         [&] {
             PutW83627(0x52).state.monitor.fanFullRpm[4] = 2700;
             return kChipW83627;
         },
         5, 0},
        {"IT8718 stopped fan counts 0xFFFF",
         [&] {
             Put<sim::It87>(sim::MakeIt87State({.chipId = 0x8718}));
             return kChipIt87;
         },
         1, 0},
        {"IT8712 version D: count 0x00FF is a stopped fan",
         [&] {
             Put<sim::It87>(sim::MakeIt87State({.chipId = 0x8712, .version = 0x04}))
                 .state.monitor.fanFullRpm[0] = 2647;
             return kChipIt87;
         },
         1, 0},
        {"IT8712 version G: count 0x00FF turns",
         [&] {
             Put<sim::It87>(sim::MakeIt87State({.chipId = 0x8712, .version = 0x05}))
                 .state.monitor.fanFullRpm[0] = 2647;
             return kChipIt87;
         },
         1, 2647},
        {"IT8718 (version K) reads fan 5",
         [&] {
             Put<sim::It87>(sim::MakeIt87State({.chipId = 0x8718})).state.monitor.fanFullRpm[4] =
                 3375;
             return kChipIt87;
         },
         5, 3375},
        {"IT8783 (version H) has no fan 5",
         [&] {
             Put<sim::It87>(sim::MakeIt87State({.chipId = 0x8783})).state.monitor.fanFullRpm[4] =
                 3375;
             return kChipIt87;
         },
         5, 0},
        {"SCH3114 count 0x0546",
         [&] {
             Put<sim::Sch3114>(sim::MakeSch3114State({})).state.monitor.fanFullRpm[0] = 4000;
             return kChipSch3114;
         },
         1, 4000},
        {"SCH3114 stopped fan counts 0xFFFF",
         [&] {
             Put<sim::Sch3114>(sim::MakeSch3114State({}));
             return kChipSch3114;
         },
         3, 0},
        {"F81865 count 0x01F4",
         [&] {
             Put<sim::F81865>(sim::MakeF81865State({})).state.monitor.fanFullRpm[1] = 3000;
             return kChipF81865;
         },
         2, 3000},
        {"F81865 stopped fan counts 0x0FFF",
         [&] {
             Put<sim::F81865>(sim::MakeF81865State({.chipId = 0x1010}));
             return kChipF81865;
         },
         3, 0},
        {"F81865 chip 0x0704 has no fan 3",
         [&] {
             Put<sim::F81865>(sim::MakeF81865State({})).state.monitor.fanFullRpm[2] = 3000;
             return kChipF81865;
         },
         3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing removes the previous case's chip, so only the new one answers detection.
        chips.clear();
        // arrange runs first so that the chip is on the bus before the load probes it.
        Load(c.arrange());
        ASSERT_NE(rig.device->hwm, nullptr);
        EXPECT_EQ(Fan(Data(), c.fan), c.rpm);
    }
}

// A count of 0 (a tachometer glitch the chips can show) divides by nothing.
TEST(SarnokHwmSpeed, ZeroCountIsZeroRpm) {
    // A count of 0 returns 0 without dividing.
    EXPECT_EQ(HwmFanSpeed(1350000, 0, 32), 0u);
    EXPECT_EQ(HwmFanSpeed(1500000, 0, 1), 0u);
    // 0xFFFE × 128 = 8,388,352 fits in 32 bits, and 1350000 divided by it truncates to 0.
    EXPECT_EQ(HwmFanSpeed(1350000, 0xFFFE, 128), 0u);  // the widest period fits in 32 bits
    // 5400000 / (1350 × 1) = 4000.
    EXPECT_EQ(HwmFanSpeed(5400000, 1350, 1), 4000u);
}

// Voltages, temperatures and the fields a chip does not fill, byte by byte.
TEST_F(SarnokHwmModelTest, RecordPerMember) {
    struct Case {
        std::string name;
        std::function<uint32_t()> arrange;
        std::array<uint8_t, 10> volts;
        std::array<int8_t, 3> temps;
    };
    // Voltages 0–6 come from bank-0 registers 0x20–0x26 and voltages 7–9 from bank-5 registers
    // 0x50–0x52. The temperatures are bank-0 0x27 (40), bank-1 0x50 (0xF6 = -10) and bank-2 0x50
    // (42).
    auto winbond = [&](uint8_t id) {
        sim::W83627& c = PutW83627(id);
        auto& regs = c.state.monitor.regs;
        for (int i = 0; i < 7; ++i) {
            regs[0][0x20 + i] = static_cast<uint8_t>(0x21 + i);
        }
        regs[5][0x50] = 0x31;
        regs[5][0x51] = 0x32;
        regs[5][0x52] = 0x33;
        regs[0][0x50] = 0x99;  // bank 0's register 0x50 is something else
        regs[0][0x27] = 40;
        regs[1][0x50] = 0xF6;
        regs[2][0x50] = 42;
        return kChipW83627;
    };
    // Eight voltages are set in 0x20–0x27. Temperature 1 reads 0x80 and is reported as 0. 0x7E =
    // 0xD8 (-40) appears only on chip 0x1010.
    auto fintek = [&](uint16_t id) {
        sim::F81865& c = Put<sim::F81865>(sim::MakeF81865State({.chipId = id}));
        uint8_t* regs = c.state.monitor.regs[0];
        for (int i = 0; i < 8; ++i) {
            regs[0x20 + i] = static_cast<uint8_t>(0x41 + i);
        }
        regs[0x72] = 0x80;  // no diode
        regs[0x74] = 33;
        regs[0x7E] = 0xD8;
        return kChipF81865;
    };
    const std::vector<Case> cases = {
        {"IT87: nine voltages, temperatures as they are",
         [&] {
             // IT87 temperatures are copied as signed bytes: 0xF6 is -10 and even 0x80 stays -128.
             uint8_t* regs = Put<sim::It87>(sim::MakeIt87State({})).state.monitor.regs[0];
             for (int i = 0; i < 9; ++i) {
                 regs[0x20 + i] = static_cast<uint8_t>(0x11 + i);
             }
             regs[0x29] = 25;
             regs[0x2A] = 0xF6;
             regs[0x2B] = 0x80;
             return kChipIt87;
         },
         {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0},
         {25, -10, -128}},
        {"W83627 0x88: banks 0, 5, 1, 2 and VIN9",
         [&] { return winbond(0x88); },
         {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x31, 0x32, 0x33},
         {40, -10, 42}},
        {"W83627 0x82: no VIN5, VIN6",
         [&] { return winbond(0x82); },
         {0x21, 0x22, 0x23, 0x24, 0x25, 0, 0, 0x31, 0x32, 0},
         {40, -10, 42}},
        {"W83627 0x60: no VIN1",
         [&] { return winbond(0x60); },
         {0x21, 0, 0x23, 0x24, 0x25, 0x26, 0x27, 0x31, 0x32, 0},
         {40, -10, 42}},
        {"SCH3114: VIN5, VIN6 from 0x99, 0x9A, a missing diode reads 0",
         [&] {
             uint8_t* regs = Put<sim::Sch3114>(sim::MakeSch3114State({})).state.monitor.regs[0];
             for (int i = 0; i < 5; ++i) {
                 regs[0x20 + i] = static_cast<uint8_t>(0x51 + i);
             }
             // Unlike the IT87, 0x80 here is reported as 0.
             regs[0x25] = 0x80;
             regs[0x26] = 30;
             regs[0x27] = 0xEC;
             regs[0x99] = 0x56;
             regs[0x9A] = 0x57;
             return kChipSch3114;
         },
         {0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0, 0, 0},
         {0, 30, -20}},
        {"F81865 0x0704: seven voltages, two sensors",
         [&] { return fintek(0x0704); },
         {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0, 0, 0},
         {0, 33, 0}},
        {"F81865 0x1010: VIN7 and the third sensor",
         [&] { return fintek(0x1010); },
         {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0, 0},
         {0, 33, -40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chips.clear();
        Load(c.arrange());
        ASSERT_NE(rig.device->hwm, nullptr);
        // Record layout: fans from byte 0, ten voltages at 20–29, three signed temperatures at
        // 30–32 and zeros at 33–35.
        Record r{};
        const SarnokRig::Reply reply = GetData(&r);
        ASSERT_TRUE(reply.ok);
        EXPECT_EQ(reply.returned, kHwmRecordLength);
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(r[20 + i], c.volts[i]) << "voltage " << i;
        }
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(static_cast<int8_t>(r[30 + i]), c.temps[i]) << "temperature " << i + 1;
        }
        // The three bytes after the temperatures stay zero for every member.
        EXPECT_EQ(r[33] | r[34] | r[35], 0);
    }
}

// Fan control on each chip: each mode reaches the chip's drive registers; a refusal answers
// STATUS_UNSUCCESSFUL and leaves the chip as it was.
enum class FanChip { It87, W83627, Sch3114, F81865 };

// A drive register afterwards: (register & mask) == value, bank 0 of the monitor.
struct RegisterHolds {
    // Register offset checked in bank 0 of the chip's monitor after the request.
    uint8_t reg;
    // Only the bits in mask are compared.
    uint8_t mask;
    uint8_t value;
};

struct FanControlCase {
    const char* name;
    // Selects which simulated chip Arrange puts on the bus.
    FanChip chip;
    uint16_t chipId;                 // unused for the SCH3114
    std::array<uint8_t, 8> request;  // fan, mode, value, off, start, -, start duty, slope
    // An accepted request returns 8 bytes; a refused one returns the general-failure error.
    bool accepted;
    std::vector<RegisterHolds> registers;
    int stoppedFan = 0;      // the record's fan (1-4) that reads 0 afterwards; 0: none checked
    int drivenFan = -1;      // the chip's fan whose speed is checked; -1: none
    uint32_t drivenRpm = 0;  // ... and its speed
    // Version the IT87 state is made with. Only the version-I case overrides it, with 0x07.
    uint8_t it87Version = 0x08;
};

// Duty scales traced from the cases: IT87 0x40 of 0x7F gives 3000 × 0x40 / 0x7F rpm, SCH3114 0x7F
// of 0xFF gives 3000 × 0x7F / 0xFF rpm, Winbond doubles 100 to 200, and F81865 doubles 126 to 252
// but maps 127 to 255.
const FanControlCase kFanControlCases[] = {
    {"It87OnOffSwitchesFan1Off", FanChip::It87, 0x8718, {0, 0, 0}, true, {{0x13, 0x71, 0x70}}, 1},
    {"It87OnOffOfFan4ThroughItsPwmRegister",
     FanChip::It87,
     0x8718,
     {3, 0, 0},
     true,
     {{0x88, 0xFF, 0x00}},
     4},
    {"It87ManualDuty",
     FanChip::It87,
     0x8718,
     {1, 1, 0x40},
     true,
     {{0x13, 0x72, 0x72}, {0x16, 0xFF, 0x40}},
     0,
     1,
     3000u * 0x40 / 0x7F},
    // Slope code 5: the steepest slope and start PWM bit 7.
    {"It87VersionKAutomaticSlopeCode5",
     FanChip::It87,
     0x8718,
     {2, 2, 0, 30, 45, 0, 0x20, 5},
     true,
     {{0x17, 0xFF, 0x82},
      {0x70, 0xFF, 30},
      {0x71, 0xFF, 45},
      {0x72, 0xFF, 0x3C},
      {0x73, 0xFF, 0xA0},
      {0x74, 0xFF, 0x3F}}},
    {"It87VersionKAutomaticSlopeCode3",
     FanChip::It87,
     0x8718,
     {0, 2, 0, 30, 45, 0, 0xA0, 3},
     true,
     {{0x63, 0xFF, 0x20}, {0x64, 0xFF, 0x20}}},
    // Slope code 4: start PWM bit 7, no slope bits.
    {"It87VersionKAutomaticSlopeCode4",
     FanChip::It87,
     0x8718,
     {1, 2, 0, 30, 45, 0, 0x20, 4},
     true,
     {{0x6B, 0xFF, 0xA0}, {0x6C, 0xFF, 0x00}}},
    {"It87VersionKAutomaticSlopeCode0",
     FanChip::It87,
     0x8718,
     {4, 2, 0, 30, 45, 0, 0xA0, 0x08},
     true,
     {{0x89, 0xFF, 0x80}, {0x9B, 0xFF, 0x20}, {0x9C, 0xFF, 0x00}}},
    {"It87VersionIAutomaticKeepsTheSlopeCode",
     FanChip::It87,
     0x8712,
     {0, 2, 0, 30, 45, 0, 0xA0, 0x0D},
     true,
     {{0x63, 0xFF, 0x20}, {0x64, 0xFF, 0x05}},
     0,
     -1,
     0,
     0x07},
    {"It87FanIndex5", FanChip::It87, 0x8718, {5, 1, 1}, false, {}},
    {"It87Fan3BeforeVersionI", FanChip::It87, 0x8783, {3, 1, 1}, false, {{0x88, 0xFF, 0x7F}}},
    {"It87Mode3", FanChip::It87, 0x8718, {0, 3, 1}, false, {}},
    {"W83627OnOffSwitchesFan1Off",
     FanChip::W83627,
     0x88,
     {0, 0, 0},
     true,
     {{0x04, 0xFF, 0xF2}, {0x01, 0xFF, 0x00}},
     1},
    {"W83627ManualDutyDoublesTheValue",
     FanChip::W83627,
     0x88,
     {2, 1, 100},
     true,
     {{0x11, 0xFF, 200}}},
    // Refused before the fan's configuration changes.
    {"W83627Mode2",
     FanChip::W83627,
     0x88,
     {1, 2, 1},
     false,
     {{0x04, 0xFF, 0xFF}, {0x03, 0xFF, 0xFF}}},
    {"W83627Fan4HasNoConfigurationRegister", FanChip::W83627, 0x88, {4, 1, 1}, false, {}},
    {"W83627Chip52ControlsFans0To2", FanChip::W83627, 0x52, {3, 1, 1}, false, {}},
    {"W83627ChipA2ControlsFans0To1", FanChip::W83627, 0xA2, {2, 1, 1}, false, {}},
    {"Sch3114OnOffSwitchesFan1Off", FanChip::Sch3114, 0, {0, 0, 0}, true, {{0x5C, 0xFF, 0x9F}}, 1},
    {"Sch3114ManualDuty",
     FanChip::Sch3114,
     0,
     {0, 1, 0x7F},
     true,
     {{0x5C, 0xFF, 0xFF}, {0x30, 0xFF, 0x7F}},
     0,
     0,
     3000u * 0x7F / 0xFF},
    {"Sch3114FanIndex3", FanChip::Sch3114, 0, {3, 0, 0}, false, {}},
    {"Sch3114Mode2", FanChip::Sch3114, 0, {0, 2, 0}, false, {}},
    {"F81865Duty127RunsFullyOn",
     FanChip::F81865,
     0x0704,
     {0, 1, 127},
     true,
     {{0xA3, 0xFF, 255}, {0x96, 0x03, 0x03}}},
    {"F81865Duty126",
     FanChip::F81865,
     0x0704,
     {1, 1, 126},
     true,
     {{0xB3, 0xFF, 252}, {0x96, 0x0C, 0x0C}}},
    {"F81865Chip0704HasNoFanIndex2", FanChip::F81865, 0x0704, {2, 0, 0}, false, {}},
    {"F81865Chip1010SwitchesFan3Off",
     FanChip::F81865,
     0x1010,
     {2, 0, 0},
     true,
     {{0x96, 0x30, 0x30}, {0xC3, 0xFF, 0x00}},
     3},
    {"F81865Mode2", FanChip::F81865, 0x1010, {0, 2, 0}, false, {}},
};

// A case shows as its name in the test's output.
void PrintTo(const FanControlCase& c, std::ostream* os) {
    *os << c.name;
}

// Each parameter is one FanControlCase. Arrange sets up its chip, and the test checks the reply,
// registers and speeds.
class SarnokFanControl : public SarnokHwmModelTest,
                         public ::testing::WithParamInterface<FanControlCase> {
  protected:
    // Puts the case's chip on the bus, set up as the boards have it, and binds the monitor to
    // it. monitor and rpm then reach the chip.
    void Arrange(const FanControlCase& c) {
        uint32_t type = 0;
        switch (c.chip) {
            case FanChip::It87: {
                sim::It87& ite = Put<sim::It87>(
                    sim::MakeIt87State({.chipId = c.chipId, .version = c.it87Version}));
                // Every IT87 fan turns at 3000 at full duty, so the speed checks work on any
                // index.
                for (uint16_t& full : ite.state.monitor.fanFullRpm) {
                    full = 3000;
                }
                monitor = &ite.state.monitor;
                // The lambda holds the chip by reference, so it stays valid only while `chips`
                // keeps the chip.
                rpm = [&ite](int fan) { return ite.chip.FanRpm(fan); };
                type = kChipIt87;
                break;
            }
            case FanChip::W83627: {
                sim::W83627& winbond = PutW83627(static_cast<uint8_t>(c.chipId));
                // Register 0x04 is preset to 0xFF, so an on/off request shows as 0xF2 and a
                // refused one leaves 0xFF.
                winbond.state.monitor.regs[0][0x04] = 0xFF;
                winbond.state.monitor.fanFullRpm[0] = 3000;
                monitor = &winbond.state.monitor;
                rpm = [&winbond](int fan) { return winbond.chip.FanRpm(fan); };
                type = kChipW83627;
                break;
            }
            case FanChip::Sch3114: {
                sim::Sch3114& smsc = Put<sim::Sch3114>(sim::MakeSch3114State({}));
                // Register 0x5C is preset to 0x7F: on/off turns it into 0x9F and manual duty into
                // 0xFF.
                smsc.state.monitor.regs[0][0x5C] = 0x7F;
                smsc.state.monitor.fanFullRpm[0] = 3000;
                monitor = &smsc.state.monitor;
                rpm = [&smsc](int fan) { return smsc.chip.FanRpm(fan); };
                type = kChipSch3114;
                break;
            }
            case FanChip::F81865: {
                sim::F81865& fintek = Put<sim::F81865>(sim::MakeF81865State({.chipId = c.chipId}));
                // No rpm function is set here; no F81865 case sets drivenFan.
                fintek.state.monitor.fanFullRpm[2] = 3000;
                monitor = &fintek.state.monitor;
                type = kChipF81865;
                break;
            }
        }
        // Binds the monitor to the chip just put on the bus; the rig's device then serves the
        // request.
        Load(type);
    }

    // Bank-0 registers of the case's chip, read back after the request.
    sim::SioMonitor* monitor = nullptr;
    // Speed of a chip fan by its 0-based index, taken from the simulated chip rather than the
    // record.
    std::function<uint32_t(int)> rpm;
};

TEST_P(SarnokFanControl, ReachesTheChipOrIsRefused) {
    const FanControlCase& c = GetParam();
    Arrange(c);
    ASSERT_NE(rig.device->hwm, nullptr);
    const SarnokRig::Reply reply = FanControl(c.request);
    EXPECT_EQ(reply.ok, c.accepted);
    if (c.accepted) {
        EXPECT_EQ(reply.returned, 8u);
    } else {
        // Refusals map to the general-failure Win32 error.
        EXPECT_EQ(reply.error, win::kErrorGenFailure);
    }
    for (const RegisterHolds& r : c.registers) {
        // Checked for refused cases too, to show that the register kept its preset value.
        EXPECT_EQ(monitor->regs[0][r.reg] & r.mask, r.value) << "register " << int(r.reg);
    }
    if (c.stoppedFan != 0) {
        // A stopped fan is read back through the driver's own record.
        EXPECT_EQ(Fan(Data(), c.stoppedFan), 0u);
    }
    if (c.drivenFan >= 0) {
        ASSERT_TRUE(rpm);
        EXPECT_EQ(rpm(c.drivenFan), c.drivenRpm);
    }
}

// Each instance is named after its case, so failures show its name.
INSTANTIATE_TEST_SUITE_P(Cases, SarnokFanControl, ::testing::ValuesIn(kFanControlCases),
                         [](const ::testing::TestParamInfo<FanControlCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SarnokHwmModelTest, FintekFanControlTraces) {
    Put<sim::F81865>(sim::MakeF81865State({}));
    Load(kChipF81865);
    rig.host.traces.clear();
    // An accepted on/off request traces entry, details and exit.
    ASSERT_TRUE(FanControl({1, 0, 1}).ok);
    EXPECT_EQ(rig.host.traces,
              (std::vector<std::string>{"HWM_F81865_FanControl+\n",
                                        "HWM_F81865_FanControl OnOff mode FAN 1, Data 1\n",
                                        "HWM_F81865_FanControl-\n"}));
    rig.host.traces.clear();
    // Fan index 2 on chip 0x0704 is refused after the entry trace alone. Mode 7 is refused with
    // entry and exit.
    ASSERT_FALSE(FanControl({2, 1, 5}).ok);
    EXPECT_EQ(rig.host.traces, std::vector<std::string>{"HWM_F81865_FanControl+\n"});
    rig.host.traces.clear();
    ASSERT_FALSE(FanControl({0, 7, 5}).ok);
    EXPECT_EQ(rig.host.traces,
              (std::vector<std::string>{"HWM_F81865_FanControl+\n", "HWM_F81865_FanControl-\n"}));
}

TEST_F(SarnokHwmModelTest, SetUpAndGetDataTraces) {
    // Monitor base 0x0A07 is traced as 0x0a00, with its low 3 bits dropped. By the same rule,
    // 0x0007 gives base 0, which the detection misses treat as no monitor.
    sim::F81865& fintek = Put<sim::F81865>(sim::MakeF81865State({.monitorBase = 0x0A07}));
    fintek.state.monitor.regs[0][0x72] = 0xF6;
    fintek.state.monitor.fanFullRpm[0] = 3000;
    Load(kChipF81865);
    // Set-up writes 0x0F to 0x96 and 0x03 to 0x01 during the load.
    EXPECT_EQ(fintek.state.monitor.regs[0][0x96], 0x0F);
    EXPECT_EQ(fintek.state.monitor.regs[0][0x01], 0x03);
    // Detection leaves the chip out of configuration mode.
    EXPECT_FALSE(fintek.chip.InConfigMode());
    const std::vector<std::string> setUp = {"Detect_F81865+\n",
                                            "Detect_F81865 Detecting master device ID 0704\n",
                                            "Detect_F81865 F81865 detected\n",
                                            "Detect_F81865-\n",
                                            "HWM_F81865_SetDefault+\n",
                                            "HWM_F81865 BaseAddr = 0x0a00\n",
                                            "HWM_F81865_SetDefault-\n"};
    EXPECT_EQ(rig.host.traces, setUp);
    rig.host.traces.clear();
    Data();
    // TMPIN1 is 0xF6, traced as -10. The raw count of 500 is traced before the 3000 rpm it gives.
    EXPECT_EQ(rig.host.traces,
              (std::vector<std::string>{
                  "HWM_F81865_GetData+\n", "HWM_F81865_GetData TMPIN1=-10, TMPIN2=0x00\n",
                  "HWM_F81865_GetData FAN1 Raw data 500\n", "HWM_F81865_GetData FAN1 3000\n",
                  "HWM_F81865_GetData-\n"}));

    // The next chip replaces the F81865 on the bus.
    chips.clear();
    sim::Sch3114& smsc = Put<sim::Sch3114>(sim::MakeSch3114State({}));
    smsc.state.monitor.regs[0][0x25] = 0xF6;
    // TMPIN2 of 0x80 is traced as 0x00.
    smsc.state.monitor.regs[0][0x26] = 0x80;
    smsc.state.monitor.regs[0][0x27] = 0x2A;
    smsc.state.monitor.fanFullRpm[0] = 4000;
    Load(kChipSch3114);
    // Set-up writes 0x42 to 0x7C and 0x01 to 0x40 during the load.
    EXPECT_EQ(smsc.state.monitor.regs[0][0x7C], 0x42);
    EXPECT_EQ(smsc.state.monitor.regs[0][0x40], 0x01);
    rig.host.traces.clear();
    Data();
    EXPECT_EQ(rig.host.traces, (std::vector<std::string>{
                                   "HWM_SCH3114_GetData+\n",
                                   "SCH3114GetHwmData TMPIN1=-10, TMPIN2=0x00, TMPIN3=0x2a\n",
                                   "HWM_SCH3114_GetData FAN1 4000\n", "HWM_SCH3114_GetData-\n"}));

    chips.clear();
    sim::W83627& winbond = PutW83627(0x88);
    winbond.state.monitor.regs[0][0x27] = 0xF6;
    winbond.state.monitor.regs[1][0x50] = 0x19;
    winbond.state.monitor.regs[2][0x50] = 0x80;
    Load(kChipW83627);
    // The Winbond load traces only its chip-id reading and the monitor base it found.
    EXPECT_EQ(rig.host.traces, (std::vector<std::string>{"W83627GetChipID+\n",
                                                         "W83627GetChipID HWM BASE Addr 0290\n",
                                                         "W83627GetChipID-\n"}));
    rig.host.traces.clear();
    Data();
    // TMPIN2 is traced twice. FAN1 reads 0 because no full speed was set for it.
    EXPECT_EQ(rig.host.traces,
              (std::vector<std::string>{"W83627GetHwmData+\n", "W83627GetHwmData TMPIN2=0x19\n",
                                        "W83627GetHwmData TMPIN1=-10, TMPIN2=0x19, TMPIN3=0x80\n",
                                        "W83627GetHwmData FAN1 0\n", "W83627GetHwmData-\n"}));
}

// A chip that is not there, or not as the member needs it, leaves the monitor unbound.
TEST_F(SarnokHwmModelTest, DetectionMisses) {
    struct Case {
        std::string name;
        std::function<uint32_t()> arrange;
    };
    // IT87 found only at index port 0x4E, the IT87 with register 0x30 of logical device 4 cleared,
    // Winbond id 0x59, and both chips with a monitor base that resolves to 0 each leave the
    // monitor unbound.
    const std::vector<Case> cases = {
        {"no IT87", [] { return kChipIt87; }},
        {"IT87 at the second pair only",
         [&] {
             Put<sim::It87>(sim::MakeIt87State({.chipId = 0x8718, .indexPort = 0x4E}));
             return kChipIt87;
         }},
        {"IT87 with its environment controller off",
         [&] {
             sim::It87State s = sim::MakeIt87State({});
             sim::PresetRegister(s.sio, 4, 0x30, 0x00);
             Put<sim::It87>(s);
             return kChipIt87;
         }},
        {"absent W83627",
         [&] {
             PutW83627(0x88).chip.Faults().absent = true;
             return kChipW83627;
         }},
        {"W83627 monitor not started",
         [&] {
             Put<sim::W83627>(sim::MakeW83627State({.chipId = 0x88}));
             return kChipW83627;
         }},
        {"W83627 id without a monitor",
         [&] {
             PutW83627(0x59);
             return kChipW83627;
         }},
        {"W83627 monitor at base 0",
         [&] {
             sim::W83627State s = sim::MakeW83627State({.chipId = 0xA0, .monitorBase = 0});
             sim::PresetRegister(s.sio, kW83627LdnHwm, kW83627HwmStart, 0x01);
             Put<sim::W83627>(s);
             return kChipW83627;
         }},
        {"absent SCH3114",
         [&] {
             Put<sim::Sch3114>(sim::MakeSch3114State({})).chip.Faults().absent = true;
             return kChipSch3114;
         }},
        {"absent F81865", [] { return kChipF81865; }},
        {"F81865 monitor at base 0",
         [&] {
             Put<sim::F81865>(sim::MakeF81865State({.monitorBase = 0x0007}));
             return kChipF81865;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chips.clear();
        Load(c.arrange());
        EXPECT_EQ(rig.device->hwm, nullptr);
        Record r{};
        // An unbound monitor answers not-supported.
        EXPECT_EQ(GetData(&r).error, win::kErrorNotSupported);
    }
}

}  // namespace
