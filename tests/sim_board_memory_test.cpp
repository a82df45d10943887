// One simulated board for every process that uses it: chips in a shared memory file, timers
// that run on without the process that set them, and a state file that keeps every commit;
// a memory found damaged or cut short is powered up afresh, never trusted or saved.
// Each rig below is what one process has: its own driver and clock on the board's memory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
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

// --- a damaged or cut-short board memory --------------------------------------------------

// The board's memory file as it stands, to be damaged by hand as a stray write or a disk
// fault would.
class MemoryFile {
  public:
    explicit MemoryFile(const std::string& path) : path_(path) {
        std::ifstream in(path_, std::ios::binary);
        in.read(reinterpret_cast<char*>(image_.get()), sizeof(sim::BoardMemoryLayout));
        complete_ = in.gcount() == static_cast<std::streamsize>(sizeof(sim::BoardMemoryLayout));
    }
    sim::BoardMemoryLayout& Layout() { return *image_; }
    bool Complete() const { return complete_; }
    void Save() {
        std::fstream out(path_, std::ios::binary | std::ios::in | std::ios::out);
        out.write(reinterpret_cast<const char*>(image_.get()), sizeof(sim::BoardMemoryLayout));
    }

  private:
    std::string path_;
    std::unique_ptr<sim::BoardMemoryLayout> image_ = std::make_unique<sim::BoardMemoryLayout>();
    bool complete_ = false;
};

uint64_t StateField(const std::string& state, const char* key) {
    std::ifstream in(state);
    return nlohmann::json::parse(in)[key].get<uint64_t>();
}

class DamagedBoardMemory : public SharedBoard {
  protected:
    // A board that ran: a byte committed, the boot counter raised, a watchdog armed; its
    // process has ended, the board runs on.
    void SetUp() override {
        auto first = Process();
        StorageCommand(*first, 0x0178, 0x01);
        ASSERT_TRUE(first->Write(0x0500, 0x5A));
        StorageCommand(*first, 0x0178, 0x02);
        first->board->Ec().BoardReset();
        boots_ = BootCounter(*first);
        ASSERT_TRUE(first->Write(0x0041, 30));
        ASSERT_TRUE(first->Write(0x0040, 1));
        runningTime_ = StateField(state_, "runningTimeSeconds");
    }

    // The board as the next process finds it: powered up afresh from its state file.
    void ExpectPoweredUpAfresh(HelvacRig& rig) {
        EXPECT_FALSE(rig.board->MemoryDamage().empty());
        EXPECT_EQ(rig.Read(0x0040), 0);  // the watchdog is stopped, as at power-up
        EXPECT_EQ(BootCounter(rig), boots_);
        StorageCommand(rig, 0x0178, 0x01);
        EXPECT_EQ(rig.Read(0x0500), 0x5A);
    }

    uint32_t boots_ = 0;
    uint64_t runningTime_ = 0;  // as last saved
};

// Each case damages one field of a chip's state and leaves the header as it was.
struct Damage {
    const char* name;
    void (*apply)(sim::BoardMemoryLayout&);
};

const Damage kDamages[] = {
    {"mailbox flag", [](sim::BoardMemoryLayout& m) { m.mailbox.outputFull = 203; }},
    {"mailbox phase",
     [](sim::BoardMemoryLayout& m) { m.mailbox.phase = sim::EcMailboxState::Phase{9}; }},
    {"mailbox delay", [](sim::BoardMemoryLayout& m) { m.mailbox.inputBusyLeft = 0xFFFFFFF0; }},
    {"watchdog flag", [](sim::BoardMemoryLayout& m) { m.ec.watchdogRunning = 2; }},
    {"storage queue", [](sim::BoardMemoryLayout& m) { m.ec.storageQueue[0] = 77; }},
    {"storage queue gap",
     [](sim::BoardMemoryLayout& m) {
         m.ec.storageQueue = {0, 1, 0};
     }},
    {"dirty mark", [](sim::BoardMemoryLayout& m) { m.ec.standardDirty[5] = 0xC3; }},
    {"boot counter", [](sim::BoardMemoryLayout& m) { m.ec.nv.bootCounter = 3974325091u; }},
    {"storage area", [](sim::BoardMemoryLayout& m) { m.ec.nv.standardArea[0] ^= 0xFF; }},
    {"running time", [](sim::BoardMemoryLayout& m) { m.ec.nv.runningTimeSeconds = ~uint64_t{0}; }},
    {"power-on time", [](sim::BoardMemoryLayout& m) { m.ec.powerOnMs = m.lastNowMs + 5000; }},
    {"i2c pointer", [](sim::BoardMemoryLayout& m) { m.i2cDevices[0].pointer = 4000; }},
    {"i2c size", [](sim::BoardMemoryLayout& m) { m.i2cDevices[0].size = 0; }},
    {"display policy", [](sim::BoardMemoryLayout& m) { m.display.policy = 0; }},
    {"super-i/o flag", [](sim::BoardMemoryLayout& m) { m.superIo.it87.sio.configMode = 7; }},
    {"super-i/o key", [](sim::BoardMemoryLayout& m) { m.superIo.w83627.sio.keyMatched = 9; }},
    {"pin wiring",
     [](sim::BoardMemoryLayout& m) {
         m.superIo.f81865.pins.wiring[3].kind = sim::GpioWire::Kind{40};
     }},
    {"watchdog unit", [](sim::BoardMemoryLayout& m) { m.superIo.sch3114.watchdog.unitMs = 0; }},
    {"request lock name",
     [](sim::BoardMemoryLayout& m) {
         std::memset(m.requestLocks[0].service, 'x', sizeof m.requestLocks[0].service);
     }},
};

