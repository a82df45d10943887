#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/linux/backends.h"

namespace platform::linux_backend {

namespace {

// One notice or debug line on the terminal, ending in exactly one line feed.
void PrintLine(const std::string& line) {
    std::string text = line;
    if (text.empty() || text.back() != '\n') {
        text.push_back('\n');
    }
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace

// Nobody is there to press OK: the notice is shown and answered at once.
int LinuxUi::ShowMessage(const char* text, const char* caption, uint32_t) {
    PrintLine(std::string("[") + (caption != nullptr ? caption : "") + "] " +
              (text != nullptr ? text : ""));
    return win::kIdOk;
}

void LinuxUi::DebugOutput(const char* text) {
    if (DebugListening() && text != nullptr) {
        PrintLine(text);
    }
}

// Read at every use: a program may turn the channel on or off while it runs.
bool LinuxUi::DebugListening() {
    const char* enabled = std::getenv("EAPI_DEBUG");
    return enabled != nullptr && enabled[0] != '\0';
}

}  // namespace platform::linux_backend
