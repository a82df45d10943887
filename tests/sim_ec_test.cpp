// The simulated EC board's own behaviour, driven through Helvac as the library drives it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sim/board.h"
#include "tests/support/helvac_rig.h"

namespace {

using sim::EcFirmware;
using testing_support::BootCounter;
using testing_support::HelvacRig;
using testing_support::ScratchDir;
using testing_support::StorageCommand;

TEST(SimEcWatchdog, ExpiryResetsTheBoardAndRewritingTheTimeoutReloads) {
    HelvacRig rig;
    const uint32_t boots = BootCounter(rig);
    EXPECT_EQ(boots, 16u);  // the default board's value

    ASSERT_TRUE(rig.Write(0x0041, 10));
    ASSERT_TRUE(rig.Write(0x0040, 1));
    EXPECT_EQ(rig.Read(0x0040), 1);
    rig.clock.Advance(8000);
    ASSERT_TRUE(rig.Write(0x0041, 10));  // trigger: counts from 10 s again
    rig.clock.Advance(9999);
    EXPECT_EQ(BootCounter(rig), boots);
    EXPECT_EQ(rig.Read(0x0040), 1);
    rig.clock.Advance(1);
    EXPECT_EQ(BootCounter(rig), boots + 1);
    EXPECT_EQ(rig.Read(0x0040), 0);  // the reset leaves it stopped
    EXPECT_EQ(rig.board->Ec().WatchdogResets(), 1u);

    // A stopped watchdog never fires.
    ASSERT_TRUE(rig.Write(0x0040, 1));
    ASSERT_TRUE(rig.Write(0x0040, 0));
    rig.clock.Advance(60000);
    EXPECT_EQ(BootCounter(rig), boots + 1);
}

TEST(SimEcStorage, CommittedAreasSurviveANewBoardOnTheSameStateFile) {
    ScratchDir dir("storage");
    const std::string state = dir.File("state/board-state.json");
    {
        HelvacRig rig(state);
        StorageCommand(rig, 0x0178, 0x01);  // open
        for (uint16_t i = 0; i < 3; ++i) {
            ASSERT_TRUE(rig.Write(0x0505 + i, 0xAA + i));
            ASSERT_TRUE(rig.Write(0x0410 + i, 0x55));
        }
        StorageCommand(rig, 0x0178, 0x02);  // commit the standard area only
        EXPECT_EQ(rig.Read(0x0178), 0);
        EXPECT_TRUE(rig.board->StateError().empty()) << rig.board->StateError();
    }
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(state).parent_path())) {
        EXPECT_EQ(entry.path().string(), state);  // no temporary file left behind
    }
    {
        HelvacRig rig(state);
        EXPECT_EQ(rig.Read(0x0505), 0x00);  // the window is loaded by the opening command
        StorageCommand(rig, 0x0178, 0x01);
        EXPECT_EQ(rig.Read(0x0505), 0xAA);
        EXPECT_EQ(rig.Read(0x0506), 0xAB);
        EXPECT_EQ(rig.Read(0x0507), 0xAC);
        EXPECT_EQ(rig.Read(0x0410), 0x00);  // never committed

        ASSERT_TRUE(rig.Write(0x0410, 0x99));
        StorageCommand(rig, 0x0278, 0x08);  // commit the vendor area
    }
    HelvacRig rig(state);
    StorageCommand(rig, 0x0178, 0x01);
    EXPECT_EQ(rig.Read(0x0410), 0x99);
    EXPECT_EQ(rig.Read(0x0505), 0xAA);
}

