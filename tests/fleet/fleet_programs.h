// The programs the fleet tests run: this build's (their paths), the machine's (promtool,
// prometheus, systemd-analyze), and a program running in the background for an end-to-end
// test (a daemon, a server).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

inline constexpr const char* kWatchdogdPath = WATCHDOGD_PATH;
inline constexpr const char* kExporterPath = EXPORTER_PATH;
inline constexpr const char* kEapiPath = EAPI_TOOL_PATH;

// A program of the machine, found on PATH; "" when there is none.
std::string FindTool(const std::string& name);

// A program running in a system root of its own, with its standard output and error in files
// of that root. It is killed and reaped when the test ends, whatever happened.
class BackgroundProgram {
  public:
    // `environment`: extra NAME=VALUE settings besides EAPI_ROOT=root.
    BackgroundProgram(const char* path, std::vector<std::string> args,
                      const std::filesystem::path& root, std::vector<std::string> environment = {},
                      const std::string& name = "program");
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    bool Running();
    void Signal(int number);

    // The exit code (128 + the signal for a killed program) once it has ended, waiting at most
    // `timeout`; nothing while it still runs.
    std::optional<int> WaitExit(std::chrono::milliseconds timeout);

    // What it has written to standard error so far.
    std::string Err() const;
    // Waits at most `timeout` for `text` to appear on standard error.
    bool WaitForErr(const std::string& text, std::chrono::milliseconds timeout);

  private:
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
    std::filesystem::path errPath_;
};

}  // namespace testing_support
