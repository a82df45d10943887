#include "tools/eapi/session.h"

#include <cstdio>
#include <exception>

#include "include/EApi.h"
#include "tools/eapi/status_names.h"

namespace eapi_cli {

namespace {

void PrintError(const std::string& message) {
    std::fprintf(stderr, "eapi: %s\n", message.c_str());
}

}  // namespace

int RunWithLibrary(const std::function<int()>& command) {
    const EApiStatus_t opened = EApiLibInitialize();
    if (opened != EAPI_STATUS_SUCCESS) {
        Failed("EApiLibInitialize", opened,
               "no board device could be opened: is a board (or a simulated board) installed "
               "in the system root ($EAPI_ROOT, else /var/lib/eapi)?");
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
    const std::string out = json ? document.dump(2) + "\n" : text;
    std::fputs(out.c_str(), stdout);
}

}  // namespace eapi_cli
