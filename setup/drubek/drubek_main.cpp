// drubek install|uninstall CONFIG_FILE
//
// Runs the driver-service installer action as the installer would, with CONFIG_FILE as its
// CustomActionData, and prints its messages. Exit status 0 when the service ended as asked
// (installed and running; stopped and deleted, or not there), 1 when not, 2 for a usage
// error or an unusable configuration.
#include <cstdio>
#include <cstring>

#include "setup/drubek/drubek.h"
#include "setup/host/action_host.h"

int main(int argc, char** argv) {
    const bool install = argc == 3 && std::strcmp(argv[1], "install") == 0;
    const bool uninstall = argc == 3 && std::strcmp(argv[1], "uninstall") == 0;
    if (!install && !uninstall) {
        std::fprintf(stderr, "usage: drubek install|uninstall CONFIG_FILE\n");
        return 2;
    }
    setup_host::ActionHost host;
    host.SetCustomActionData(argv[2]);
    DrubekOutcome outcome;
    const uint32_t result = install
                                ? InstallDriverService(setup_host::ActionHost::kInstall, &outcome)
                                : RemoveDriverService(setup_host::ActionHost::kInstall, &outcome);
    if (result == kDrubekConfigUnusable) {
        std::fprintf(stderr, "drubek: unusable configuration: %s\n", outcome.problem.c_str());
        return 2;
    }
    return outcome.done ? 0 : 1;
}
