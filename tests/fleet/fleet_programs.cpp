/*
 * Helpers for tests that run the built programs as separate processes. FindTool looks a name up
 * along PATH, and BackgroundProgram starts a program with posix_spawn: stdin from /dev/null,
 * stdout and stderr into files named after it in the given root, and EAPI_ROOT set to that root.
 * Err rereads the stderr file on each call, so WaitForErr polls it until the text appears or time
 * runs out. WaitExit reaps the child once and caches its status, which Running, Signal and the
 * destructor build on.
 */
#include "tests/fleet/fleet_programs.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/program_run.h"

// The parent's environment, copied below into the child's, minus the names the caller overrides.
extern char** environ;

namespace testing_support {

namespace {

constexpr std::chrono::milliseconds kPoll{20};

}  // namespace

// Tries each PATH folder in order and returns the first candidate that access() reports
// executable, or "" if none is. With PATH "/a:/b": start 0, end 2 gives "/a/name"; start 3, end 5
// gives "/b/name"; start 6 exceeds the size 5 and the search ends.
std::string FindTool(const std::string& name) {
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The <= lets a trailing empty entry be tried: find returns npos there, and min clamps end to
    // the size.
    while (start <= folders.size()) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::filesystem::path candidate =
            std::filesystem::path(folders.substr(start, end - start)) / name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
        start = end + 1;
    }
    return "";
}

BackgroundProgram::BackgroundProgram(const char* path, std::vector<std::string> args,
                                     const std::filesystem::path& root,
                                     std::vector<std::string> environment, const std::string& name)
    : errPath_(root / (name + ".stderr")) {
    const std::filesystem::path outPath = root / (name + ".stdout");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);

    std::vector<std::string> envStrings;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string setting = *e;
        // The key keeps its '=', e.g. "PATH=", so an extra "PATHX=1" does not displace an
        // inherited PATH.
        const std::string key = setting.substr(0, setting.find('=') + 1);
        // An inherited EAPI_ROOT is always dropped, and so is any variable the caller supplies in
        // `environment`, so each of these names appears once.
        bool replaced = key == "EAPI_ROOT=";
        for (const std::string& extra : environment) {
            replaced = replaced || extra.rfind(key, 0) == 0;
        }
        if (!replaced) {
            envStrings.push_back(setting);
        }
    }
    envStrings.push_back("EAPI_ROOT=" + root.string());
    envStrings.insert(envStrings.end(), environment.begin(), environment.end());
    std::vector<char*> envp = SpawnList(envStrings);
    std::string program = path;
    // The program's path becomes argv[0], ahead of the caller's arguments.
    args.insert(args.begin(), program);
    std::vector<char*> argv = SpawnList(args);
    pid_t pid = 0;
    // pid_ is assigned only when the spawn succeeds.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        pid_ = pid;
    }
    posix_spawn_file_actions_destroy(&actions);
}

BackgroundProgram::~BackgroundProgram() {
    if (Running()) {
        // The kill is followed by waitpid so the child is reaped rather than left as a zombie.
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

bool BackgroundProgram::Running() {
    // A zero timeout makes WaitExit a single non-blocking check.
    return started() && !WaitExit(std::chrono::milliseconds(0));
}

void BackgroundProgram::Signal(int number) {
    if (Running()) {
        kill(pid_, number);
    }
}

std::optional<int> BackgroundProgram::WaitExit(std::chrono::milliseconds timeout) {
    // Once reaped, the status is kept, since waitpid cannot report the same child a second time.
    if (exitCode_ || !started()) {
        return exitCode_;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // Death by a signal is reported as 128 plus its number, as shells do: SIGTERM (15)
            // gives 143.
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return exitCode_;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(kPoll);
    }
}

std::string BackgroundProgram::Err() const {
    std::ifstream in(errPath_);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool BackgroundProgram::WaitForErr(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (Err().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

}  // namespace testing_support
