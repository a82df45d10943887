/*
 * Installs the host's installer and debug channel into the process-wide services while it lives,
 * keeping a copy of the earlier ones so that message boxes still reach the earlier interface and
 * the destructor can put everything back.
 */
#include "setup/host/action_host.h"

#include <cstdio>

namespace setup_host {

// saved_ is copied before anything is replaced, so it holds the earlier services.
ActionHost::ActionHost() : saved_(platform::Services()) {
    platform::Services().installer = &installer_;
    platform::Services().ui = this;
}

ActionHost::~ActionHost() {
    platform::Services() = saved_;
}

void ActionHost::SetCustomActionData(const std::string& value) {
    installer_.properties["CustomActionData"] = value;
}

int ActionHost::ShowMessage(const char* text, const char* caption, uint32_t flags) {
    return saved_.ui->ShowMessage(text, caption, flags);
}

// Each message ends in exactly one line feed.
void ActionHost::DebugOutput(const char* text) {
    // A null text prints as an empty line.
    std::string line = text != nullptr ? text : "";
    if (line.empty() || line.back() != '\n') {
        line.push_back('\n');
    }
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace setup_host
