// The EC watchdog: argument checks in order, the timeout rounding, the register traffic of
// start, trigger and stop, and the running flag that outlives a library teardown.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "include/EApi.h"
#include "lib/eapiimplwdtec.h"
#include "lib/velmarstate.h"
#include "platform/services.h"
#include "tests/support/ec_family_fixture.h"
#include "tests/support/fake_baseboard.h"
#include "tests/support/fake_ec_device.h"
#include "tests/support/fakes.h"

namespace {

using testing_support::EcAccess;
using testing_support::EcFamilyTest;
using testing_support::FakeEcDevice;
using testing_support::W;

class WdtEcTest : public EcFamilyTest {
  protected:
    void SetUp() override {
        EcFamilyTest::SetUp();
        platform::Services().baseBoard = &baseBoard;
        platform::Services().ui = &ui;
        Velmar().lib.tolmarHandle = win::kInvalidHandle;
        Velmar().profile.WDT = kBackendEc;
    }

    testing_support::FakeBaseBoard baseBoard;
    testing_support::RecordingUi ui;
};

TEST_F(WdtEcTest, CapabilitiesAreAResetStageOfUpTo255Seconds) {
    uint32_t delay = 1, event = 1, reset = 1;
    EXPECT_EQ(EApiWDogGetCapImpl(&delay, &event, &reset), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(delay, 0u);
    EXPECT_EQ(event, 0u);
    EXPECT_EQ(reset, 255000u);
    EXPECT_TRUE(ec.log.empty());
}

TEST_F(WdtEcTest, StartChecksInOrderAndRoundsTheTimeoutUp) {
    struct Case {
        uint32_t delay, event, reset;
        uint32_t status;
        const char* error;  // nullptr: none expected
        int seconds;        // -1: nothing written
    };
    const Case cases[] = {
        {0, 0, 255000, EAPI_STATUS_SUCCESS, nullptr, 255},
        {0, 0, 0, EAPI_STATUS_SUCCESS, nullptr, 0},
        {0, 0, 1, EAPI_STATUS_SUCCESS, nullptr, 1},
        {0, 0, 999, EAPI_STATUS_SUCCESS, nullptr, 1},
        {0, 0, 1000, EAPI_STATUS_SUCCESS, nullptr, 1},
        {0, 0, 1001, EAPI_STATUS_SUCCESS, nullptr, 2},
        {0, 0, 10500, EAPI_STATUS_SUCCESS, nullptr, 11},
        {0, 0, 254001, EAPI_STATUS_SUCCESS, nullptr, 255},
        {0, 0, 255001, EAPI_STATUS_INVALID_PARAMETER, "(ResetTimeout>pMaxResetTimeout)\n", -1},
        {0, 0, 0xFFFFFFFF, EAPI_STATUS_INVALID_PARAMETER, "(ResetTimeout>pMaxResetTimeout)\n", -1},
        {0, 1, 255001, EAPI_STATUS_INVALID_PARAMETER, "(EventTimeout>pMaxEventTimeout)\n", -1},
        {1, 0, 255001, EAPI_STATUS_INVALID_PARAMETER, "(Delay>pMaxDelay)\n", -1},
        {1, 1, 1000, EAPI_STATUS_INVALID_PARAMETER, "(Delay>pMaxDelay)\n", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.delay << ", " << c.event << ", " << c.reset);
        VelmarResetState();
        Velmar().lib.ecHandle = FakeEcDevice::kEcHandle;
        ec.log.clear();
        trace.Clear();

        EXPECT_EQ(EApiWDogStartImpl(c.delay, c.event, c.reset), c.status);
        if (c.seconds < 0) {
            EXPECT_TRUE(ec.log.empty());
            EXPECT_EQ(Velmar().wdtEc.running, 0u);
        } else {
            EXPECT_EQ(ec.log, (std::vector<EcAccess>{W(0x0041, static_cast<uint8_t>(c.seconds)),
                                                     W(0x0040, 1)}));
            EXPECT_EQ(Velmar().wdtEc.running, 0xFFFFFFFFu);
        }
        if (c.error != nullptr) {
            EXPECT_EQ(Errors(),
                      std::vector<std::string>{std::string("EApiWDogStartImpl: ") + c.error});
        } else {
            EXPECT_TRUE(Errors().empty());
        }
    }
}

TEST_F(WdtEcTest, SecondStartIsRefusedWithoutTouchingTheEc) {
    ASSERT_EQ(EApiWDogStartImpl(0, 0, 255000), EAPI_STATUS_SUCCESS);
    ec.log.clear();
    // The running check comes before the argument checks.
    EXPECT_EQ(EApiWDogStartImpl(1, 1, 300000), EAPI_STATUS_RUNNING);
    EXPECT_EQ(EApiWDogStartImpl(0, 0, 1000), EAPI_STATUS_RUNNING);
    EXPECT_TRUE(ec.log.empty());
    EXPECT_EQ(Errors(),
              (std::vector<std::string>{
                  "EApiWDogStartImpl: Watchdog alread runing, need to stop before starting\n",
                  "EApiWDogStartImpl: Watchdog alread runing, need to stop before starting\n"}));
}

// A start whose timeout or enable write fails is an error and leaves the watchdog stopped. A
// failed timeout write stops the start before the enable: the EC would otherwise run the
// watchdog with whatever timeout it held (0 after power-up, an immediate reset).
TEST_F(WdtEcTest, FailedTimeoutOrEnableWriteFailsTheStart) {
    struct Case {
        uint16_t failing;
        std::vector<EcAccess> traffic;
    };
    const Case cases[] = {
        {0x0041, {W(0x0041, 5)}},
        {0x0040, {W(0x0041, 5), W(0x0040, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        VelmarResetState();
        Velmar().lib.ecHandle = FakeEcDevice::kEcHandle;
        ec.log.clear();
        trace.Clear();
        const uint16_t failing = c.failing;
        ec.failWhen = [failing](const EcAccess& a) { return a.address == failing; };
        EXPECT_EQ(EApiWDogStartImpl(0, 0, 5000), EAPI_STATUS_ERROR);
        EXPECT_EQ(ec.log, c.traffic);
        EXPECT_EQ(Velmar().wdtEc.running, 0u);
        EXPECT_TRUE(Errors().empty());                        // the failed write has no message
        EXPECT_EQ(EApiWDogTriggerImpl(), EAPI_STATUS_ERROR);  // still stopped
    }
}

TEST_F(WdtEcTest, TriggerBeforeStartIsRefusedAndSendsNothing) {
    EXPECT_EQ(EApiWDogTriggerImpl(), EAPI_STATUS_ERROR);
    EXPECT_TRUE(ec.log.empty());
    EXPECT_EQ(Errors(), std::vector<std::string>{
                            "EApiWDogTriggerImpl: Watchdog Disabled therefore not possible to "
                            "trigger\n"});
}

TEST_F(WdtEcTest, EveryTriggerRewritesTheKeptSeconds) {
    ASSERT_EQ(EApiWDogStartImpl(0, 0, 10500), EAPI_STATUS_SUCCESS);
    ec.log.clear();
    ec.regs[0x0041] = 3;  // the EC counting down
    EXPECT_EQ(EApiWDogTriggerImpl(), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(EApiWDogTriggerImpl(), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(ec.log, (std::vector<EcAccess>{W(0x0041, 11), W(0x0041, 11)}));
    EXPECT_EQ(ec.Reg(0x0041), 11);

    ec.failWhen = [](const EcAccess&) { return true; };
    EXPECT_EQ(EApiWDogTriggerImpl(), EAPI_STATUS_ERROR);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(Velmar().wdtEc.running, 0xFFFFFFFFu);  // a failed trigger changes no state
}

TEST_F(WdtEcTest, StopWritesTheEnableWhateverTheFlagSays) {
    // Stopped already: the disable is still sent.
    EXPECT_EQ(EApiWDogStopImpl(), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(ec.log, (std::vector<EcAccess>{W(0x0040, 0)}));

    ASSERT_EQ(EApiWDogStartImpl(0, 0, 2000), EAPI_STATUS_SUCCESS);
    ec.log.clear();
    EXPECT_EQ(EApiWDogStopImpl(), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(ec.log, (std::vector<EcAccess>{W(0x0040, 0)}));
    EXPECT_EQ(Velmar().wdtEc.running, 0u);
    EXPECT_EQ(EApiWDogTriggerImpl(), EAPI_STATUS_ERROR);
    EXPECT_EQ(EApiWDogStartImpl(0, 0, 2000), EAPI_STATUS_SUCCESS);  // may start again
}

TEST_F(WdtEcTest, FailedStopKeepsTheFlag) {
    ASSERT_EQ(EApiWDogStartImpl(0, 0, 2000), EAPI_STATUS_SUCCESS);
    ec.failWhen = [](const EcAccess&) { return true; };
    EXPECT_EQ(EApiWDogStopImpl(), EAPI_STATUS_ERROR);
    EXPECT_EQ(Velmar().wdtEc.running, 0xFFFFFFFFu);
    EXPECT_TRUE(Errors().empty());
    ec.failWhen = nullptr;
    ec.log.clear();
    EXPECT_EQ(EApiWDogTriggerImpl(), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(ec.log, (std::vector<EcAccess>{W(0x0041, 2)}));
}

TEST_F(WdtEcTest, WithoutTheEcDeviceStartAndStopFail) {
    Velmar().lib.ecHandle = win::kInvalidHandle;
    EXPECT_EQ(EApiWDogStartImpl(0, 0, 1000), EAPI_STATUS_ERROR);
    EXPECT_EQ(Velmar().wdtEc.running, 0u);
    EXPECT_EQ(EApiWDogStopImpl(), EAPI_STATUS_ERROR);
    EXPECT_EQ(EApiWDogTriggerImpl(), EAPI_STATUS_ERROR);
    EXPECT_EQ(ec.requests, 0);
}

// Teardown neither stops the watchdog nor clears the flag; only a freshly loaded library
// starts with it clear.
TEST_F(WdtEcTest, RunningFlagOutlivesTeardown) {
    ASSERT_EQ(EApiWDogStartImpl(0, 0, 30000), EAPI_STATUS_SUCCESS);
    Velmar().lib.initialised = 1;
    EApiLibUnInitialize();
    EXPECT_EQ(ec.Reg(0x0040), 1);  // nothing stopped the watchdog
    EXPECT_EQ(Velmar().wdtEc.running, 0xFFFFFFFFu);

    Velmar().lib.ecHandle = FakeEcDevice::kEcHandle;
    ec.log.clear();
    EXPECT_EQ(EApiWDogStartImpl(0, 0, 30000), EAPI_STATUS_RUNNING);
    EXPECT_EQ(EApiWDogTriggerImpl(), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(ec.log, (std::vector<EcAccess>{W(0x0041, 30)}));

    VelmarResetState();  // a new process: the EC still runs, but this library did not start it
    Velmar().lib.ecHandle = FakeEcDevice::kEcHandle;
    EXPECT_EQ(EApiWDogTriggerImpl(), EAPI_STATUS_ERROR);
    EXPECT_EQ(EApiWDogStartImpl(0, 0, 30000), EAPI_STATUS_SUCCESS);
}

}  // namespace

namespace {

// The exported functions hand over to this back end when the profile selects the EC.
TEST_F(WdtEcTest, ExportedFunctionsReachTheEcWatchdog) {
    Velmar().lib.initialised = 1;
    uint32_t maxReset = 0;
    EXPECT_EQ(EApiWDogGetCap(nullptr, nullptr, &maxReset), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(maxReset, 255000u);
    EXPECT_EQ(EApiWDogStart(0, 0, 10500), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(EApiWDogTrigger(), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(EApiWDogStop(), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(ec.log,
              (std::vector<EcAccess>{W(0x0041, 11), W(0x0040, 1), W(0x0041, 11), W(0x0040, 0)}));

    ec.log.clear();
    Velmar().profile.WDT = 5;
    EXPECT_EQ(EApiWDogStart(0, 0, 1000), EAPI_STATUS_UNSUPPORTED);
    EXPECT_EQ(EApiWDogStop(), EAPI_STATUS_UNSUPPORTED);
    EXPECT_TRUE(ec.log.empty());
}

}  // namespace
