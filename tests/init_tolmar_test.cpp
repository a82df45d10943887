// Opening the TOLMAR device: the HWMON configuration first (no configuration, no device),
// then the device, starting the installed TOLMAR service when it is not there; and the
// HWMON configuration loader itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/tolmarclient.h"
#include "lib/tolmarhwmon.h"
#include "lib/tolmarhwmvalues.h"
#include "lib/velmarstate.h"
#include "tests/support/fake_platform.h"

namespace {

using testing_support::FakePlatform;

// Tests opening the TOLMAR device and loading the HWMON configuration against a fake platform that
// records what the code does through its registry, service control, device router and UI. Each
// test starts from reset shared state and a registry that holds only the empty HWMON key. SetUp
// makes starting the TOLMAR service mark the device present, so an open that starts the service
// succeeds when it tries again. Device tests check the handle, the last error, the service-manager
// calls and how often the device path was opened. Loader tests read the factors, subtrahends and
// node counts back from the shared state.
const std::string kHwmon = "SOFTWARE\\ZEP\\TOLMAR\\HWMON";

class InitTolmarTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The loader writes to state shared across tests, so it is reset here and again in
        // TearDown to keep one test's values out of the next.
        VelmarResetState();
        board.registry.AddKey(kHwmon);
        // The hook returns success for any name, but only the name TOLMAR makes the device appear,
        // which is what lets the second open after a start succeed.
        board.serviceControl.onStart = [this](const std::string& name) -> uint32_t {
            if (name == "TOLMAR") {
                board.tolmar.present = true;
            }
            return win::kErrorSuccess;
        };
    }
    void TearDown() override { VelmarResetState(); }

    // Counts every open of the device path, failed ones included: 2 when the service path is taken
    // (one open before it, one after) and 0 when the configuration is missing.
    int TolmarOpens() const {
        return static_cast<int>(
            std::count(board.router.opened.begin(), board.router.opened.end(), "\\\\.\\TolmarDev"));
    }
    const TolmarVoltScale& Scale() const { return Velmar().tolmarHwmValues.scale; }

    FakePlatform board;
};

TEST_F(InitTolmarTest, NoHwmonKeyMeansNoDevice) {
    // Replacing the registry drops the HWMON key, so the open must fail before it touches the
    // device or the service manager, even though the device is present and the service is
    // installed.
    board.registry = testing_support::FakeRegistry{};
    board.tolmar.present = true;
    board.serviceControl.Install("TOLMAR");
    EXPECT_EQ(TolmarOpenDevice(), win::kInvalidHandle);
    EXPECT_EQ(platform::GetLastError(), win::kErrorCantOpen);
    EXPECT_EQ(TolmarOpens(), 0);
    EXPECT_TRUE(board.serviceControl.calls.empty());
}

TEST_F(InitTolmarTest, PresentDeviceOpensAtTheFirstAttempt) {
    board.tolmar.present = true;
    EXPECT_EQ(TolmarOpenDevice(), FakePlatform::kTolmarHandle);
    EXPECT_EQ(board.tolmar.openAccess, win::kGenericRead | win::kGenericWrite);
    EXPECT_EQ(board.tolmar.openShare, win::kFileShareRead);
    EXPECT_EQ(board.tolmar.openDisposition, win::kOpenExisting);
    EXPECT_TRUE(board.serviceControl.calls.empty());
    // The configuration key opened on the way to the device must be closed again.
    EXPECT_EQ(board.registry.OpenHandles(), 0);
}

TEST_F(InitTolmarTest, InstalledServiceIsStartedButNeverCreated) {
    board.serviceControl.Install("TOLMAR");
    EXPECT_EQ(TolmarOpenDevice(), FakePlatform::kTolmarHandle);
    EXPECT_EQ(board.serviceControl.calls,
              (std::vector<std::string>{"OpenManager", "Open TOLMAR", "Start TOLMAR"}));
    EXPECT_EQ(board.serviceControl.managerAccess,
              std::vector<uint32_t>{win::kScManagerCreateService});
    EXPECT_EQ(board.serviceControl.serviceAccess, std::vector<uint32_t>{win::kServiceStart});
    // The first open fails because the device is absent; the second follows the service start.
    EXPECT_EQ(TolmarOpens(), 2);
    EXPECT_EQ(board.serviceControl.OpenHandles(), 0);
}