TEST_F(DamagedBoardMemory, GarbageInAChipStateIsNotTrusted) {
    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.name);
        {
            MemoryFile file(memory_);
            ASSERT_TRUE(file.Complete());
            damage.apply(file.Layout());
            file.Save();
        }
        auto next = Process();
        ExpectPoweredUpAfresh(*next);
        next.reset();
        EXPECT_EQ(StateField(state_, "bootCounter"), boots_);
        EXPECT_LT(StateField(state_, "runningTimeSeconds"), runningTime_ + 3600);
        // Damaged again for the next case from a board that runs once more.
        auto again = Process();
        EXPECT_TRUE(again->board->MemoryDamage().empty()) << again->board->MemoryDamage();
        ASSERT_TRUE(again->Write(0x0041, 30));
        ASSERT_TRUE(again->Write(0x0040, 1));
    }
}

// The bytes between a structure's fields hold whatever the copy that wrote it left there (one
// compiler's copy leaves them zero, another's not): they are no part of the board's state.
TEST_F(DamagedBoardMemory, BytesBetweenFieldsAreNoPartOfTheState) {
    constexpr size_t kGap = offsetof(sim::PlainDioPort, inputs) + 1;
    static_assert(offsetof(sim::PlainDioPort, directionPort) > kGap);
    {
        MemoryFile file(memory_);
        ASSERT_TRUE(file.Complete());
        for (sim::PlainDioPort& dio : file.Layout().superIo.ports.ports.dio) {
            reinterpret_cast<uint8_t*>(&dio)[kGap] = 0xA5;
        }
        file.Save();
    }
    auto next = Process();
    EXPECT_TRUE(next->board->MemoryDamage().empty()) << next->board->MemoryDamage();
    EXPECT_EQ(next->Read(0x0040), 1);  // the watchdog left running runs on
}

// A process whose board's memory goes bad under it saves none of it: the state file keeps
// what was committed, and the refusal is told.
TEST_F(DamagedBoardMemory, DamagedValuesAreNeverSaved) {
    auto running = Process();
    std::vector<std::string> reports;
    running->board->onStateError = [&](const std::string& why) { reports.push_back(why); };
    {
        MemoryFile file(memory_);
        file.Layout().ec.nv.bootCounter = 3974325091u;
        file.Layout().ec.nv.runningTimeSeconds = ~uint64_t{0} / 2 + 7;
        file.Save();
    }
    running->board->Ec().BoardReset();  // a save of the boot counter
    StorageCommand(*running, 0x0178, 0x01);
    ASSERT_TRUE(running->Write(0x0500, 0x11));
    running->Write(0x0178, 0x02);
    running->clock.SleepMs(200);
    running->board->PowerOff();
    EXPECT_EQ(StateField(state_, "bootCounter"), boots_);
    EXPECT_LT(StateField(state_, "runningTimeSeconds"), runningTime_ + 3600);
    ASSERT_FALSE(reports.empty());
    EXPECT_NE(reports[0].find("damaged"), std::string::npos) << reports[0];
}

// A memory file cut short, between processes or under a running one: the board is powered
// up afresh from its state file and the damage told, never a crash.
TEST_F(DamagedBoardMemory, AShortFileIsPoweredUpAfresh) {
    for (const uintmax_t size :
         {uintmax_t{1}, uintmax_t{100}, sizeof(sim::BoardMemoryLayout) - 1}) {
        SCOPED_TRACE(size);
        std::filesystem::resize_file(memory_, size);
        auto next = Process();
        ExpectPoweredUpAfresh(*next);
        EXPECT_NE(next->board->MemoryDamage().find("size"), std::string::npos)
            << next->board->MemoryDamage();
        ASSERT_TRUE(next->Write(0x0041, 30));
        ASSERT_TRUE(next->Write(0x0040, 1));
    }
}

TEST_F(DamagedBoardMemory, AFileCutShortUnderARunningProcessDoesNotKillIt) {
    auto running = Process();
    std::vector<std::string> reports;
    running->board->onMemoryDamage = [&](const std::string& why) { reports.push_back(why); };
    EXPECT_EQ(running->Read(0x0040), 1);
    for (const uintmax_t size : {uintmax_t{0}, uintmax_t{4096}}) {
        SCOPED_TRACE(size);
        reports.clear();
        std::filesystem::resize_file(memory_, size);
        running->clock.Advance(1);            // the size is checked once per millisecond
        EXPECT_EQ(running->Read(0x0040), 0);  // powered up afresh: the watchdog stopped
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find(memory_), std::string::npos) << reports[0];
        EXPECT_EQ(std::filesystem::file_size(memory_), sizeof(sim::BoardMemoryLayout));
        EXPECT_EQ(BootCounter(*running), boots_);
        StorageCommand(*running, 0x0178, 0x01);
        EXPECT_EQ(running->Read(0x0500), 0x5A);
        // Another process shares the board it was powered up into.
        auto other = Process();
        EXPECT_TRUE(other->board->MemoryDamage().empty());
        ASSERT_TRUE(other->Write(0x0041, 30));
        ASSERT_TRUE(other->Write(0x0040, 1));
        EXPECT_EQ(running->Read(0x0040), 1);
    }
}

}  // namespace
