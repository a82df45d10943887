// quendal import-eapi|import-tolmar|delete FOLDER
//
// Runs one entry of the profile import action as the installer would, with FOLDER as its
// CustomActionData. Exit status 0 when the action did its work (the board's profile file
// imported, or the folder removed), 1 when not, 2 for a usage error.
#include <cstdio>
#include <cstring>

#include "setup/host/action_host.h"
#include "setup/quendal/quendal.h"

int main(int argc, char** argv) {
    const char* command = argc == 3 ? argv[1] : "";
    const bool importEapi = std::strcmp(command, "import-eapi") == 0;
    const bool importTolmar = std::strcmp(command, "import-tolmar") == 0;
    const bool remove = std::strcmp(command, "delete") == 0;
    if (!importEapi && !importTolmar && !remove) {
        std::fprintf(stderr, "usage: quendal import-eapi|import-tolmar|delete FOLDER\n");
        return 2;
    }
    setup_host::ActionHost host;
    host.SetCustomActionData(argv[2]);
    QuendalOutcome outcome;
    if (remove) {
        RemoveProfileFolder(setup_host::ActionHost::kInstall, &outcome);
    } else {
        ImportProfile(importEapi ? ProfileKind::kEapi : ProfileKind::kTolmar,
                      setup_host::ActionHost::kInstall, &outcome);
    }
    if (outcome.result != QuendalResult::kDone) {
        std::fprintf(stderr, "quendal: %s\n", outcome.problem.c_str());
        return 1;
    }
    if (remove) {
        std::printf("Removed %s\n", argv[2]);
    } else {
        std::printf("Board %s: %zu values imported from %s\n", outcome.boardId.c_str(),
                    outcome.values, outcome.path.c_str());
    }
    return 0;
}
