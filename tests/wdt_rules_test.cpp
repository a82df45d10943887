// The rules both watchdog back ends share, run on each: the capabilities, the start's checks
// in their order and the timeout rounded up to whole seconds, the running flag that refuses a
// second start and a trigger before the start, the stop that is always sent, and the calls
// without a device. What only one back end does is tested in wdt_ec_test and wdt_tolmar_test.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "drivers/sarnok/tolmar_ioctl.h"
#include "include/EApi.h"
#include "lib/eapiimplwdtec.h"
#include "lib/eapiimplwdttolmar.h"
#include "lib/velmarstate.h"
#include "platform/services.h"
#include "tests/support/fake_ec_device.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fakes.h"
#include "tests/support/tolmar_family_fixture.h"
#include "tests/support/trace_recorder.h"

namespace {

using testing_support::EcAccess;
using testing_support::FakeEcDevice;
using testing_support::TolmarRequest;

// The watchdog on the fake EC: register 0x41 takes the seconds, 0x40 runs (1) or stops (0).
class EcWatchdog {
  public:
    // The operation names that this back end's error reports carry; Errors() compares them as
    // "operation: message".
    static constexpr const char* kStartName = "EApiWDogStartImpl";
    static constexpr const char* kTriggerName = "EApiWDogTriggerImpl";

    // The members, ec and clock included, exist before the body runs, so they can be installed as
    // platform services before Reset.
    EcWatchdog() {
        platform::Services().device = &ec;
        platform::Services().clock = &clock;
        Reset();
    }
    // A freshly loaded library with the device open and nothing sent yet.
    void Reset() {
        // VelmarResetState clears the library state, the running flag with it. Setting the EC
        // handle and invalidating the TOLMAR one makes the EC back end the only one the calls can
        // reach.
        VelmarResetState();
        Velmar().lib.ecHandle = FakeEcDevice::kEcHandle;
        Velmar().lib.tolmarHandle = win::kInvalidHandle;
        Velmar().profile.WDT = kBackendEc;
        // Clearing the log makes Sent() report only what the next calls send.
        ec.log.clear();
    }

    uint32_t GetCap(uint32_t* delay, uint32_t* event, uint32_t* reset) {
        return EApiWDogGetCapImpl(delay, event, reset);
    }
    uint32_t Start(uint32_t delay, uint32_t event, uint32_t reset) {
        return EApiWDogStartImpl(delay, event, reset);
    }
    uint32_t Trigger() { return EApiWDogTriggerImpl(); }
    uint32_t Stop() { return EApiWDogStopImpl(); }
    // Running reads the library's flag and DeviceRunning the fake's enable register. The two can
    // disagree, so tests check both.
    bool Running() const { return Velmar().wdtEc.running != 0; }
    bool DeviceRunning() const { return ec.Reg(0x0040) == 1; }

    // What reached the EC since the last call, one word per access.
    std::vector<std::string> Sent() {
        std::vector<std::string> sent;
        for (const EcAccess& a : ec.log) {
            // A write to 0x41 becomes "timeout N" and a write of 0 or 1 to 0x40 becomes "stop" or
            // "start". Any other access, reads included, is reported by its address, so it fails
            // the comparison.
            if (a.write && a.address == 0x0041) {
                sent.push_back("timeout " + std::to_string(a.value));
            } else if (a.write && a.address == 0x0040 && a.value <= 1) {
                sent.push_back(a.value == 1 ? "start" : "stop");
            } else {
                sent.push_back("other access " + std::to_string(a.address));
            }
        }
        // Clearing after reading means each call reports only the accesses since the previous one.
        // Tests call Sent() just to discard earlier traffic.
        ec.log.clear();
        return sent;
    }
    // A trigger reloads the countdown by writing the seconds again.
    static std::vector<std::string> TriggerSent(int seconds) {
        return {"timeout " + std::to_string(seconds)};
    }

    void FailEveryRequest(bool fail) {
        // An empty std::function removes the rule, so the EC answers normally again.
        ec.failWhen =
            fail ? [](const EcAccess&) { return true; } : std::function<bool(const EcAccess&)>();
    }
    // An invalid handle makes the library behave as if it had no device.
    void RemoveDevice() { Velmar().lib.ecHandle = win::kInvalidHandle; }

