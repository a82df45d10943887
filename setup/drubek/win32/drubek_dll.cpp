// Drubek.dll: the Windows Installer calls these with the handle of the running installation.
// The result is the action's: 0, or 2 for a configuration it cannot use.
#include <windows.h>
// The installer's declarations build on the system's.
#include <msiquery.h>

#include "setup/drubek/drubek.h"

namespace {

template <typename Action>
UINT RunAction(Action action, MSIHANDLE install) {
    try {
        return action(install);
    } catch (...) {
        return ERROR_INSTALL_FAILURE;  // out of memory: the service's state is unknown
    }
}

}  // namespace

extern "C" {

UINT WINAPI DrubekInstallDriver(MSIHANDLE install) {
    return RunAction(InstallDriver, install);
}

UINT WINAPI DrubekUnInstallDriver(MSIHANDLE install) {
    return RunAction(UnInstallDriver, install);
}

}  // extern "C"