TEST_F(InitTolmarTest, MissingServiceIsLeftMissing) {
    EXPECT_EQ(TolmarOpenDevice(), win::kInvalidHandle);
    EXPECT_EQ(board.serviceControl.calls, (std::vector<std::string>{"OpenManager", "Open TOLMAR"}));
    EXPECT_TRUE(board.serviceControl.created.empty());
    EXPECT_TRUE(board.ui.boxes.empty());
    EXPECT_EQ(TolmarOpens(), 2);
    EXPECT_EQ(board.serviceControl.OpenHandles(), 0);
}

TEST_F(InitTolmarTest, NoServiceManagerGoesToTheDebugger) {
    board.serviceControl.openManagerError = win::kErrorAccessDenied;
    EXPECT_EQ(TolmarOpenDevice(), win::kInvalidHandle);
    // A manager that cannot be opened is reported only to the debugger output, and the second
    // device open still happens.
    EXPECT_EQ(board.ui.debug, std::vector<std::string>{"Open SCM failed"});
    EXPECT_EQ(TolmarOpens(), 2);
}

TEST_F(InitTolmarTest, HwmonDefaultsWithAnEmptyKey) {
    EXPECT_TRUE(TolmarLoadHwmonConfig());
    // With no values at all: ten voltage nodes with factor 0.016 and subtrahend 0, five fan nodes
    // and three temperature nodes.
    EXPECT_EQ(Scale().nodes, 10u);
    for (int n = 0; n < 10; ++n) {
        EXPECT_FLOAT_EQ(Scale().factor[n], 0.016f);
        EXPECT_FLOAT_EQ(Scale().subtrahend[n], 0.0f);
    }
    EXPECT_EQ(Velmar().tolmarHwmon.fanNodes, 5u);
    EXPECT_EQ(Velmar().tolmarHwmon.tempNodes, 3u);
    EXPECT_EQ(board.registry.openAccess, std::vector<uint32_t>{win::kKeyRead});
    EXPECT_EQ(board.registry.OpenHandles(), 0);
}

TEST_F(InitTolmarTest, FactorsAndSubtrahends) {
    struct Node {
        int n;
        const char* factor;      // null: no value
        const char* subtrahend;  // null: no value
        float expectFactor;
        float expectSubtrahend;
    };
    // Factor strings that do not parse, or that are too long, keep 0.016. A subtrahend is read
    // only after a negative factor, and one that does not parse gives 0.
    const Node nodes[] = {
        {1, "-0.1", "5.0", -0.1f, 5.0f},
        {2, "0.5", "7", 0.5f, 0.0f},  // positive factor: the subtrahend is not read
        {3, "abc", nullptr, 0.016f, 0.0f},
        {4, "0.0123456789012345678", nullptr, 0.016f, 0.0f},  // longer than the 16-byte area
        {5, "-2", "x", -2.0f, 0.0f},
        {9, "1.25", nullptr, 1.25f, 0.0f},
    };
    for (const Node& node : nodes) {
        const std::string digit = std::to_string(node.n);
        if (node.factor != nullptr) {
            board.registry.SetString(kHwmon, "VIN" + digit + "Factor", node.factor);
        }
        if (node.subtrahend != nullptr) {
            board.registry.SetString(kHwmon, "VIN" + digit + "Subtra", node.subtrahend);
        }
    }
    ASSERT_TRUE(TolmarLoadHwmonConfig());
    for (const Node& node : nodes) {
        SCOPED_TRACE(node.n);
        EXPECT_FLOAT_EQ(Scale().factor[node.n], node.expectFactor);
        EXPECT_FLOAT_EQ(Scale().subtrahend[node.n], node.expectSubtrahend);
    }
    const auto& queried = board.registry.queried;
    EXPECT_EQ(std::count(queried.begin(), queried.end(), "VIN2Subtra"), 0);
    // Node 1 has a negative factor, so its subtrahend is queried exactly once.
    EXPECT_EQ(std::count(queried.begin(), queried.end(), "VIN1Subtra"), 1);
    // The counts come after the factors, in this order.
    EXPECT_EQ(std::vector<std::string>(queried.end() - 3, queried.end()),
              (std::vector<std::string>{"FANNODES", "TMPNODES", "VINNODES"}));
}