// A storage command takes the EC 150 ms on the default board and acts when it is done. One
// that arrives while another runs is carried out after it, and the command registers read back
// what is waiting or under way. Power lost before a command is done loses it.
TEST(SimEcStorage, CommandsTakeBoardTimeInTurn) {
    ScratchDir dir("storage-time");
    const std::string state = dir.File("board-state.json");
    {
        HelvacRig rig(state);
        StorageCommand(rig, 0x0178, 0x01);
        ASSERT_TRUE(rig.Write(0x0500, 0x11));
        ASSERT_TRUE(rig.Write(0x0178, 0x02));
        EXPECT_EQ(rig.Read(0x0178), 0x02);  // under way
        ASSERT_TRUE(rig.Write(0x0400, 0x22));
        ASSERT_TRUE(rig.Write(0x0278, 0x08));  // sent without waiting: it waits its turn
        ASSERT_TRUE(rig.Write(0x0178, 0x01));
        EXPECT_EQ(rig.Read(0x0178), 0x03);  // the commit under way, the opening waiting
        EXPECT_EQ(rig.Read(0x0278), 0x08);
        rig.clock.Advance(149);
        EXPECT_EQ(rig.Read(0x0178), 0x03);
        rig.clock.Advance(1);
        EXPECT_EQ(rig.Read(0x0178), 0x01);
        EXPECT_EQ(rig.Read(0x0278), 0x08);  // its own 150 ms from now
        rig.clock.Advance(300);
        EXPECT_EQ(rig.Read(0x0178), 0x00);
        EXPECT_EQ(rig.Read(0x0278), 0x00);
        EXPECT_EQ(rig.Read(0x0400), 0x22);  // the opening after the commits kept both

        ASSERT_TRUE(rig.Write(0x0500, 0x44));
        ASSERT_TRUE(rig.Write(0x0178, 0x02));  // the power goes before it is done
    }
    HelvacRig rig(state);
    StorageCommand(rig, 0x0178, 0x01);
    EXPECT_EQ(rig.Read(0x0500), 0x11);
    EXPECT_EQ(rig.Read(0x0400), 0x22);
}

// The opening command reloads a window from non-volatile memory, but not the bytes written
// since the last commit: another program's write waits for its commit. The bytes an I2C
// transfer used are the transfer's, so the opening puts the vendor area's back.
TEST(SimEcStorage, OpeningKeepsBytesWrittenSinceTheLastCommit) {
    ScratchDir dir("storage-open");
    HelvacRig rig(dir.File("board-state.json"));
    StorageCommand(rig, 0x0178, 0x01);
    ASSERT_TRUE(rig.Write(0x0500, 0x11));
    ASSERT_TRUE(rig.Write(0x0400, 0x22));
    StorageCommand(rig, 0x0278, 0x08);
    ASSERT_TRUE(rig.Write(0x0501, 0x33));  // written, not committed
    ASSERT_TRUE(rig.Write(0x0401, 0x44));  // an I2C transfer's data byte
    ASSERT_TRUE(rig.Write(0x0164, 2));     // write count
    ASSERT_TRUE(rig.Write(0x0165, 0));     // read count
    ASSERT_TRUE(rig.Write(0x0161, 0x7E));  // nobody there
    ASSERT_TRUE(rig.Write(0x0160, 0x01));  // start
    rig.clock.Advance(100);

    StorageCommand(rig, 0x0178, 0x01);
    EXPECT_EQ(rig.Read(0x0500), 0x11);
    EXPECT_EQ(rig.Read(0x0501), 0x33);
    EXPECT_EQ(rig.Read(0x0400), 0x22);
    EXPECT_EQ(rig.Read(0x0401), 0x00);
}

TEST(SimEcStorage, BootCounterAndRunningTimeSurviveAPowerCycle) {
    ScratchDir dir("meters");
    const std::string state = dir.File("board-state.json");
    {
        HelvacRig rig(state);
        ASSERT_TRUE(rig.Write(0x0041, 0));
        ASSERT_TRUE(rig.Write(0x0040, 1));  // a zero timeout fires at once
        rig.clock.Advance(3 * 60 * 1000);
        EXPECT_EQ(BootCounter(rig), 17u);
    }
    HelvacRig rig(state);
    EXPECT_EQ(BootCounter(rig), 17u);
    // 1234 minutes from the description, 3 more while the first board ran.
    const uint32_t minutes = (rig.Read(0x0070) * 256 + rig.Read(0x0071)) * 24 * 60 +
                             rig.Read(0x0072) * 60 + rig.Read(0x0073);
    EXPECT_EQ(minutes, 1237u);
}

