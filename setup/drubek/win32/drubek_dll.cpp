// Drubek.dll: the Windows Installer calls these with the handle of the running installation.
// The result is the action's: 0, or 2 for a configuration it cannot use.
#include <windows.h>
// The installer's declarations build on the system's.
#include <msiquery.h>

#include "platform/services.h"
#include "setup/drubek/drubek.h"

namespace {

// The entries report an unusable configuration to the debug channel themselves.
template <typename Action>
UINT RunAction(Action action, MSIHANDLE install, const char* stopped) {
    try {
        return action(install);
    } catch (...) {
        platform::Services().ui->DebugOutput(stopped);
        return ERROR_INSTALL_FAILURE;  // out of memory: the service's state is unknown
    }
}

}  // namespace

extern "C" {

UINT WINAPI DrubekInstallDriver(MSIHANDLE install) {
    return RunAction(InstallDriver, install,
                     "Drubek InstallDriver: out of memory, stopped part-way");
}

UINT WINAPI DrubekUnInstallDriver(MSIHANDLE install) {
    return RunAction(UnInstallDriver, install,
                     "Drubek UnInstallDriver: out of memory, stopped part-way");
}

}  // extern "C"