TEST_F(InitTolmarTest, VoltageCountAppliesFromTheNextLoad) {
    // The factors are read with the count from before this load, 10, so VIN5 is still read, and
    // only then does the count become 4.
    board.registry.SetDword(kHwmon, "VINNODES", 4);
    board.registry.SetString(kHwmon, "VIN5Factor", "2.5");
    ASSERT_TRUE(TolmarLoadHwmonConfig());
    EXPECT_EQ(Scale().nodes, 4u);
    EXPECT_FLOAT_EQ(Scale().factor[5], 2.5f);  // read with the previous count of 10

    board.registry.SetString(kHwmon, "VIN5Factor", "3.5");
    board.registry.SetString(kHwmon, "VIN0Factor", "0.25");
    board.registry.queried.clear();
    ASSERT_TRUE(TolmarLoadHwmonConfig());
    EXPECT_FLOAT_EQ(Scale().factor[0], 0.25f);
    // The second load uses the count of 4, so it reads and resets only nodes 0 to 3.
    EXPECT_FLOAT_EQ(Scale().factor[5], 2.5f);  // outside the count: neither reset nor read
    EXPECT_EQ(
        std::count(board.registry.queried.begin(), board.registry.queried.end(), "VIN4Factor"), 0);
}

TEST_F(InitTolmarTest, ReloadResetsTheFactorsFirst) {
    board.registry.SetString(kHwmon, "VIN0Factor", "2.0");
    ASSERT_TRUE(TolmarLoadHwmonConfig());
    EXPECT_FLOAT_EQ(Scale().factor[0], 2.0f);
    // Loading with the key gone returns false, but it first puts factor 0 back to its default.
    board.registry = testing_support::FakeRegistry{};
    EXPECT_FALSE(TolmarLoadHwmonConfig());
    EXPECT_FLOAT_EQ(Scale().factor[0], 0.016f);
}

TEST_F(InitTolmarTest, NodeCounts) {
    struct Case {
        uint32_t vinNodes;
        uint16_t expect;
    };
    // The low 16 bits count; above the ten nodes the tables hold, the count stays at ten.
    for (const Case& c : {Case{3, 3}, Case{0x10003, 3}, Case{10, 10}, Case{20, 10}, Case{0, 0}}) {
        SCOPED_TRACE(c.vinNodes);
        VelmarResetState();
        board.registry.SetDword(kHwmon, "VINNODES", c.vinNodes);
        ASSERT_TRUE(TolmarLoadHwmonConfig());
        EXPECT_EQ(Scale().nodes, c.expect);
    }
    board.registry.SetDword(kHwmon, "FANNODES", 2);
    // A one-byte binary value is taken as a count just as a DWORD is.
    board.registry.SetRaw(kHwmon, "TMPNODES", win::kRegBinary, {1});
    ASSERT_TRUE(TolmarLoadHwmonConfig());
    EXPECT_EQ(Velmar().tolmarHwmon.fanNodes, 2u);
    EXPECT_EQ(Velmar().tolmarHwmon.tempNodes, 1u);
    board.registry.SetRaw(kHwmon, "TMPNODES", win::kRegBinary, {});
    ASSERT_TRUE(TolmarLoadHwmonConfig());
    EXPECT_EQ(Velmar().tolmarHwmon.tempNodes, 1u);  // an empty value keeps the count
}

}  // namespace
