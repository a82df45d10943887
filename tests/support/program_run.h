// Running a built program as a user would: in a fresh system root of its own, with the
// exit status, what it printed and how long it took.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// What the build made for the end-to-end runs, or null in a configuration without it.
#ifdef SIM_INSTALL_PATH
inline constexpr const char* kSimInstallPath = SIM_INSTALL_PATH;
#else
inline constexpr const char* kSimInstallPath = nullptr;
#endif
#ifdef EAPI_SOURCE_DIR
inline constexpr const char* kSourceDir = EAPI_SOURCE_DIR;
#else
inline constexpr const char* kSourceDir = nullptr;
#endif

// A fresh, empty folder for one test, removed afterwards. Empty path when none could be made.
class TempRoot {
  public:
    explicit TempRoot(const char* prefix = "e2e");
    ~TempRoot();
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

struct RunResult {
    bool started = false;
    int exitCode = -1;
    std::string out;
    std::string err;
    std::chrono::milliseconds elapsed{0};
};

// Runs a program with EAPI_ROOT set to root and standard input from /dev/null (no
// terminal). Standard error goes to a file in root so that a chatty library cannot block the
// pipe, or to `errFile` when given (a root that does not exist).
RunResult RunProgram(const char* path, std::vector<std::string> args,
                     const std::filesystem::path& root, const std::filesystem::path& errFile = {});

// The null-terminated list of C strings that posix_spawn takes for an argument vector or an
// environment, pointing into `strings` (which must outlive it).
std::vector<char*> SpawnList(std::vector<std::string>& strings);

}  // namespace testing_support
