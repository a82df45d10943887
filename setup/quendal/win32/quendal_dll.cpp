// Quendal.dll: the Windows Installer calls these with the handle of the running installation.
// Every entry returns 0 (ERROR_SUCCESS), as the action never stops an installation.
#include <windows.h>
// The installer's declarations build on the system's.
#include <msiquery.h>

#include "setup/quendal/quendal.h"

namespace {

template <typename Action>
UINT RunAction(Action action, MSIHANDLE install) {
    try {
        action(install);
    } catch (...) {
        // Out of memory in the middle of an import: the installation goes on all the same.
    }
    return ERROR_SUCCESS;
}

}  // namespace

extern "C" {

UINT WINAPI QuendalImportEAPIProfile(MSIHANDLE install) {
    return RunAction(ImportEAPIProfile, install);
}

UINT WINAPI QuendalImportTolmarProfile(MSIHANDLE install) {
    return RunAction(ImportTolmarProfile, install);
}

UINT WINAPI QuendalDeleteProfile(MSIHANDLE install) {
    return RunAction(DeleteProfile, install);
}

}  // extern "C"
