// Runs eapi-watchdogd as an operator would, on the default simulated board in a fresh system
// root, with short timeouts on the board's clock (which runs on wall-clock time): the board's
// boot counter tells whether the watchdog reset it. Every wait is bounded.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/fleet/fleet_programs.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::BackgroundProgram;
using testing_support::kEapiPath;
using testing_support::kSimInstallPath;
using testing_support::kSourceDir;
using testing_support::kWatchdogdPath;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempRoot;

// The watchdog resets the board 3 s after the last trigger; the daemon triggers every 500 ms,
// leaving a loaded machine 2.5 s to schedule it.
const std::vector<std::string> kShortTimeouts = {"--timeout", "3000", "--interval", "500"};
// Longer than the timeout: a watchdog left running has surely reset the board by then.
constexpr auto kPastTheTimeout = 4s;
// Bounds for what should happen at once (a start, a stop).
constexpr auto kPromptly = 10s;

class WatchdogDaemon : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(root_.path().empty()) << "no temporary directory";
        const RunResult install = RunProgram(kSimInstallPath,
                                             {std::string(kSourceDir) + "/sim/boards/default.json",
                                              std::string(kSourceDir) + "/sim/boards"},
                                             root_.path());
        ASSERT_EQ(install.exitCode, 0) << install.err;
        boots_ = BootCount();
    }

    uint32_t BootCount() {
        const RunResult run = RunProgram(kEapiPath, {"--json", "info"}, root_.path());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        if (run.exitCode != 0) {
            return 0;
        }
        return nlohmann::json::parse(run.out)["values"]["bootCounter"]["value"].get<uint32_t>();
    }

    // Waits at most `timeout` for the boot counter to reach `count`; the count it saw last.
    uint32_t WaitForBootCount(uint32_t count, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        uint32_t seen = BootCount();
        while (seen < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(200ms);
            seen = BootCount();
        }
        return seen;
    }

    std::unique_ptr<BackgroundProgram> StartDaemon(std::vector<std::string> args,
                                                   std::vector<std::string> environment = {}) {
        auto daemon =
            std::make_unique<BackgroundProgram>(kWatchdogdPath, std::move(args), root_.path(),
                                                std::move(environment), "eapi-watchdogd");
        EXPECT_TRUE(daemon->started());
        EXPECT_TRUE(daemon->WaitForErr("started the watchdog", kPromptly)) << daemon->Err();
        return daemon;
    }

    static std::vector<std::string> With(std::vector<std::string> more) {
        std::vector<std::string> args = kShortTimeouts;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    TempRoot root_{"watchdogd-e2e"};
    uint32_t boots_ = 0;
};

// Running, the daemon keeps the board alive over several timeouts (its check passing); on
// SIGTERM it stops the watchdog, and the board stays up past the timeout.
TEST_F(WatchdogDaemon, KeepsTheBoardAliveAndStopsTheWatchdogOnSigterm) {
    auto daemon = StartDaemon(With({"--check", "true", "--check-timeout", "500"}));
    std::this_thread::sleep_for(3 * 3s);
    EXPECT_TRUE(daemon->Running()) << daemon->Err();
    EXPECT_EQ(BootCount(), boots_) << daemon->Err();

    daemon->Signal(SIGTERM);
    EXPECT_EQ(daemon->WaitExit(kPromptly), 0) << daemon->Err();
    EXPECT_NE(daemon->Err().find("SIGTERM: stopped the watchdog"), std::string::npos)
        << daemon->Err();
    std::this_thread::sleep_for(kPastTheTimeout);
    EXPECT_EQ(BootCount(), boots_);
}

// A daemon killed outright triggers no more: the board resets once, and its watchdog comes
// back stopped.
TEST_F(WatchdogDaemon, KilledDaemonResetsTheBoardOnce) {
    auto daemon = StartDaemon(kShortTimeouts);
    daemon->Signal(SIGKILL);
    EXPECT_EQ(daemon->WaitExit(kPromptly), 128 + SIGKILL);
    EXPECT_EQ(WaitForBootCount(boots_ + 1, 15s), boots_ + 1);
    std::this_thread::sleep_for(kPastTheTimeout);
    EXPECT_EQ(BootCount(), boots_ + 1);
}

// With --no-way-out a clean stop leaves the watchdog running: the board resets.
TEST_F(WatchdogDaemon, NoWayOutLeavesTheWatchdogRunning) {
    auto daemon = StartDaemon(With({"--no-way-out"}));
    daemon->Signal(SIGTERM);
    EXPECT_EQ(daemon->WaitExit(kPromptly), 0) << daemon->Err();
    EXPECT_NE(daemon->Err().find("SIGTERM: leaving the watchdog running (--no-way-out)"),
              std::string::npos)
        << daemon->Err();
    EXPECT_EQ(WaitForBootCount(boots_ + 1, 15s), boots_ + 1);
}