TEST(SimEcValues, BoardValuesAndTheRunningTimeMeter) {
    HelvacRig rig;
    struct Case {
        uint16_t high, low;
        uint32_t value;
    };
    const Case cases[] = {
        {0, 0x0200, 45},        {0, 0x020E, 38},        {0x0212, 0x0213, 358},
        {0x021A, 0x021B, 563},  {0x021C, 0x021D, 853},  {0x021E, 0x021F, 952},
        {0x0025, 0x0024, 3050}, {0x0226, 0x0227, 3200}, {0x0228, 0x0229, 1850},
        {0, 0x0163, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.low);
        const uint32_t high = c.high ? rig.Read(c.high) : 0;
        EXPECT_EQ(high * 256 + rig.Read(c.low), c.value);
    }
    // 1234 minutes = 0 days, 20 hours, 34 minutes; the meter follows the board's clock.
    EXPECT_EQ(rig.Read(0x0072), 20);
    EXPECT_EQ(rig.Read(0x0073), 34);
    rig.clock.Advance(26 * 60 * 1000 + 4 * 60 * 60 * 1000);
    EXPECT_EQ(rig.Read(0x0071), 1);
    EXPECT_EQ(rig.Read(0x0072), 1);
    EXPECT_EQ(rig.Read(0x0073), 0);
    ASSERT_TRUE(rig.Write(0x0073, 7));  // meters are read-only
    EXPECT_EQ(rig.Read(0x0073), 0);
}

TEST(SimEcGpio, InputsReadTheirWiringOutputsTheirLatch) {
    HelvacRig rig;  // pins 6 and 7 inputs; 6 looped from pin 2, 7 tied high
    EXPECT_EQ(rig.Read(0x0150), 0xC0);
    ASSERT_TRUE(rig.Write(0x0151, 0x04));  // pin 2 high
    EXPECT_EQ(rig.Read(0x0151), 0xC4);
    ASSERT_TRUE(rig.Write(0x0151, 0x80));  // pin 2 low; the latch of input 7 does not show
    EXPECT_EQ(rig.Read(0x0151), 0x80);
    ASSERT_TRUE(rig.Write(0x0150, 0xC4));  // pin 2 becomes an input: the loop floats high
    EXPECT_EQ(rig.Read(0x0151) & 0x44, 0x44);
    ASSERT_TRUE(rig.Write(0x0150, 0x00));  // all outputs: the latch shows everywhere
    EXPECT_EQ(rig.Read(0x0151), 0x80);
}

// One I2C transfer as the library runs it: address, counts, data, start, polls, status.
struct I2cResult {
    uint8_t status = 0;
    int polls = 0;
    std::vector<uint8_t> data;
};

I2cResult Transfer(HelvacRig& rig, uint8_t address7, const std::vector<uint8_t>& out,
                   uint8_t readCount) {
    I2cResult result;
    EXPECT_TRUE(rig.Write(0x0161, static_cast<uint8_t>(address7 << 1)));
    EXPECT_TRUE(rig.Write(0x0164, static_cast<uint8_t>(out.size())));
    EXPECT_TRUE(rig.Write(0x0165, readCount));
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_TRUE(rig.Write(static_cast<uint16_t>(0x0400 + i), out[i]));
    }
    EXPECT_TRUE(rig.Write(0x0160, 1));
    while (result.polls < 40) {
        ++result.polls;
        if (rig.Read(0x0160) == 0) {
            break;
        }
        rig.clock.SleepMs(50);
    }
    result.status = rig.Read(0x0162);
    if (result.status == 0x80) {
        for (uint16_t i = 0; i < readCount; ++i) {
            result.data.push_back(rig.Read(0x0400 + i));
        }
    }
    return result;
}

