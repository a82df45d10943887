// Initialisation and teardown as a state machine: which devices make a usable library, what
// a second call does, what a failed initialisation leaves behind, the COM-and-display flag
// that lives apart from the initialised flag, and the order of the EC steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "include/EApi.h"
#include "lib/tolmarhwmon.h"
#include "lib/velmarstate.h"
#include "tests/support/fake_platform.h"
#include "tests/support/trace_recorder.h"

namespace {

using testing_support::EcAccess;
using testing_support::FakeDisplay;
using testing_support::FakeEcDevice;
using testing_support::FakePlatform;
using testing_support::TraceRecorder;

constexpr uint16_t kEcMaxBlockLength = 0x0163;  // I2C capability register
constexpr uint16_t kEcStorageCommand = 0x0178;  // 1 opens the areas, 2 commits the standard one

// The base-board query's COM set-up, noting how far the display and the EC had got when COM
// was set up and released.
class ComOrderBaseBoard : public testing_support::FakeBaseBoard {
  public:
    ComOrderBaseBoard(const FakeDisplay& display, const FakeEcDevice& ec)
        : display_(display), ec_(ec) {}

    void ComInitialize() override {
        FakeBaseBoard::ComInitialize();
        displayOpensAtInit = display_.opens;
    }
    void ComUninitialize() override {
        FakeBaseBoard::ComUninitialize();
        displayClosesAtUninit = display_.closes;
        ecLogAtUninit = ec_.log.size();
        ecClosesAtUninit = ec_.closes;
    }

    int displayOpensAtInit = -1;
    int displayClosesAtUninit = -1;
    size_t ecLogAtUninit = 0;
    int ecClosesAtUninit = -1;

  private:
    const FakeDisplay& display_;
    const FakeEcDevice& ec_;
};

class InitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        VelmarResetState();
        // No service manager: a missing EC stays missing, without an installation.
        board.serviceControl.openManagerError = win::kErrorAccessDenied;
        board.registry.AddKey(kTolmarHwmonKey);
    }
    void TearDown() override { VelmarResetState(); }

    int OpensOf(const char* path) const {
        return static_cast<int>(
            std::count(board.router.opened.begin(), board.router.opened.end(), path));
    }

    FakePlatform board;
    TraceRecorder trace;
};

TEST_F(InitTest, NeitherDeviceFailsAndKeepsComAndDisplayUntilUnInitialize) {
    board.ec.present = false;
    EXPECT_EQ(EApiLibInitialize(), EAPI_STATUS_ERROR);
    EXPECT_EQ(Velmar().lib.initialised, 0u);
    EXPECT_EQ(Velmar().lib.comAndDisplay, 1u);
    EXPECT_EQ(board.baseBoard.comInits, 1);
    EXPECT_EQ(board.display.opens, 1);
    uint32_t value = 0x5A5A;
    EXPECT_EQ(EApiBoardGetValue(EAPI_ID_BOARD_BOOT_COUNTER_VAL, &value),
              EAPI_STATUS_NOT_INITIALIZED);
    EXPECT_EQ(value, 0x5A5Au);

    // A second attempt tries both devices again but sets up COM and the display only once.
    EXPECT_EQ(EApiLibInitialize(), EAPI_STATUS_ERROR);
    EXPECT_EQ(OpensOf("\\\\.\\HELVAC"), 4);  // two attempts, each with its second open
    EXPECT_EQ(OpensOf("\\\\.\\TolmarDev"), 4);
    EXPECT_EQ(board.baseBoard.comInits, 1);
    EXPECT_EQ(board.display.opens, 1);

    // Released by the next un-initialise, which still answers "not initialised".
    EXPECT_EQ(EApiLibUnInitialize(), EAPI_STATUS_NOT_INITIALIZED);
    EXPECT_EQ(board.baseBoard.comUninits, 1);
    EXPECT_EQ(board.display.closes, 1);
    EXPECT_EQ(Velmar().lib.comAndDisplay, 0u);
    EXPECT_EQ(trace.Last('E').message, "Library Uninitialized\n");
    EXPECT_EQ(EApiLibUnInitialize(), EAPI_STATUS_NOT_INITIALIZED);
    EXPECT_EQ(board.baseBoard.comUninits, 1);
}

