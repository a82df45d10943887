/*
 * Runs each command between library initialisation and teardown, and reports failures on stderr
 * with an "eapi: " prefix and the exit code to return. RunWithLibrary calls EApiLibUnInitialize
 * after the command even when the command throws a std::exception. Failed names the EApi function
 * together with its decoded status.
 */
#include "tools/eapi/session.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "include/EApi.h"
#include "tools/eapi/status_names.h"

namespace eapi_cli {

namespace {

void PrintError(const std::string& message) {
    std::fprintf(stderr, "eapi: %s\n", message.c_str());
}

// The system root the library looked in, and what to do when it has no board device.
std::string NoBoardHint() {
    const char* chosen = std::getenv("EAPI_ROOT");
    const bool set = chosen != nullptr && chosen[0] != '\0';
    // An unset or empty EAPI_ROOT falls back to the default root, the same one the help text
    // gives.
    const std::string root = set ? chosen : "/var/lib/eapi";
    const std::string where = "the system root " + root + (set ? " (EAPI_ROOT)" : "");
    std::error_code error;
    // The error_code form of is_directory does not throw, so a root that cannot be checked is
    // treated like a missing one.
    if (!std::filesystem::is_directory(root, error)) {
        return where + " does not exist; install a simulated board there with 'EAPI_ROOT=" + root +
               " eapi-sim-install BOARD.json [PROFILE_FOLDER]'" +
               (set ? ", or set EAPI_ROOT to the root you meant" : "");
    }
    return "no board device could be opened in " + where +
           ": is a board (or a simulated board) installed there? EAPI_DEBUG=1 shows why";
}

}  // namespace

int RunWithLibrary(const std::function<int()>& command) {
    const EApiStatus_t opened = EApiLibInitialize();
    if (opened != EAPI_STATUS_SUCCESS) {
        // When initialisation fails the command is never run, and exit code 3 keeps this case
        // apart from a failing EApi function.
        Failed("EApiLibInitialize", opened, NoBoardHint());
        return kExitNoBoard;
    }
    int result = kExitFailed;
    try {
        result = command();
    } catch (const std::exception& error) {
        PrintError(error.what());
        result = kExitFailed;
    }
    const EApiStatus_t closed = EApiLibUnInitialize();
    if (closed != EAPI_STATUS_SUCCESS) {
        Failed("EApiLibUnInitialize", closed);
        // A teardown failure turns success into kExitFailed, but a usage or failure code that the
        // command already returned is kept.
        if (result == kExitOk) {
            result = kExitFailed;
        }
    }
    return result;
}

int Failed(const char* function, uint32_t status, const std::string& hint) {
    PrintError(std::string(function) + " failed: " + DescribeStatus(status));
    if (!hint.empty()) {
        std::fprintf(stderr, "  %s\n", hint.c_str());
    }
    return kExitFailed;
}

int Refused(const std::string& message) {
    PrintError(message);
    return kExitUsage;
}

void Emit(bool json, const nlohmann::ordered_json& document, const std::string& text) {
    // JSON is indented by two and given a trailing newline, while text is printed exactly as
    // given.
    const std::string out = json ? document.dump(2) + "\n" : text;
    std::fputs(out.c_str(), stdout);
}

}  // namespace eapi_cli
