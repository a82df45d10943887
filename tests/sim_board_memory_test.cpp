// One simulated board for every process that uses it: chips in a shared memory file, timers
// that run on without the process that set them, and a state file that keeps every commit.
// Each rig below is what one process has: its own driver and clock on the board's memory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sim/board.h"
#include "tests/support/helvac_rig.h"

namespace {

using testing_support::BootCounter;
using testing_support::DefaultBoardPath;
using testing_support::HelvacRig;
using testing_support::ScratchDir;
using testing_support::StorageCommand;

void WriteBytes(HelvacRig& rig, uint16_t first, uint16_t count, uint8_t value) {
    for (uint16_t i = 0; i < count; ++i) {
        ASSERT_TRUE(rig.Write(static_cast<uint16_t>(first + i), value));
    }
}

class SharedBoard : public ::testing::Test {
  protected:
    std::unique_ptr<HelvacRig> Process() {
        return std::make_unique<HelvacRig>(state_, DefaultBoardPath(), memory_);
    }

    ScratchDir dir_{"shared-board"};
    std::string state_ = dir_.File("state/board.state");
    std::string memory_ = dir_.File("state/board.board");
};

// On the default board pin 2 drives pin 6 (an input) through its wiring.
TEST_F(SharedBoard, AnOutputSetByOneProcessReadsBackInAnother) {
    auto a = Process();
    auto b = Process();
    ASSERT_TRUE(a->Write(0x0151, 0x04));
    EXPECT_EQ(b->Read(0x0151) & 0x40, 0x40);
    ASSERT_TRUE(b->Write(0x0151, 0x00));
    EXPECT_EQ(a->Read(0x0151) & 0x40, 0x00);
    a.reset();  // the process ends; the board keeps its latch
    EXPECT_EQ(Process()->Read(0x0151) & 0x40, 0x00);
    ASSERT_TRUE(b->Write(0x0151, 0x04));
    EXPECT_EQ(Process()->Read(0x0151) & 0x40, 0x40);
}

TEST_F(SharedBoard, AWatchdogLeftRunningResetsTheBoardAfterItsProcessEnded) {
    auto starter = Process();
    const uint32_t boots = BootCounter(*starter);
    ASSERT_TRUE(starter->Write(0x0041, 1));
    ASSERT_TRUE(starter->Write(0x0040, 1));
    starter.reset();

    auto later = Process();
    later->clock.Advance(999);
    EXPECT_EQ(later->Read(0x0040), 1);
    EXPECT_EQ(BootCounter(*later), boots);
    later->clock.Advance(1);
    EXPECT_EQ(BootCounter(*later), boots + 1);
    EXPECT_EQ(later->Read(0x0040), 0);
    std::ifstream saved(state_);
    EXPECT_EQ(nlohmann::json::parse(saved)["bootCounter"], boots + 1);
}

// Two processes commit different halves of the standard area, then the board is powered up
// afresh from its state file: both halves are there.
TEST_F(SharedBoard, CommitsOfTwoProcessesAreBothKept) {
    auto a = Process();
    auto b = Process();
    StorageCommand(*a, 0x0178, 0x01);
    WriteBytes(*a, 0x0500, 64, 0xA1);
    StorageCommand(*a, 0x0178, 0x02);
    b->clock.Advance(a->clock.now);
    WriteBytes(*b, 0x0540, 64, 0xB2);
    StorageCommand(*b, 0x0178, 0x02);
    EXPECT_EQ(b->Read(0x0178), 0);  // done: the access after its time is up finishes it

    HelvacRig fresh(state_, DefaultBoardPath(), dir_.File("state/powered-up-again.board"));
    StorageCommand(fresh, 0x0178, 0x01);
    EXPECT_EQ(fresh.Read(0x0500), 0xA1);
    EXPECT_EQ(fresh.Read(0x053F), 0xA1);
    EXPECT_EQ(fresh.Read(0x0540), 0xB2);
    EXPECT_EQ(fresh.Read(0x057F), 0xB2);
}

// Two boards of their own on one state file (a board powered up afresh while another ran):
// each save writes only what changed, so neither undoes the other's commit.
TEST(SimBoardState, ASaveWritesOnlyWhatChanged) {
    ScratchDir dir("save-parts");
    const std::string state = dir.File("board.state");
    HelvacRig a(state);
    HelvacRig b(state);
    StorageCommand(a, 0x0178, 0x01);
    StorageCommand(b, 0x0178, 0x01);
    WriteBytes(a, 0x0500, 4, 0x11);
    StorageCommand(a, 0x0178, 0x02);
    WriteBytes(b, 0x0400, 4, 0x22);
    StorageCommand(b, 0x0278, 0x08);
    EXPECT_EQ(a.Read(0x0178), 0);  // each finished by the access after its time is up
    EXPECT_EQ(b.Read(0x0278), 0);

    HelvacRig fresh(state);
    StorageCommand(fresh, 0x0178, 0x01);
    EXPECT_EQ(fresh.Read(0x0503), 0x11);
    EXPECT_EQ(fresh.Read(0x0403), 0x22);
}

// The state folder is a file here, which no one can write into (root included). The EC does
// not take a commit it cannot keep, so the host's write fails; a save that fails otherwise
// is told with the file and the reason.
TEST(SimBoardState, AStateThatCannotBeSavedIsReported) {
    ScratchDir dir("unsaved");
    std::ofstream(dir.File("folder")) << "a file, not a folder";
    const std::string state = dir.File("folder/board.state");
    std::vector<std::string> reports;  // outlives the rig: its power-off reports too
    HelvacRig rig(state);
    rig.board->onStateError = [&](const std::string& why) { reports.push_back(why); };

    std::string why;
    EXPECT_FALSE(rig.board->StateWritable(&why));
    EXPECT_NE(why.find(state), std::string::npos) << why;
    EXPECT_NE(why.find("Not a directory"), std::string::npos) << why;

    StorageCommand(rig, 0x0178, 0x01);
    ASSERT_TRUE(rig.Write(0x0500, 0x5A));
    EXPECT_FALSE(rig.Write(0x0178, 0x02));
    EXPECT_EQ(rig.Read(0x0500), 0x5A);  // the EC goes on working
    EXPECT_TRUE(reports.empty());

    // A watchdog reset raises the boot counter, whose save fails.
    ASSERT_TRUE(rig.Write(0x0041, 0));
    ASSERT_TRUE(rig.Write(0x0040, 1));
    rig.Read(0x0040);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find(state), std::string::npos) << reports[0];
    EXPECT_EQ(rig.board->StateError(), reports[0]);
}

TEST(SimBoardState, TemporaryFilesOfEndedProcessesAreRemovedAtLoad) {
    ScratchDir dir("stale");
    const std::string state = dir.File("board.state");
    const std::string stale = state + ".tmp.2147483000";  // no such process
    const std::string running = state + ".tmp." + std::to_string(::getppid());
    std::ofstream(stale) << "{";
    std::ofstream(running) << "{";
    HelvacRig rig(state);
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(running));  // its process may still rename it
}

}  // namespace