  private:
    testing_support::ScopedServices services;
    FakeEcDevice ec;
    testing_support::VirtualClock clock;
};

// The watchdog on the fake TOLMAR device, its three families bound.
class TolmarWatchdog {
  public:
    static constexpr const char* kStartName = "EApiWDogStartImplTolmar";
    static constexpr const char* kTriggerName = "EApiWDogTriggerImplTolmar";

    TolmarWatchdog() {
        // The handle is kept so that Reset can restore it after VelmarResetState.
        handle = testing_support::OpenTolmarWithEveryFamily(board);
        Reset();
    }
    void Reset() {
        VelmarResetState();
        Velmar().lib.tolmarHandle = handle;
        Velmar().profile.WDT = kBackendTolmar;
        board.tolmar.log.clear();
    }

    uint32_t GetCap(uint32_t* delay, uint32_t* event, uint32_t* reset) {
        return EApiWDogGetCapImplTolmar(delay, event, reset);
    }
    uint32_t Start(uint32_t delay, uint32_t event, uint32_t reset) {
        return EApiWDogStartImplTolmar(delay, event, reset);
    }
    uint32_t Trigger() { return EApiWDogTriggerImplTolmar(); }
    uint32_t Stop() { return EApiWDogStopImplTolmar(); }
    bool Running() const { return Velmar().wdtTolmar.running != 0; }
    bool DeviceRunning() const { return board.tolmar.wdtRunning; }

    // What reached the driver since the last call, one word per request. The timeout is a
    // count and a unit, 16 bits each; the unit is always seconds (1).
    std::vector<std::string> Sent() {
        std::vector<std::string> sent;
        for (const TolmarRequest& r : board.tolmar.log) {
            // Only a request with exactly four input entries, the second 0, the third 1 and the
            // fourth 0, counts as a timeout, so the first entry carries the count. A timeout of
            // any other shape falls through to "other request" and fails the comparison.
            if (r.code == sarnok::IOCTL_TOLMAR_WDT_SET_TIMEOUT && r.in.size() == 4 &&
                r.in[1] == 0 && r.in[2] == 1 && r.in[3] == 0) {
                sent.push_back("timeout " + std::to_string(r.in[0]));
            } else if (r.code == sarnok::IOCTL_TOLMAR_WDT_START && r.in.empty()) {
                sent.push_back("start");
            } else if (r.code == sarnok::IOCTL_TOLMAR_WDT_STOP && r.in.empty()) {
                sent.push_back("stop");
            } else if (r.code == sarnok::IOCTL_TOLMAR_WDT_TRIGGER && r.in.empty()) {
                sent.push_back("trigger");
            } else {
                sent.push_back("other request " + std::to_string(r.code));
            }
        }
        board.tolmar.log.clear();
        return sent;
    }
    // The driver reloads the count it keeps.
    static std::vector<std::string> TriggerSent(int) { return {"trigger"}; }

    void FailEveryRequest(bool fail) {
        // Clearing first means false removes every failure; true then makes all four watchdog
        // requests fail.
        board.tolmar.failCodes.clear();
        if (fail) {
            board.tolmar.failCodes = {sarnok::IOCTL_TOLMAR_WDT_SET_TIMEOUT,
                                      sarnok::IOCTL_TOLMAR_WDT_START, sarnok::IOCTL_TOLMAR_WDT_STOP,
                                      sarnok::IOCTL_TOLMAR_WDT_TRIGGER};
        }
    }
    void RemoveDevice() { Velmar().lib.tolmarHandle = win::kInvalidHandle; }

  private:
    testing_support::FakePlatform board;
    win::Handle handle = win::kInvalidHandle;
};

// Each typed test runs once per back end with a freshly built Watchdog. TearDown resets the
// library state so that no flag leaks into the next test.
template <typename Watchdog>
class WatchdogRules : public ::testing::Test {
  protected:
    void TearDown() override { VelmarResetState(); }

    // The error reports, as "operation: message".
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const testing_support::TraceReport& r : trace.reports()) {
            // Only reports at level 'E' count; reports at other levels are ignored.
            if (r.level == 'E') {
                out.push_back(r.operation + ": " + r.message);
            }
        }
        return out;
    }

    Watchdog wdt;
    testing_support::TraceRecorder trace;
};