TEST_F(InitTest, SecondInitialiseOpensNothing) {
    ASSERT_EQ(EApiLibInitialize(), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(trace.Last('L').message, "Library Initialized\n");
    const auto opened = board.router.opened;
    const int ecRequests = board.ec.requests;

    EXPECT_EQ(EApiLibInitialize(), EAPI_STATUS_INITIALIZED);
    EXPECT_EQ(trace.Last('E').message, "Library Already Initialized\n");
    EXPECT_EQ(trace.Last('E').status, EAPI_STATUS_INITIALIZED);
    EXPECT_EQ(board.router.opened, opened);
    EXPECT_EQ(board.ec.requests, ecRequests);
    EXPECT_EQ(board.baseBoard.comInits, 1);
    uint32_t value = 0;
    EXPECT_EQ(EApiBoardGetValue(EAPI_ID_GET_EAPI_SPEC_VERSION, &value), EAPI_STATUS_SUCCESS);
}

TEST_F(InitTest, UnInitialiseTwice) {
    ASSERT_EQ(EApiLibInitialize(), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(EApiLibUnInitialize(), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(trace.Last('L').message, "Library Uninitialized\n");
    EXPECT_EQ(board.ec.closes, 1);
    EXPECT_EQ(board.baseBoard.comUninits, 1);
    EXPECT_EQ(EApiLibUnInitialize(), EAPI_STATUS_NOT_INITIALIZED);
    EXPECT_EQ(board.ec.closes, 1);
    EXPECT_EQ(board.baseBoard.comUninits, 1);
    uint32_t value = 0;
    EXPECT_EQ(EApiBoardGetValue(EAPI_ID_GET_EAPI_SPEC_VERSION, &value),
              EAPI_STATUS_NOT_INITIALIZED);
}

TEST_F(InitTest, ReinitialiseReopensEverything) {
    board.tolmar.present = true;
    ASSERT_EQ(EApiLibInitialize(), EAPI_STATUS_SUCCESS);
    ASSERT_EQ(EApiLibUnInitialize(), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(board.tolmar.closes, 1);
    ASSERT_EQ(EApiLibInitialize(), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(board.ec.opens, 2);
    EXPECT_EQ(board.tolmar.opens, 2);
    EXPECT_EQ(board.display.opens, 2);
    EXPECT_EQ(board.baseBoard.comInits, 2);
    EXPECT_EQ(std::count(board.registry.opened.begin(), board.registry.opened.end(),
                         "SOFTWARE\\ZEP\\EAPI_PROFILE"),
              2);
}

TEST_F(InitTest, FailedInitialiseTriesEverythingAgainLater) {
    board.ec.present = false;
    ASSERT_EQ(EApiLibInitialize(), EAPI_STATUS_ERROR);
    // The profile was loaded all the same (without the EC: no defaults).
    EXPECT_EQ(board.registry.opened.back(), "SOFTWARE\\ZEP\\EAPI_PROFILE");
    EXPECT_EQ(Velmar().profile.WDT, 0u);

    board.ec.present = true;
    EXPECT_EQ(EApiLibInitialize(), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(Velmar().profile.WDT, kBackendEc);
}

TEST_F(InitTest, OnlyTolmarInitialisesWithoutProfileDefaults) {
    board.ec.present = false;
    board.tolmar.present = true;
    EXPECT_EQ(EApiLibInitialize(), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(Velmar().lib.ecHandle, win::kInvalidHandle);
    EXPECT_EQ(Velmar().lib.tolmarHandle, FakePlatform::kTolmarHandle);
    EXPECT_EQ(EApiWDogTrigger(), EAPI_STATUS_UNSUPPORTED);
    uint32_t level = 0;
    EXPECT_EQ(EApiGPIOGetLevel(0, 1, &level), EAPI_STATUS_UNSUPPORTED);
    // The EC steps went out and failed at once: no capability, no EC traffic.
    uint32_t maxBlock = 0xFFFF;
    EXPECT_EQ(EApiI2CGetBusCap(EAPI_ID_I2C_EXTERNAL, &maxBlock), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(maxBlock, 0u);
    EXPECT_EQ(board.ec.requests, 0);
}

TEST_F(InitTest, WithoutHwmonKeyOnlyTheEcCounts) {
    board.registry = testing_support::FakeRegistry{};  // no TOLMAR configuration
    board.tolmar.present = true;
    EXPECT_EQ(EApiLibInitialize(), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(Velmar().lib.tolmarHandle, win::kInvalidHandle);
    EXPECT_EQ(OpensOf("\\\\.\\TolmarDev"), 0);

    EApiLibUnInitialize();
    board.ec.present = false;
    EXPECT_EQ(EApiLibInitialize(), EAPI_STATUS_ERROR);
}

TEST_F(InitTest, EcStepsAfterSuccessAndCommitBeforeTheHandleCloses) {
    board.ec.regs[kEcMaxBlockLength] = 32;
    ASSERT_EQ(EApiLibInitialize(), EAPI_STATUS_SUCCESS);
    // The capability is read, then the storage areas are opened and given 200 ms.
    ASSERT_GE(board.ec.log.size(), 2u);
    EXPECT_EQ(board.ec.log.front(), (EcAccess{false, kEcMaxBlockLength, 32}));
    EXPECT_EQ(board.ec.log.back(), (EcAccess{true, kEcStorageCommand, 0x01}));
    EXPECT_EQ(board.clock.sleeps, std::vector<uint32_t>{200});
    uint32_t maxBlock = 0;
    EXPECT_EQ(EApiI2CGetBusCap(EAPI_ID_I2C_EXTERNAL, &maxBlock), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(maxBlock, 32u);

    uint8_t data[1] = {0x42};
    ASSERT_EQ(EApiStorageAreaWrite(EAPI_ID_STORAGE_STD, 3, data, 1), EAPI_STATUS_SUCCESS);
    ASSERT_EQ(EApiLibUnInitialize(), EAPI_STATUS_SUCCESS);
    // The router drops a closed handle, so the commit reached the EC only if it came first.
    EXPECT_EQ(board.ec.log.back(), (EcAccess{true, kEcStorageCommand, 0x02}));
    EXPECT_EQ(board.ec.closes, 1);
    EXPECT_EQ(Velmar().lib.ecHandle, win::kInvalidHandle);
}

TEST_F(InitTest, StepsRunInTheirOrder) {
    ComOrderBaseBoard baseBoard(board.display, board.ec);
    platform::Services().baseBoard = &baseBoard;
    board.tolmar.present = true;

    ASSERT_EQ(EApiLibInitialize(), EAPI_STATUS_SUCCESS);
    // COM, the display, the EC, then TOLMAR after its HWMON values, then the profile.
    EXPECT_EQ(baseBoard.displayOpensAtInit, 0);
    EXPECT_EQ(board.router.opened,
              (std::vector<std::string>{"\\\\.\\LCD", "\\\\.\\HELVAC", "\\\\.\\TolmarDev"}));
    EXPECT_EQ(board.registry.opened,
              (std::vector<std::string>{kTolmarHwmonKey, "SOFTWARE\\ZEP\\EAPI_PROFILE"}));

    uint8_t data[1] = {0x42};
    ASSERT_EQ(EApiStorageAreaWrite(EAPI_ID_STORAGE_STD, 3, data, 1), EAPI_STATUS_SUCCESS);
    const size_t ecLogBeforeTeardown = board.ec.log.size();
    ASSERT_EQ(EApiLibUnInitialize(), EAPI_STATUS_SUCCESS);
    // COM and the display go first, before the commit and before any handle is closed.
    EXPECT_EQ(baseBoard.displayClosesAtUninit, 0);
    EXPECT_EQ(baseBoard.ecLogAtUninit, ecLogBeforeTeardown);
    EXPECT_EQ(baseBoard.ecClosesAtUninit, 0);
    EXPECT_GT(board.ec.log.size(), ecLogBeforeTeardown);
    EXPECT_EQ(board.display.closes, 1);
    EXPECT_EQ(board.tolmar.closes, 1);
}

TEST_F(InitTest, InitialisationCutShortByAnExceptionLeavesNothingOpen) {
    board.tolmar.present = true;
    // The first EC access (the I2C capability) comes after the flag was set.
    board.ec.onRead = [](uint16_t, std::map<uint16_t, uint8_t>&) {
        throw std::runtime_error("EC layer broke");
    };
    EXPECT_EQ(EApiLibInitialize(), EAPI_STATUS_ERROR);
    EXPECT_EQ(Velmar().lib.initialised, 0u);
    EXPECT_EQ(board.ec.closes, 1);
    EXPECT_EQ(board.tolmar.closes, 1);
    uint32_t value = 0x5A5A;
    EXPECT_EQ(EApiBoardGetValue(EAPI_ID_GET_EAPI_SPEC_VERSION, &value),
              EAPI_STATUS_NOT_INITIALIZED);
    EXPECT_EQ(value, 0x5A5Au);

    board.ec.onRead = nullptr;
    EXPECT_EQ(EApiLibInitialize(), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(board.ec.opens, 2);
}

TEST_F(InitTest, ProfileSelectsTheGpioBackEndBeforeTheLibraryIsUsable) {
    board.registry.SetDword("SOFTWARE\\ZEP\\EAPI_PROFILE", "GPIO", kBackendTolmar);
    board.tolmar.present = true;
    ASSERT_EQ(EApiLibInitialize(), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(Velmar().profile.GPIO, kBackendTolmar);
    EXPECT_EQ(Velmar().profile.WDT, kBackendEc);
    // GPIO now goes to TOLMAR: the EC sees no GPIO traffic.
    const int ecRequests = board.ec.requests;
    uint32_t level = 0;
    EApiGPIOGetLevel(0, 1, &level);
    EXPECT_EQ(board.ec.requests, ecRequests);
}

}  // namespace
