// The TOLMAR watchdog's own ways (the rules it shares with the EC one are in wdt_rules_test):
// the library's running flag, never compared with the chip, and a start whose requests fail.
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
