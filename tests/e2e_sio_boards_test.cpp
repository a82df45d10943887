// The simulated Super-I/O boards through the exported functions, installed as a user installs
// them (eapi-sim-install BOARD.json BOARD.pro into a root of the test's own): the TOLMAR
// service's sarnok.sys binds the board's chip, and the library reaches it through the profile's
// routes. The board runs on the test's virtual clock, started at the wall-clock time the
// installer left the board at.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "include/EApi.h"
#include "lib/velmarstate.h"
#include "platform/linux/simulated_machine.h"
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
        std::shared_ptr<SharedBoard> board = system.Backend().system.EcBoard(&error);
        ASSERT_NE(board, nullptr) << error;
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

// The board has no EC: nothing answers at the EC's ports (they read all ones). Storage fails at
// once, with a status that says so, and the caller's buffer keeps what it held.
TEST_F(SioBoardTest, StorageWithoutAnEcFailsAtOnceAndLeavesTheBufferAlone) {
    Install("sio-it87");
    uint64_t before = 0;
    OnBoard([&](sim::Board& board) { before = board.PortAccesses(); });
    uint8_t buffer[4] = {1, 2, 3, 4};
    EXPECT_EQ(EApiStorageAreaRead(EAPI_ID_STORAGE_STD, 0, buffer, 4, 4), EAPI_STATUS_READ_ERROR);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[3], 4);
    EXPECT_EQ(EApiStorageAreaWrite(EAPI_ID_STORAGE_ZEP, 0, buffer, 4), EAPI_STATUS_WRITE_ERROR);
    uint64_t after = 0;
    OnBoard([&](sim::Board& board) { after = board.PortAccesses(); });
    EXPECT_LE(after - before, 8u) << "the EC's ports were polled although nothing is there";
}

// A hardware-monitor value is one block read of the monitor's registers through its index and
// data ports: nothing else (no configuration mode, no EC traffic).
TEST_F(SioBoardTest, AValueReadsTheMonitorBlockOnly) {
    Install("sio-it87");
    uint64_t before = 0;
    OnBoard([&](sim::Board& board) { before = board.PortAccesses(); });
    uint32_t value = 0;
    ASSERT_EQ(EApiBoardGetValue(EAPI_ID_HWMON_CPU_TEMP, &value), EAPI_STATUS_SUCCESS);
    uint64_t after = 0;
    OnBoard([&](sim::Board& board) { after = board.PortAccesses(); });
    EXPECT_EQ(after - before, 2u * 22u);  // 9 voltages, 3 temperatures, 5 fans of 2 bytes
}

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

// The hardware-monitor values of the boards whose chip has a monitoring block, from the
// registers and fan speeds their descriptions give, in the profile's units: the converter
// counts scaled by the TOLMAR configuration's factors ("VIN0Factor" 0.016, "VIN1Factor" 0.032,
// "VIN2Factor" 0.0416, "VIN3Factor" 0.1), temperatures in tenths of a kelvin, fans in rpm.
struct MonitorCase {
    const char* board;
    uint32_t cpuFan, systemFan;  // the description's speeds of fans 1 and 2
};

class SioMonitorBoard : public SioBoardTest, public ::testing::WithParamInterface<MonitorCase> {};

TEST_P(SioMonitorBoard, ValuesComeFromTheChipsMonitoringBlock) {
    Install(GetParam().board);
    const auto value = [](uint32_t id) {
        uint32_t v = 0xDEADBEEF;
        EXPECT_EQ(EApiBoardGetValue(id, &v), EAPI_STATUS_SUCCESS) << std::hex << id;
        return v;
    };
    EXPECT_EQ(value(EAPI_ID_HWMON_CPU_TEMP), 45u * 10 + 2731);
    EXPECT_EQ(value(EAPI_ID_HWMON_SYSTEM_TEMP), 38u * 10 + 2731);
    // Counts 75, 103, 120 and 120; the last millivolt may go to single precision.
    EXPECT_NEAR(value(EAPI_ID_HWMON_VOLTAGE_VCORE), 1200, 1);
    EXPECT_NEAR(value(EAPI_ID_HWMON_VOLTAGE_3V3), 3296, 1);
    EXPECT_NEAR(value(EAPI_ID_HWMON_VOLTAGE_5V), 4992, 1);
    EXPECT_NEAR(value(EAPI_ID_HWMON_VOLTAGE_12V), 12000, 1);
    EXPECT_EQ(value(EAPI_ID_HWMON_FAN_CPU), GetParam().cpuFan);
    EXPECT_EQ(value(EAPI_ID_HWMON_FAN_SYSTEM), GetParam().systemFan);
}

INSTANTIATE_TEST_SUITE_P(, SioMonitorBoard,
                         ::testing::Values(MonitorCase{"sio-it87", 3375, 2250},
                                           MonitorCase{"sio-w83627", 3375, 2700},
                                           MonitorCase{"sio-sch3114", 4000, 2700},
                                           MonitorCase{"sio-f81865", 3000, 2500}),
                         [](const auto& info) { return std::string(info.param.board + 4); });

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

// The GPIO of the boards whose chip has digital I/O, through TOLMAR: the first two outputs
// are wired back to the first two inputs, the third input is tied high and the fourth low.
class SioGpioBoard : public SioBoardTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SioGpioBoard, OutputsReachTheWiredInputs) {
    Install(GetParam());
    uint32_t inputs = 0;
    uint32_t outputs = 0;
    ASSERT_EQ(EApiGPIOGetDirectionCaps(EAPI_ID_GPIO_BANK00, &inputs, &outputs),
              EAPI_STATUS_SUCCESS);
    ASSERT_GE(std::popcount(inputs), 4);
    ASSERT_GE(std::popcount(outputs), 2);
    const auto nth = [](uint32_t mask, int n) {
        for (; n > 0; --n) {
            mask &= mask - 1;
        }
        return static_cast<uint32_t>(std::countr_zero(mask));
    };
    const auto level = [](uint32_t id) {
        uint32_t v = 0xDEAD;
        EXPECT_EQ(EApiGPIOGetLevel(id, 1, &v), EAPI_STATUS_SUCCESS) << "pin " << id;
        return v;
    };
    struct Step {
        uint32_t out0, out1;
    };
    for (const Step s : {Step{1, 0}, Step{0, 1}, Step{1, 1}, Step{0, 0}}) {
        ASSERT_EQ(EApiGPIOSetLevel(nth(outputs, 0), 1, s.out0), EAPI_STATUS_SUCCESS);
        ASSERT_EQ(EApiGPIOSetLevel(nth(outputs, 1), 1, s.out1), EAPI_STATUS_SUCCESS);
        EXPECT_EQ(level(nth(inputs, 0)), s.out0);
        EXPECT_EQ(level(nth(inputs, 1)), s.out1);
        EXPECT_EQ(level(nth(inputs, 2)), 1u);
        EXPECT_EQ(level(nth(inputs, 3)), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(, SioGpioBoard,
                         ::testing::Values("sio-w83627", "sio-sch3114", "sio-f81865", "sio-ports",
                                           "ec-sio"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             return name.substr(name.find('-') + 1);
                         });

}  // namespace
