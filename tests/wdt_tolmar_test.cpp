// The watchdog on TOLMAR: the seconds count sent for each reset timeout, the argument checks,
// and the library's own running flag against the fake TOLMAR device.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "drivers/sarnok/tolmar_ioctl.h"
#include "include/EApi.h"
#include "lib/eapiimplwdttolmar.h"
#include "tests/support/tolmar_family_fixture.h"

namespace {

using namespace sarnok;
using testing_support::TolmarFamilyTest;
using testing_support::TolmarRequest;

class WdtTolmarTest : public TolmarFamilyTest {};

TEST_F(WdtTolmarTest, CapabilitiesNeedNoRequest) {
    uint32_t delay = 1, event = 1, reset = 1;
    EXPECT_EQ(EApiWDogGetCapImplTolmar(&delay, &event, &reset), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(delay, 0u);
    EXPECT_EQ(event, 0u);
    EXPECT_EQ(reset, 255000u);
    EXPECT_TRUE(board.tolmar.log.empty());
}

TEST_F(WdtTolmarTest, StartSendsTheSecondsRoundedUp) {
    struct Case {
        uint32_t resetMs;
        uint8_t count;
    };
    for (const Case& c : {Case{1500, 2}, Case{255000, 255}, Case{254001, 255}, Case{1, 1},
                          Case{0, 0}, Case{30000, 30}}) {
        SCOPED_TRACE(c.resetMs);
        Velmar().wdtTolmar = {};
        board.tolmar.log.clear();
        EXPECT_EQ(EApiWDogStartImplTolmar(0, 0, c.resetMs), EAPI_STATUS_SUCCESS);
        EXPECT_EQ(board.tolmar.log,
                  (std::vector<TolmarRequest>{{IOCTL_TOLMAR_WDT_SET_TIMEOUT, {c.count, 0, 1, 0}},
                                              {IOCTL_TOLMAR_WDT_START, {}}}));
        EXPECT_TRUE(board.tolmar.wdtRunning);
    }
    EXPECT_TRUE(ErrorMessages().empty());
}

TEST_F(WdtTolmarTest, RefusedStartsSendNothing) {
    struct Case {
        uint32_t delay, event, reset;
        const char* message;
    };
    for (const Case& c : {Case{1, 0, 1000, "(Delay>pMaxDelay)\n"},
                          Case{0, 1, 1000, "(EventTimeout>pMaxEventTimeout)\n"},
                          Case{0, 0, 255001, "(ResetTimeout>pMaxResetTimeout)\n"}}) {
        SCOPED_TRACE(c.message);
        trace.Clear();
        EXPECT_EQ(EApiWDogStartImplTolmar(c.delay, c.event, c.reset),
                  EAPI_STATUS_INVALID_PARAMETER);
        EXPECT_EQ(ErrorMessages(), std::vector<std::string>{c.message});
    }
    EXPECT_TRUE(board.tolmar.log.empty());
    EXPECT_EQ(Velmar().wdtTolmar.running, 0u);
}

TEST_F(WdtTolmarTest, RunningFlagDecidesStartAndTrigger) {
    EXPECT_EQ(EApiWDogTriggerImplTolmar(), EAPI_STATUS_ERROR);
    EXPECT_EQ(ErrorMessages(),
              std::vector<std::string>{"Watchdog Disabled therefore not possible to trigger\n"});
    EXPECT_TRUE(board.tolmar.log.empty());

    ASSERT_EQ(EApiWDogStartImplTolmar(0, 0, 5000), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(EApiWDogTriggerImplTolmar(), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(board.tolmar.wdtTriggers, 1);

    // The flag is never compared with the chip: a watchdog that fired still reads as running.
    board.tolmar.wdtRunning = false;
    board.tolmar.log.clear();
    trace.Clear();
    EXPECT_EQ(EApiWDogStartImplTolmar(0, 0, 5000), EAPI_STATUS_RUNNING);
    EXPECT_EQ(ErrorMessages(),
              std::vector<std::string>{"Watchdog alread runing, need to stop before starting\n"});
    EXPECT_TRUE(board.tolmar.log.empty());

    board.tolmar.failCodes = {IOCTL_TOLMAR_WDT_TRIGGER};
    EXPECT_EQ(EApiWDogTriggerImplTolmar(), EAPI_STATUS_ERROR);
}

TEST_F(WdtTolmarTest, StopIsAlwaysSentAndClearsTheFlagOnlyWhenItWorks) {
    EXPECT_EQ(EApiWDogStopImplTolmar(), EAPI_STATUS_SUCCESS);  // stopped already
    EXPECT_EQ(board.tolmar.Codes(), std::vector<uint32_t>{IOCTL_TOLMAR_WDT_STOP});

    ASSERT_EQ(EApiWDogStartImplTolmar(0, 0, 5000), EAPI_STATUS_SUCCESS);
    board.tolmar.failCodes = {IOCTL_TOLMAR_WDT_STOP};
    EXPECT_EQ(EApiWDogStopImplTolmar(), EAPI_STATUS_ERROR);
    EXPECT_EQ(EApiWDogTriggerImplTolmar(), EAPI_STATUS_SUCCESS);  // still running
    board.tolmar.failCodes.clear();
    EXPECT_EQ(EApiWDogStopImplTolmar(), EAPI_STATUS_SUCCESS);
    EXPECT_FALSE(board.tolmar.wdtRunning);
    EXPECT_EQ(EApiWDogTriggerImplTolmar(), EAPI_STATUS_ERROR);
}

// A start whose timeout request fails is not sent: the driver would arm the watchdog with the
// count it took before (or 0), not the one asked for.
TEST_F(WdtTolmarTest, FailedTimeoutOrStartFailsTheStartAndLeavesTheFlagClear) {
    struct Case {
        const char* name;
        bool wdtBound;
        std::set<uint32_t> failCodes;
        std::vector<uint32_t> sent;
    };
    const Case cases[] = {
        {"driver's watchdog unbound", false, {}, {IOCTL_TOLMAR_WDT_SET_TIMEOUT}},
        {"timeout refused", true, {IOCTL_TOLMAR_WDT_SET_TIMEOUT}, {IOCTL_TOLMAR_WDT_SET_TIMEOUT}},
        {"start failed",
         true,
         {IOCTL_TOLMAR_WDT_START},
         {IOCTL_TOLMAR_WDT_SET_TIMEOUT, IOCTL_TOLMAR_WDT_START}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board.tolmar.wdtBound = c.wdtBound;
        board.tolmar.failCodes = c.failCodes;
        board.tolmar.log.clear();
        trace.Clear();
        EXPECT_EQ(EApiWDogStartImplTolmar(0, 0, 5000), EAPI_STATUS_ERROR);
        EXPECT_EQ(board.tolmar.Codes(), c.sent);
        EXPECT_FALSE(board.tolmar.wdtRunning);
        EXPECT_EQ(Velmar().wdtTolmar.running, 0u);
        EXPECT_TRUE(ErrorMessages().empty());
    }

    // Without a device at all the calls fail the same way.
    board.tolmar.log.clear();
    Velmar().lib.tolmarHandle = win::kInvalidHandle;
    EXPECT_EQ(EApiWDogStartImplTolmar(0, 0, 5000), EAPI_STATUS_ERROR);
    EXPECT_EQ(EApiWDogStopImplTolmar(), EAPI_STATUS_ERROR);
    EXPECT_TRUE(board.tolmar.log.empty());
}

}  // namespace