TEST(SimEcI2c, DevicesAnswerAndAbsentAddressesAreNotAcknowledged) {
    HelvacRig rig;
    EXPECT_EQ(Transfer(rig, 0x23, {}, 0).status, 0x04);      // nobody there
    EXPECT_EQ(Transfer(rig, 0x23, {1, 2}, 4).status, 0x04);  // nor with data
    const I2cResult probe = Transfer(rig, 0x68, {}, 0);
    EXPECT_EQ(probe.status, 0x08);
    EXPECT_EQ(probe.polls, 2);  // busy at the first poll, done at the second

    // The clock chip reads from register 0 after power-up, without a register address.
    const I2cResult clock = Transfer(rig, 0x68, {}, 128);
    ASSERT_EQ(clock.status, 0x80);
    ASSERT_EQ(clock.data.size(), 128u);
    const std::vector<uint8_t> time = {0x00, 0x30, 0x12, 0x02, 0x15, 0x06, 0x24, 0x10};
    EXPECT_EQ(std::vector<uint8_t>(clock.data.begin(), clock.data.begin() + 8), time);
    EXPECT_EQ(std::string(clock.data.begin() + 8, clock.data.begin() + 24), "SIM-EC-1 RTC RAM");
    // With a register address first (write, then repeated start and read).
    EXPECT_EQ(Transfer(rig, 0x68, {0x02}, 2).data, (std::vector<uint8_t>{0x12, 0x02}));
}

TEST(SimEcI2c, EepromWritesAndReadsSequentiallyAndKeepsItsContents) {
    ScratchDir dir("eeprom");
    const std::string state = dir.File("board-state.json");
    {
        HelvacRig rig(state);
        EXPECT_EQ(Transfer(rig, 0x50, {0x00}, 4).data, (std::vector<uint8_t>{'S', 'I', 'M', '-'}));
        EXPECT_EQ(Transfer(rig, 0x50, {0x40, 0x11, 0x22, 0x33}, 0).status, 0x08);
        // Writes roll over within a 16-byte page.
        EXPECT_EQ(Transfer(rig, 0x50, {0x5E, 0xA0, 0xA1, 0xA2}, 0).status, 0x08);
        EXPECT_EQ(Transfer(rig, 0x50, {0x40}, 3).data, (std::vector<uint8_t>{0x11, 0x22, 0x33}));
        EXPECT_EQ(Transfer(rig, 0x50, {0x50}, 1).data, (std::vector<uint8_t>{0xA2}));
        EXPECT_EQ(Transfer(rig, 0x50, {0x90}, 1).data, (std::vector<uint8_t>{0xFF}));  // blank
    }
    HelvacRig rig(state);
    EXPECT_EQ(Transfer(rig, 0x50, {0x40}, 3).data, (std::vector<uint8_t>{0x11, 0x22, 0x33}));
}

// A transfer takes the EC 10 ms on the default board: a host that polls without waiting sees
// it busy for all its polls.
TEST(SimEcI2c, TransfersTakeBoardTime) {
    HelvacRig rig;
    ASSERT_TRUE(rig.Write(0x0161, 0x50 << 1));
    ASSERT_TRUE(rig.Write(0x0164, 0));
    ASSERT_TRUE(rig.Write(0x0165, 0));
    ASSERT_TRUE(rig.Write(0x0160, 1));
    for (int poll = 0; poll < 40; ++poll) {
        EXPECT_EQ(rig.Read(0x0160), 1);
    }
    EXPECT_EQ(rig.Read(0x0162), 0x01);
    rig.clock.Advance(9);
    EXPECT_EQ(rig.Read(0x0160), 1);
    rig.clock.Advance(1);
    EXPECT_EQ(rig.Read(0x0160), 0);
    EXPECT_EQ(rig.Read(0x0162), 0x08);
}

