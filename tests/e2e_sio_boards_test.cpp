// The simulated Super-I/O boards through the exported functions, installed as a user installs
// them (eapi-sim-install BOARD.json BOARD.pro into a root of the test's own): the TOLMAR
// service's sarnok.sys binds the board's chip, and the library reaches it through the profile's
// routes. The board runs on the test's virtual clock, started at the wall-clock time the
// installer left the board at.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "include/EApi.h"
#include "lib/velmarstate.h"
#include "platform/linux/system.h"
#include "sim/board.h"
#include "tests/support/program_run.h"
#include "tests/support/test_system.h"

namespace {

using platform::linux_backend::SharedBoard;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TestSystem;

#ifdef SARNOK_MODULE_PATH
constexpr bool kSarnokBuilt = true;
#else
constexpr bool kSarnokBuilt = false;
#endif

std::string ShippedBoard(const std::string& name, const char* extension) {
    return std::string(testing_support::kSourceDir) + "/sim/boards/" + name + extension;
}

// A test on one shipped board: installed, and the library initialised on it.
class SioBoardTest : public ::testing::Test {
  protected:
    void Install(const std::string& name) {
        if (testing_support::kSimInstallPath == nullptr || !kSarnokBuilt ||
            TestSystem::HelvacModule().empty()) {
            GTEST_SKIP() << "the installer or the drivers are not built in this configuration";
        }
        VelmarResetState();
        description_ = ShippedBoard(name, ".json");
        const RunResult install =
            RunProgram(testing_support::kSimInstallPath, {description_, ShippedBoard(name, ".pro")},
                       system.Root());
        ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
        // The installer's services ran the board on the wall clock; it goes on from there.
        system.clock.now = testing_support::WallClockMs();
        ASSERT_EQ(EApiLibInitialize(), EAPI_STATUS_SUCCESS);
        initialised_ = true;
    }
    void TearDown() override {
        if (initialised_) {
            EApiLibUnInitialize();
        }
        VelmarResetState();
    }

    // Looks at the board under its locks, brought up to the board's time first (as the next
    // port access of any program would).
    void OnBoard(const std::function<void(sim::Board&)>& use) {
        std::string error;
        std::shared_ptr<SharedBoard> board = system.Backend().system.Board(description_, &error);
        ASSERT_NE(board, nullptr) << error;
        std::lock_guard<std::mutex> guard(board->mutex);
        const auto hold = board->board->Hold();
        board->board->BringUpToTime();
        use(*board->board);
    }
    uint32_t BootCounter() {
        uint32_t boots = 0;
        OnBoard([&](sim::Board& board) { boots = board.Ec().BootCounter(); });
        return boots;
    }

    TestSystem system;
    std::string description_;
    bool initialised_ = false;
};

class SioBoard : public SioBoardTest, public ::testing::WithParamInterface<const char*> {};

// Started, triggered in time and stopped, the chip's watchdog leaves the board alone; left
// alone it resets the board once its count has run out.
TEST_P(SioBoard, WatchdogStartsTriggersStopsAndLeftAloneResetsTheBoard) {
    Install(GetParam());
    uint32_t maxReset = 0;
    ASSERT_EQ(EApiWDogGetCap(nullptr, nullptr, &maxReset), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(maxReset, 255000u);
    const uint32_t boots = BootCounter();

    ASSERT_EQ(EApiWDogStart(0, 0, 10000), EAPI_STATUS_SUCCESS);
    for (int i = 0; i < 3; ++i) {
        system.clock.Advance(9000);
        ASSERT_EQ(EApiWDogTrigger(), EAPI_STATUS_SUCCESS);
    }
    system.clock.Advance(9000);
    EXPECT_EQ(BootCounter(), boots) << "reset although triggered in time";
    ASSERT_EQ(EApiWDogStop(), EAPI_STATUS_SUCCESS);
    system.clock.Advance(60000);
    EXPECT_EQ(BootCounter(), boots) << "reset although stopped";

    ASSERT_EQ(EApiWDogStart(0, 0, 1500), EAPI_STATUS_SUCCESS);  // 2 s on the chip
    system.clock.Advance(1999);
    EXPECT_EQ(BootCounter(), boots);
    system.clock.Advance(1);
    EXPECT_EQ(BootCounter(), boots + 1) << "no reset when the time ran out";
    system.clock.Advance(60000);
    EXPECT_EQ(BootCounter(), boots + 1) << "reset twice";
    EXPECT_EQ(EApiWDogStop(), EAPI_STATUS_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(, SioBoard,
                         ::testing::Values("sio-it87", "sio-w83627", "sio-f81216", "sio-sch3114",
                                           "sio-f81865", "sio-ports"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param + 4;  // without "sio-"
                             return name;
                         });

// A board with the EC and an F81865 whose profile says only "GPIO" = 2: the watchdog stays
// on the EC (its boot counter, read through the EC, rises), the GPIO goes to TOLMAR.
TEST_F(SioBoardTest, MixedBoardRoutesTheWatchdogToTheEcAndTheGpioToTolmar) {
    Install("ec-sio");
    uint32_t boots = 0;
    ASSERT_EQ(EApiBoardGetValue(EAPI_ID_BOARD_BOOT_COUNTER_VAL, &boots), EAPI_STATUS_SUCCESS);
    ASSERT_EQ(EApiWDogStart(0, 0, 3000), EAPI_STATUS_SUCCESS);
    OnBoard([](sim::Board& board) {
        EXPECT_TRUE(board.Ec().WatchdogRunning());
        EXPECT_FALSE(board.SuperIo().f81865.watchdog.running);
    });
    system.clock.Advance(3000);
    uint32_t after = 0;
    ASSERT_EQ(EApiBoardGetValue(EAPI_ID_BOARD_BOOT_COUNTER_VAL, &after), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(after, boots + 1);
    EXPECT_EQ(EApiWDogStop(), EAPI_STATUS_SUCCESS);

    // TOLMAR's GPIO has fixed directions; the EC's could be changed.
    uint8_t ecDirection = 0;
    OnBoard([&](sim::Board& board) { ecDirection = board.Ec().ReadRegister(0x0150); });
    EXPECT_EQ(EApiGPIOSetDirection(EAPI_ID_GPIO_BANK00, 0x01, 0), EAPI_STATUS_UNSUPPORTED);
    OnBoard([&](sim::Board& board) { EXPECT_EQ(board.Ec().ReadRegister(0x0150), ecDirection); });
}

}  // namespace
