// The EC watchdog's own ways (the rules it shares with the TOLMAR one are in wdt_rules_test):
// the register traffic of a start whose writes fail, the trigger that rewrites the seconds,
// the running flag that outlives a library teardown, and the exported functions' hand-over.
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