// A check that fails, or takes longer than its timeout, stops the triggers: the board resets,
// and the daemon, still running, says so.
TEST_F(WatchdogDaemon, FailingCheckLetsTheBoardReset) {
    struct Case {
        const char* check;
        const char* said;
    };
    const Case cases[] = {
        {"exit 3", "check 'exit 3' failed (exit status 3): no longer triggering the watchdog"},
        {"sleep 30", "check 'sleep 30' failed (took longer than 300 ms)"},
    };
    for (const Case& c : cases) {
        const uint32_t before = BootCount();
        auto daemon = StartDaemon(With({"--check", c.check, "--check-timeout", "300"}));
        EXPECT_TRUE(daemon->WaitForErr(c.said, kPromptly)) << daemon->Err();
        EXPECT_GE(WaitForBootCount(before + 1, 15s), before + 1) << c.check;
        EXPECT_TRUE(daemon->WaitForErr("the board was reset while the daemon ran", kPromptly))
            << daemon->Err();
        daemon->Signal(SIGTERM);
        EXPECT_EQ(daemon->WaitExit(kPromptly), 0) << daemon->Err();
    }
}

// Another process restarts the watchdog with a shorter timeout than the daemon triggers in:
// the board resets under the daemon, which notices by the boot counter at its first round
// (10 s on, far past the other process's start), says so and starts the watchdog again.
TEST_F(WatchdogDaemon, NoticesAResetUnderIt) {
    auto daemon = StartDaemon({"--timeout", "20000", "--interval", "10000"});
    const RunResult other = RunProgram(kEapiPath, {"wdt", "start", "1000"}, root_.path());
    ASSERT_EQ(other.exitCode, 0) << other.err;
    const std::string said = "the board was reset while the daemon ran (boot counter " +
                             std::to_string(boots_) + " -> " + std::to_string(boots_ + 1) + ")";
    EXPECT_TRUE(daemon->WaitForErr(said, 30s)) << daemon->Err();
    EXPECT_EQ(BootCount(), boots_ + 1);
    daemon->Signal(SIGTERM);
    EXPECT_EQ(daemon->WaitExit(kPromptly), 0) << daemon->Err();
    EXPECT_NE(daemon->Err().find("SIGTERM: stopped the watchdog"), std::string::npos);
}

// Bad settings are refused before the watchdog is touched.
TEST_F(WatchdogDaemon, RefusesSettingsBeforeTouchingTheWatchdog) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* said;
    };
    const Case cases[] = {
        {{"--timeout", "500"}, 2, "--timeout 500 ms is too short"},
        {{"--timeout", "300000"}, 2, "is more than the watchdog takes (255000 ms)"},
        {{"--timeout", "2000", "--interval", "2000"}, 2, "not less than --timeout"},
        {{"--timeout", "-5"}, 2, "--timeout"},
        {{"--check"}, 2, "--check"},
    };
    for (const Case& c : cases) {
        const RunResult run = RunProgram(kWatchdogdPath, c.args, root_.path());
        EXPECT_EQ(run.exitCode, c.exitCode) << testing::PrintToString(c.args) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
    std::this_thread::sleep_for(kPastTheTimeout);
    EXPECT_EQ(BootCount(), boots_);

    TempRoot empty{"watchdogd-no-board"};
    const RunResult noBoard = RunProgram(kWatchdogdPath, kShortTimeouts, empty.path());
    EXPECT_EQ(noBoard.exitCode, 3) << noBoard.err;
    EXPECT_NE(noBoard.err.find("EApiLibInitialize failed"), std::string::npos) << noBoard.err;
}

// The messages of systemd's notification protocol, on a socket the test opens as systemd
// would for a Type=notify unit with WatchdogSec=.
class NotifySocket {
  public:
    explicit NotifySocket(const fs::path& path) : path_(path) {
        fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path_.string().copy(address.sun_path, sizeof address.sun_path - 1);
        bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        timeval wait{0, 100000};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    ~NotifySocket() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }

    bool bound() const { return bound_; }

    // Collects messages until one contains `text`, at most `timeout`; whether one did.
    bool WaitFor(const std::string& text, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            char buffer[4096];
            const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
            if (got > 0) {
                messages_.emplace_back(buffer, static_cast<size_t>(got));
                if (messages_.back().find(text) != std::string::npos) {
                    return true;
                }
            }
        }
        return false;
    }

    const std::vector<std::string>& messages() const { return messages_; }

  private:
    fs::path path_;
    int fd_ = -1;
    bool bound_ = false;
    std::vector<std::string> messages_;
};

TEST_F(WatchdogDaemon, TellsSystemdItIsReadyAndAlive) {
    NotifySocket notify(root_.path() / "notify.sock");
    ASSERT_TRUE(notify.bound());
    // WatchdogSec=0.4: a ping every 200 ms.
    auto daemon = StartDaemon(
        kShortTimeouts,
        {"NOTIFY_SOCKET=" + (root_.path() / "notify.sock").string(), "WATCHDOG_USEC=400000"});
    ASSERT_TRUE(notify.WaitFor("READY=1", kPromptly)) << testing::PrintToString(notify.messages());
    EXPECT_NE(notify.messages().back().find("STATUS=triggering every 500 ms, the board resets "
                                            "3000 ms after the last trigger"),
              std::string::npos)
        << notify.messages().back();
    int pings = 0;
    while (pings < 3 && notify.WaitFor("WATCHDOG=1", 2s)) {
        ++pings;
    }
    EXPECT_EQ(pings, 3) << testing::PrintToString(notify.messages());
    daemon->Signal(SIGTERM);
    EXPECT_TRUE(notify.WaitFor("STOPPING=1", kPromptly))
        << testing::PrintToString(notify.messages());
    EXPECT_EQ(daemon->WaitExit(kPromptly), 0) << daemon->Err();
}

}  // namespace
