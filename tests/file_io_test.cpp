// Files in a root are never written through a symbolic link: a link planted where one of the
// root's files should be (the registry store, a board's state or memory, a lock, a temporary
// file) is refused with an error that names the path, and the file it points at is left alone.
#include "platform/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/linux/registry_store.h"
#include "sim/board.h"
#include "tests/support/fakes.h"
#include "tests/support/helvac_rig.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDir;

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file outside the root that a planted link points at.
class PlantedLinks : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(dir_.File("outside"));
        fs::create_directories(dir_.File("root"));
        std::ofstream(outside_) << kOutside;
    }
    void Plant(const std::string& at) { fs::create_symlink(outside_, at); }
    void ExpectOutsideUntouched() { EXPECT_EQ(Contents(outside_), kOutside); }

    static constexpr const char* kOutside = "{}\n";  // someone else's file (reads as a state)
    ScratchDir dir_{"planted-links"};
    std::string outside_ = dir_.File("outside/victim");
};

TEST_F(PlantedLinks, AtomicReplacementRefusesALinkAndLeavesItsTargetAlone) {
    const std::string path = dir_.File("root/file");
    Plant(path);
    EXPECT_FALSE(fileio::ReplaceAtomically(path, "new contents"));
    EXPECT_EQ(errno, ELOOP);
    EXPECT_TRUE(fs::is_symlink(path));
    ExpectOutsideUntouched();
    EXPECT_NE(fileio::Describe("replace", path, ELOOP).find(path), std::string::npos);
}

// A temporary file of an earlier naming (the process id only) planted in advance: the new
// file is made under a name of its own, exclusively.
TEST_F(PlantedLinks, APlantedTemporaryNameIsNeverWrittenThrough) {
    const std::string path = dir_.File("root/file");
    Plant(path + ".tmp." + std::to_string(::getpid()));
    ASSERT_TRUE(fileio::ReplaceAtomically(path, "new contents"));
    EXPECT_EQ(Contents(path), "new contents");
    ExpectOutsideUntouched();
}

TEST_F(PlantedLinks, AnOpenForWritingRefusesALink) {
    const std::string path = dir_.File("root/service.lock");
    Plant(path);
    EXPECT_FALSE(fileio::Open(path, O_RDWR | O_CREAT).Valid());
    EXPECT_EQ(errno, ELOOP);
    ExpectOutsideUntouched();
}

TEST_F(PlantedLinks, TheRegistryStoreIsNotWrittenThroughALink) {
    const std::string path = dir_.File("root/registry.reg");
    Plant(path);
    platform::linux_backend::RegistryStore store(path);
    EXPECT_NE(store.Update([](platform::linux_backend::RegistryImage&) { return 0u; }), 0u);
    ExpectOutsideUntouched();
}

// The board's state file and its memory: a save reports the link with the path, a load of the
// memory refuses it.
TEST_F(PlantedLinks, ABoardSavesNothingThroughALink) {
    const std::string state = dir_.File("root/state/board.state");
    fs::create_directories(fs::path(state).parent_path());
    Plant(state);
    testing_support::VirtualClock clock;
    std::string error;
    std::unique_ptr<sim::Board> board =
        sim::Board::Load(testing_support::DefaultBoardPath(), state, clock, &error);
    ASSERT_NE(board, nullptr) << error;  // reading through the link writes nothing
    std::string why;
    EXPECT_FALSE(board->StateWritable(&why));
    EXPECT_NE(why.find(state), std::string::npos) << why;
    EXPECT_NE(why.find("symbolic link"), std::string::npos) << why;
    board.reset();  // the power-off save is refused too
    ExpectOutsideUntouched();

    const std::string memory = dir_.File("root/state/board.board");
    Plant(memory);
    EXPECT_EQ(sim::Board::Load(testing_support::DefaultBoardPath(), "", clock, &error, memory),
              nullptr);
    EXPECT_NE(error.find(memory), std::string::npos) << error;
    EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
    ExpectOutsideUntouched();
}

}  // namespace
