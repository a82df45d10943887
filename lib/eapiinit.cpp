#include "lib/eapiinit.h"

#include "include/EApi.h"
#include "lib/eapiimplbacklight.h"
#include "lib/eapiimplgpiotolmar.h"
#include "lib/eapiimpli2cec.h"
#include "lib/eapiimplstorage.h"
#include "lib/eapiprofile.h"
#include "lib/eapitrace.h"
#include "lib/helvacclient.h"
#include "lib/tolmarclient.h"
#include "lib/velmarstate.h"
#include "platform/services.h"

namespace {

void CloseDevice(win::Handle* handle) {
    if (win::IsUsable(*handle)) {
        platform::Services().device->Close(*handle);
    }
    *handle = win::kInvalidHandle;
}

// The devices, the board profile and the EC-based families, once COM and the display are set
// up and the library is known not to be initialised.
uint32_t OpenDevicesAndPrepare(LibState& lib) {
    lib.ecHandle = HelvacOpenDevice();
    lib.tolmarHandle = TolmarOpenDevice();
    LoadBoardProfile();  // its defaults depend on the EC handle
    if (Velmar().profile.GPIO == kBackendTolmar) {
        TolmarGpioInit();
    }

    if (win::IsUsable(lib.ecHandle) || win::IsUsable(lib.tolmarHandle)) {
        lib.initialised = 1;
        I2cReadMaxBlockLength();
        StorageOpenAreas();
        EAPI_REPORT_LOG(EAPI_STATUS_SUCCESS, "Library Initialized");
        return EAPI_STATUS_SUCCESS;
    }
    // COM, the display device and the profile stay as they are; a later call tries again.
    lib.initialised = 0;
    EAPI_REPORT_ERR(EAPI_STATUS_ERROR, "No Device Found");
    return EAPI_STATUS_ERROR;
}

}  // namespace

void ComInitForWmi() {
    platform::Services().baseBoard->ComInitialize();
}

uint32_t EApiLibInitializeImpl() {
    LibState& lib = Velmar().lib;
    if (lib.comAndDisplay == 0) {
        ComInitForWmi();
        BacklightOpenDisplay();
        lib.comAndDisplay = 1;
    }
    if (lib.initialised == 1) {
        EAPI_REPORT_ERR(EAPI_STATUS_INITIALIZED, "Library Already Initialized");
        return EAPI_STATUS_INITIALIZED;
    }

    try {
        return OpenDevicesAndPrepare(lib);
    } catch (...) {
        // Cut short by a platform failure: the call fails, so the library must not stay
        // initialised, and a later call opens the devices afresh.
        lib.initialised = 0;
        CloseDevice(&lib.ecHandle);
        CloseDevice(&lib.tolmarHandle);
        throw;
    }
}

uint32_t EApiLibUnInitializeImpl() {
    LibState& lib = Velmar().lib;
    // Released even when the library is not initialised: a failed initialisation set them up.
    if (lib.comAndDisplay == 1) {
        platform::Services().baseBoard->ComUninitialize();
        BacklightCloseDisplay();
        lib.comAndDisplay = 0;
    }
    if (lib.initialised == 0) {
        EAPI_REPORT_ERR(EAPI_STATUS_NOT_INITIALIZED, "Library Uninitialized");
        return EAPI_STATUS_NOT_INITIALIZED;
    }

    const bool committed = StorageCommitAreas();
    CloseDevice(&lib.ecHandle);
    CloseDevice(&lib.tolmarHandle);
    // The watchdog keeps running: stopping it is the application's decision.
    lib.initialised = 0;
    // The library is un-initialised either way; a commit the EC did not take is the
    // caller's to know, as its bytes are not saved.
    if (!committed) {
        EAPI_REPORT_ERR(EAPI_STATUS_WRITE_ERROR, "Storage Commit Failed");
        return EAPI_STATUS_WRITE_ERROR;
    }
    EAPI_REPORT_LOG(EAPI_STATUS_SUCCESS, "Library Uninitialized");
    return EAPI_STATUS_SUCCESS;
}