TEST(SimEcI2c, StalledAndHungBuses) {
    HelvacRig rig;
    rig.board->Ec().faults.i2cNeverCompletes = true;
    const I2cResult stalled = Transfer(rig, 0x50, {0x00}, 1);
    EXPECT_EQ(stalled.polls, 40);
    EXPECT_EQ(stalled.status, 0x01);  // still busy

    rig.board->Ec().faults.i2cNeverCompletes = false;
    rig.board->I2c().hung = true;
    EXPECT_EQ(Transfer(rig, 0x50, {0x00}, 1).status, 0x02);
}

TEST(SimEcMailbox, HostBytesWrittenOverAnUntakenByteAreCounted) {
    HelvacRig rig;
    sim::EcMailbox& mailbox = rig.board->Mailbox();
    rig.ports.OutByte(0x6C, 0x88);
    rig.ports.OutByte(0x68, 0x00);  // without waiting for IBF
    EXPECT_EQ(mailbox.Overruns(), 1u);
    EXPECT_EQ(rig.ports.InByte(0x6C) & 0x02, 0x02);
    mailbox.faults.absent = true;
    EXPECT_EQ(rig.ports.InByte(0x6C), 0xFF);
    EXPECT_EQ(rig.ports.InByte(0x68), 0xFF);
}

// With writes refused the EC never takes a write's data byte, so every register write fails
// after the driver's polls, while reads go on working.
TEST(SimEcMailbox, RefusedWritesFailAndReadsStillWork) {
    HelvacRig rig;
    rig.board->Ec().Preset(0x0012, 0x34);
    rig.board->Mailbox().faults.writesRefused = true;
    EXPECT_FALSE(rig.Write(0x0012, 0x56));
    EXPECT_EQ(rig.Read(0x0012), 0x34);
    EXPECT_EQ(rig.board->Ec().Peek(0x0012), 0x34);
    rig.board->Mailbox().faults.writesRefused = false;
    EXPECT_TRUE(rig.Write(0x0012, 0x56));
    EXPECT_EQ(rig.Read(0x0012), 0x56);
}

TEST(SimBoard, DefaultBoardStringsAndDisplay) {
    testing_support::VirtualClock clock;
    std::string error;
    auto board = sim::Board::Load(testing_support::DefaultBoardPath(), "", clock, &error);
    ASSERT_TRUE(board) << error;
    EXPECT_EQ(board->BaseBoard().manufacturer, "Simulated Boards");
    EXPECT_EQ(board->BaseBoard().product, "SIM-EC-1");
    EXPECT_EQ(board->BaseBoard().serialNumber, "SIM-000001");
    EXPECT_EQ(board->BaseBoard().version, "1.00");
    ASSERT_NE(board->display(), nullptr);
    EXPECT_EQ(board->display()->levels.size(), 101u);
    EXPECT_EQ(board->display()->levels.back(), 100);
    EXPECT_EQ(board->display()->AcLevel(), 80);
    EXPECT_EQ(board->display()->DcLevel(), 80);
}

// A panel whose AC and DC levels differ: a query reports the description's policy and both
// levels; a set changes the levels its policy names, each snapped down to a supported level.
TEST(SimBoard, DisplayWithItsOwnLevelForEachPowerSource) {
    ScratchDir dir("display");
    const std::string path = dir.File("board.json");
    std::ofstream(path) << R"({"display": {"levels": [0, 10, 40, 70, 100], "level": 70,
                                           "dcLevel": 40, "policy": 2}})";
    testing_support::VirtualClock clock;
    std::string error;
    auto board = sim::Board::Load(path, "", clock, &error);
    ASSERT_TRUE(board) << error;
    sim::Display& panel = *board->display();
    EXPECT_EQ(panel.Policy(), sim::Display::kPolicyDc);
    EXPECT_EQ(panel.AcLevel(), 70);
    EXPECT_EQ(panel.DcLevel(), 40);

    struct Case {
        uint8_t policy, ac, dc;
        bool accepted;
        uint8_t acAfter, dcAfter;
    };
    const Case cases[] = {
        {sim::Display::kPolicyAc, 55, 0, true, 40, 40},
        {sim::Display::kPolicyDc, 0, 100, true, 40, 100},
        {sim::Display::kPolicyBoth, 10, 99, true, 10, 70},
        {sim::Display::kPolicyBoth, 5, 101, false, 10, 70},  // above the highest level
        {0, 100, 100, false, 10, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.policy) << " " << int(c.ac) << " " << int(c.dc));
        EXPECT_EQ(panel.Set(c.policy, c.ac, c.dc), c.accepted);
        EXPECT_EQ(panel.AcLevel(), c.acAfter);
        EXPECT_EQ(panel.DcLevel(), c.dcAfter);
    }
}

