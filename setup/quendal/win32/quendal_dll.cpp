// Quendal.dll: the Windows Installer calls these with the handle of the running installation.
// Every entry returns 0 (ERROR_SUCCESS), as the action never stops an installation.
#include <windows.h>
// The installer's declarations build on the system's.
#include <msiquery.h>

#include "platform/services.h"
#include "setup/quendal/quendal.h"

namespace {

// The entries report what they did not do to the debug channel themselves.
template <typename Action>
UINT RunAction(Action action, MSIHANDLE install, const char* stopped) {
    try {
        action(install);
    } catch (...) {
        // Out of memory in the middle of an import: the installation goes on all the same.
        platform::Services().ui->DebugOutput(stopped);
    }
    return ERROR_SUCCESS;
}

}  // namespace

extern "C" {

UINT WINAPI QuendalImportEAPIProfile(MSIHANDLE install) {
    return RunAction(ImportEAPIProfile, install,
                     "Quendal ImportEAPIProfile: out of memory, stopped part-way");
}

UINT WINAPI QuendalImportTolmarProfile(MSIHANDLE install) {
    return RunAction(ImportTolmarProfile, install,
                     "Quendal ImportTolmarProfile: out of memory, stopped part-way");
}

UINT WINAPI QuendalDeleteProfile(MSIHANDLE install) {
    return RunAction(DeleteProfile, install,
                     "Quendal DeleteProfile: out of memory, stopped part-way");
}

}  // extern "C"
