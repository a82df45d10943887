// Installing a board with the installer actions' programs, step by step as the installer
// package runs them, and then using it: the drivers copied, Drubek's service installed from
// HELVAC.cfg, Quendal's imports from the profile folder (board found by the firmware ROM's
// marker) and the folder removed; the eapi tool then reads the board.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/test_system.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TestSystem;

#if defined(DRUBEK_PATH) && defined(QUENDAL_PATH) && defined(EAPI_TOOL_PATH)
constexpr const char* kDrubek = DRUBEK_PATH;
constexpr const char* kQuendal = QUENDAL_PATH;
constexpr const char* kEapi = EAPI_TOOL_PATH;
#else
constexpr const char* kDrubek = nullptr;
constexpr const char* kQuendal = nullptr;
constexpr const char* kEapi = nullptr;
#endif

class SetupEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        if (kDrubek == nullptr || TestSystem::HelvacModule().empty()) {
            GTEST_SKIP() << "the installer actions' programs are not built in this configuration";
        }
    }

    // The simulated board as the machine's hardware: the root's hardware setting names its
    // description, whose firmware ROM carries the board marker.
    void ChooseDefaultBoard() {
        ASSERT_TRUE(system_.UseSimulatedBoard(TestSystem::DefaultBoard()));
    }

    RunResult Run(const char* program, std::vector<std::string> args) {
        RunResult run = RunProgram(program, std::move(args), system_.Root());
        EXPECT_TRUE(run.started);
        return run;
    }

    TestSystem system_;
};

TEST_F(SetupEndToEnd, InstallsTheDefaultBoardWithTheActionsThenUsesIt) {
    ChooseDefaultBoard();
    const fs::path root = system_.Root();
    fs::create_directories(root / "Windows/System32/Drivers");
    fs::copy_file(TestSystem::HelvacModule(), root / "Windows/System32/Drivers/helvac.sys");
    const fs::path folder = root / "Profiles";
    fs::create_directories(folder);
    const fs::path shipped = fs::path(TestSystem::DefaultBoard()).parent_path();
    fs::copy_file(shipped / "EAPI_SIM1.pro", folder / "EAPI_SIM1.pro");
    fs::copy_file(shipped / "SIM1.pro", folder / "SIM1.pro");

    const std::string config = (fs::path(kDrubek).parent_path() / "HELVAC.cfg").string();
    const RunResult drubek = Run(kDrubek, {"install", config});
    EXPECT_EQ(drubek.exitCode, 0) << drubek.err;
    EXPECT_EQ(drubek.out,
              "The driver does not exist. Installing driver.\nThis can take up to 30 seconds on "
              "some machines...\nDriver successfully installed.\nDone\nThe driver has been "
              "successfully started.\n");

    for (const char* import : {"import-eapi", "import-tolmar"}) {
        const RunResult quendal = Run(kQuendal, {import, folder.string()});
        EXPECT_EQ(quendal.exitCode, 0) << import << ": " << quendal.err;
    }
    const RunResult removed = Run(kQuendal, {"delete", folder.string()});
    EXPECT_EQ(removed.exitCode, 0) << removed.err;
    EXPECT_FALSE(fs::exists(folder));
    const std::string store = system_.ReadFile("registry.reg");
    EXPECT_NE(
        store.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEP\\EAPI_PROFILE]\n\"WDT\"=dword:00000003"),
        std::string::npos)
        << store;

    const RunResult info = Run(kEapi, {"info"});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("Simulated Boards"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Boot counter         16"), std::string::npos) << info.out;

    // Installing again finds the service running; uninstalling stops and deletes it.
    EXPECT_EQ(Run(kDrubek, {"install", config}).out,
              "err = 420\nStartService\nThe driver is already running.\n");
    const RunResult uninstall = Run(kDrubek, {"uninstall", config});
    EXPECT_EQ(uninstall.exitCode, 0) << uninstall.err;
    EXPECT_EQ(system_.ReadFile("registry.reg").find("Services\\HELVAC]"), std::string::npos);
}

TEST_F(SetupEndToEnd, ProgramsSayWhyTheyDidNotDoTheirWork) {
    const fs::path folder = fs::path(system_.Root()) / "Profiles";
    fs::create_directories(folder);
    // No firmware image in the root: the real machine's memory, which is no board of ours.
    const RunResult noBoard = Run(kQuendal, {"import-eapi", folder.string()});
    EXPECT_EQ(noBoard.exitCode, 1);
    EXPECT_NE(noBoard.err.find("firmware"), std::string::npos) << noBoard.err;
    EXPECT_TRUE(fs::is_empty(folder));

    const std::string bad = system_.WriteFile(
        "bad.cfg",
        "NAME_OF_DRIVER_FILE:helvac.sys\nNAME_OF_SERVICE:HELVAC\nNAME_TO_DESPLAY:HELVAC\n"
        "DESIRED_ACCESS:SERVICE_ALL_ACCESS\nSERVICE_TYPE:SERVICE_KERNEL_DRIVER\n"
        "START_TYPE:SERVICE_ONDEMAND\nERROR_CONTROL:SERVICE_ERROR_NORMAL\n");
    const RunResult unusable = Run(kDrubek, {"install", bad});
    EXPECT_EQ(unusable.exitCode, 2);
    EXPECT_NE(unusable.err.find("START_TYPE"), std::string::npos) << unusable.err;
    EXPECT_EQ(Run(kDrubek, {"remove", bad}).exitCode, 2);
}

}  // namespace