class BackendNames {
  public:
    template <typename T>
    static std::string GetName(int) {
        // The names label the typed instances in test output; the index argument is not used.
        return std::is_same_v<T, EcWatchdog> ? "Ec" : "Tolmar";
    }
};

using Backends = ::testing::Types<EcWatchdog, TolmarWatchdog>;
TYPED_TEST_SUITE(WatchdogRules, Backends, BackendNames);

TYPED_TEST(WatchdogRules, CapabilitiesAreAResetStageOfUpTo255SecondsAndNeedNoRequest) {
    // The outputs are preset to 1, so the test sees GetCap overwrite delay and event with 0.
    uint32_t delay = 1, event = 1, reset = 1;
    EXPECT_EQ(this->wdt.GetCap(&delay, &event, &reset), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(delay, 0u);
    EXPECT_EQ(event, 0u);
    EXPECT_EQ(reset, 255000u);
    EXPECT_TRUE(this->wdt.Sent().empty());
}

TYPED_TEST(WatchdogRules, StartChecksInOrderAndRoundsTheTimeoutUp) {
    struct Case {
        uint32_t delay, event, reset;
        uint32_t status;
        const char* error;  // nullptr: none expected
        int seconds;        // -1: nothing sent
    };
    // The timeout is rounded up to whole seconds: 999 and 1000 give 1, 1001 gives 2, 10500 gives
    // 11 and 254001 gives 255. 0 stays 0. The checks run delay first, then event, then reset, so
    // {1, 1, 1000} reports the delay only and {0, 1, 255001} the event only. Every refusal sends
    // nothing.
    const Case cases[] = {
        {0, 0, 255000, EAPI_STATUS_SUCCESS, nullptr, 255},
        {0, 0, 0, EAPI_STATUS_SUCCESS, nullptr, 0},
        {0, 0, 1, EAPI_STATUS_SUCCESS, nullptr, 1},
        {0, 0, 999, EAPI_STATUS_SUCCESS, nullptr, 1},
        {0, 0, 1000, EAPI_STATUS_SUCCESS, nullptr, 1},
        {0, 0, 1001, EAPI_STATUS_SUCCESS, nullptr, 2},
        {0, 0, 1500, EAPI_STATUS_SUCCESS, nullptr, 2},
        {0, 0, 10500, EAPI_STATUS_SUCCESS, nullptr, 11},
        {0, 0, 30000, EAPI_STATUS_SUCCESS, nullptr, 30},
        {0, 0, 254001, EAPI_STATUS_SUCCESS, nullptr, 255},
        {0, 0, 255001, EAPI_STATUS_INVALID_PARAMETER, "(ResetTimeout>pMaxResetTimeout)\n", -1},
        {0, 0, 0xFFFFFFFF, EAPI_STATUS_INVALID_PARAMETER, "(ResetTimeout>pMaxResetTimeout)\n", -1},
        {0, 1, 1000, EAPI_STATUS_INVALID_PARAMETER, "(EventTimeout>pMaxEventTimeout)\n", -1},
        {0, 1, 255001, EAPI_STATUS_INVALID_PARAMETER, "(EventTimeout>pMaxEventTimeout)\n", -1},
        {1, 0, 1000, EAPI_STATUS_INVALID_PARAMETER, "(Delay>pMaxDelay)\n", -1},
        {1, 0, 255001, EAPI_STATUS_INVALID_PARAMETER, "(Delay>pMaxDelay)\n", -1},
        {1, 1, 1000, EAPI_STATUS_INVALID_PARAMETER, "(Delay>pMaxDelay)\n", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.delay << ", " << c.event << ", " << c.reset);
        // Resetting per case keeps one case's successful start from making the next start return
        // RUNNING.
        this->wdt.Reset();
        this->trace.Clear();

        EXPECT_EQ(this->wdt.Start(c.delay, c.event, c.reset), c.status);
        if (c.seconds < 0) {
            EXPECT_TRUE(this->wdt.Sent().empty());
            EXPECT_FALSE(this->wdt.Running());
        } else {
            // A success sends exactly the timeout and then the start, in that order.
            EXPECT_EQ(this->wdt.Sent(),
                      (std::vector<std::string>{"timeout " + std::to_string(c.seconds), "start"}));
            EXPECT_TRUE(this->wdt.Running());
            EXPECT_TRUE(this->wdt.DeviceRunning());
        }
        if (c.error != nullptr) {
            EXPECT_EQ(this->Errors(), std::vector<std::string>{std::string(TypeParam::kStartName) +
                                                               ": " + c.error});
        } else {
            EXPECT_TRUE(this->Errors().empty());
        }
    }
}

TYPED_TEST(WatchdogRules, SecondStartIsRefusedWithoutTouchingTheDevice) {
    ASSERT_EQ(this->wdt.Start(0, 0, 255000), EAPI_STATUS_SUCCESS);
    // Discards the first start's traffic so that only the refused starts are checked.
    this->wdt.Sent();
    // The running check comes before the argument checks.
    EXPECT_EQ(this->wdt.Start(1, 1, 300000), EAPI_STATUS_RUNNING);
    EXPECT_EQ(this->wdt.Start(0, 0, 1000), EAPI_STATUS_RUNNING);
    EXPECT_TRUE(this->wdt.Sent().empty());
    const std::string refused = std::string(TypeParam::kStartName) +
                                ": Watchdog alread runing, need to stop before starting\n";
    // Each refused start adds exactly one report.
    EXPECT_EQ(this->Errors(), (std::vector<std::string>{refused, refused}));
}

TYPED_TEST(WatchdogRules, TriggerBeforeStartIsRefusedAndSendsNothing) {
    EXPECT_EQ(this->wdt.Trigger(), EAPI_STATUS_ERROR);
    EXPECT_TRUE(this->wdt.Sent().empty());
    EXPECT_EQ(this->Errors(),
              std::vector<std::string>{std::string(TypeParam::kTriggerName) +
                                       ": Watchdog Disabled therefore not possible to trigger\n"});
}

TYPED_TEST(WatchdogRules, StopIsSentWhateverTheFlagSays) {
    // Stopped already: the stop is still sent, as the device may run a watchdog that this
    // process did not start.
    EXPECT_EQ(this->wdt.Stop(), EAPI_STATUS_SUCCESS);
    // The stop is sent although the flag is clear.
    EXPECT_EQ(this->wdt.Sent(), std::vector<std::string>{"stop"});

    ASSERT_EQ(this->wdt.Start(0, 0, 2000), EAPI_STATUS_SUCCESS);
    this->wdt.Sent();
    EXPECT_EQ(this->wdt.Stop(), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(this->wdt.Sent(), std::vector<std::string>{"stop"});
    EXPECT_FALSE(this->wdt.Running());
    EXPECT_FALSE(this->wdt.DeviceRunning());
    EXPECT_EQ(this->wdt.Trigger(), EAPI_STATUS_ERROR);
    // The stop cleared the flag, so a new start is accepted.
    EXPECT_EQ(this->wdt.Start(0, 0, 2000), EAPI_STATUS_SUCCESS);  // may start again
}

TYPED_TEST(WatchdogRules, FailedStopKeepsTheFlag) {
    ASSERT_EQ(this->wdt.Start(0, 0, 2000), EAPI_STATUS_SUCCESS);
    this->wdt.FailEveryRequest(true);
    // The stop fails but the flag stays set, so a trigger is still allowed afterwards.
    EXPECT_EQ(this->wdt.Stop(), EAPI_STATUS_ERROR);
    EXPECT_TRUE(this->wdt.Running());
    EXPECT_TRUE(this->Errors().empty());  // the failed request has no message
    this->wdt.FailEveryRequest(false);
    this->wdt.Sent();
    EXPECT_EQ(this->wdt.Trigger(), EAPI_STATUS_SUCCESS);
    // 2000 ms was kept as 2 seconds, which the EC trigger writes again.
    EXPECT_EQ(this->wdt.Sent(), TypeParam::TriggerSent(2));
}

// With the handle invalid the start fails and sets no flag, so the trigger is refused too. Nothing
// reaches the device.
TYPED_TEST(WatchdogRules, WithoutTheDeviceStartAndStopFail) {
    this->wdt.RemoveDevice();
    EXPECT_EQ(this->wdt.Start(0, 0, 1000), EAPI_STATUS_ERROR);
    EXPECT_FALSE(this->wdt.Running());
    EXPECT_EQ(this->wdt.Stop(), EAPI_STATUS_ERROR);
    EXPECT_EQ(this->wdt.Trigger(), EAPI_STATUS_ERROR);
    EXPECT_TRUE(this->wdt.Sent().empty());
}

}  // namespace