TEST(SimBoard, MalformedFilesGiveAClearError) {
    ScratchDir dir("malformed");
    struct Case {
        const char* text;
        const char* mentions;
    };
    const Case cases[] = {
        {"{ \"ec\": ", "not valid JSON"},
        {"[1, 2]", "expected an object"},
        {"{\"ec\": {\"gpio\": {\"wiring\": [\"up\"]}}}", "ec.gpio.wiring[0]"},
        {"{\"ec\": {\"gpio\": {\"wiring\": [{\"loop\": 9}]}}}", "ec.gpio.wiring[0].loop"},
        {"{\"ec\": {\"values\": {\"cpuTemperature\": 300}}}", "ec.values.cpuTemperature"},
        {"{\"ec\": {\"registers\": {\"0x8000\": 1}}}", "ec.registers.0x8000"},
        {"{\"ec\": {\"i2c\": {\"devices\": [{\"type\": \"dac\", \"address\": 8}]}}}",
         "unknown device"},
        {"{\"ec\": {\"i2c\": {\"devices\": [{\"type\": \"eeprom\", \"address\": \"0x80\"}]}}}",
         "ec.i2c.devices[0].address"},
        {"{\"ec\": {\"storage\": {\"standard\": \"0g\"}}}", "ec.storage.standard"},
        {"{\"display\": {\"levels\": [5, 3]}}", "display.levels"},
        {"{\"display\": {\"levels\": [5], \"policy\": 0}}", "display.policy"},
        {"{\"display\": {\"levels\": [10, 20, 30], \"level\": 25}}", "display.level"},
        {"{\"display\": {\"levels\": {\"min\": 0, \"max\": 100}, \"dcLevel\": 101}}",
         "display.dcLevel"},
        {"{\"baseBoard\": {\"product\": 7}}", "baseBoard.product"},
    };
    testing_support::VirtualClock clock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string path = dir.File("board.json");
        std::ofstream(path) << c.text;
        std::string error;
        EXPECT_EQ(sim::Board::Load(path, "", clock, &error), nullptr);
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
    std::string error;
    EXPECT_EQ(sim::Board::Load(dir.File("missing.json"), "", clock, &error), nullptr);
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

// A state file the board cannot read stops the board from loading, and the board that did not
// load writes nothing: the file is left exactly as it was, whatever the reason.
TEST(SimBoard, AStateFileThatDoesNotLoadIsLeftAsItWas) {
    ScratchDir dir("unloadable-state");
    struct Case {
        const char* text;
        const char* mentions;
    };
    const Case cases[] = {
        {"{\"bootCounter\": -1}", "bootCounter"},
        {"not JSON at all", "not valid JSON"},
        {"{\"runningTimeSeconds\": 18446744073709551615}", "runningTimeSeconds"},
        {"{\"standardArea\": \"zz\", \"bootCounter\": 7}", "standardArea"},
    };
    testing_support::VirtualClock clock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string state = dir.File("board.state");
        std::ofstream(state) << c.text;
        std::string error;
        EXPECT_EQ(sim::Board::Load(testing_support::DefaultBoardPath(), state, clock, &error),
                  nullptr);
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        EXPECT_NE(error.find(state), std::string::npos) << error;
        std::ifstream in(state);
        const std::string kept((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        EXPECT_EQ(kept, c.text);
    }
}

}  // namespace
