#include "lib/eapiinit.h"

#include <string>

#include "drivers/helvac/helvac_ioctl.h"
#include "include/EApi.h"
#include "lib/eapiimplbacklight.h"
#include "lib/eapiimplgpiotolmar.h"
#include "lib/eapiimpli2cec.h"
#include "lib/eapiimplstorage.h"
#include "lib/eapiprofile.h"
#include "lib/eapitrace.h"
#include "lib/tolmarclient.h"
#include "lib/velmarstate.h"
#include "platform/services.h"

namespace {

win::Handle OpenHelvacDevice() {
    return platform::Services().device->Open(helvac::kDevicePath,
                                             win::kGenericRead | win::kGenericWrite,
                                             win::kFileShareRead, win::kOpenExisting);
}

// Starts the HELVAC service, installing it first when it does not exist (once per call).
void HelvacStartService(platform::ScHandle manager) {
    platform::ServiceControl& scm = *platform::Services().serviceControl;
    bool installTried = false;
    for (;;) {
        const platform::ScHandle service =
            scm.Open(manager, kHelvacServiceName, win::kServiceAllAccess);
        if (service != 0) {
            // A start that fails because the driver already runs is as good as a start; any
            // other failure is settled by the second open of the device.
            scm.Start(service);
            scm.CloseServiceHandle(service);
            return;
        }
        if (platform::GetLastError() != win::kErrorServiceDoesNotExist || installTried) {
            return;
        }
        HelvacInstallService();
        installTried = true;
    }
}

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

win::Handle HelvacOpenDevice() {
    const win::Handle device = OpenHelvacDevice();
    if (win::IsUsable(device)) {
        return device;
    }
    platform::ServiceControl& scm = *platform::Services().serviceControl;
    const platform::ScHandle manager = scm.OpenManager(win::kScManagerAllAccess);
    if (manager != 0) {
        HelvacStartService(manager);
        scm.CloseServiceHandle(manager);
    }
    return OpenHelvacDevice();
}

void HelvacInstallService() {
    platform::UserServices& services = platform::Services();

    // The platform reports at most MAX_PATH characters; a failed or oversized answer leaves
    // the directory empty rather than reading an unfilled buffer.
    char systemDirectory[win::kMaxPath + 1] = {};
    const uint32_t length =
        services.files->SystemDirectory(systemDirectory, sizeof systemDirectory);
    const std::string destination =
        std::string(systemDirectory, length < sizeof systemDirectory ? length : 0) +
        kHelvacDriversSubPath;
    const std::string source = services.files->ModuleDirectory() + "\\" + kHelvacDriverFile;
    // Not examined: a missing file shows up as a service that cannot start.
    services.files->Copy(source.c_str(), destination.c_str(), false);

    platform::ServiceControl& scm = *services.serviceControl;
    const platform::ScHandle manager = scm.OpenManager(win::kScManagerAllAccess);
    platform::ServiceConfig config;
    config.name = kHelvacServiceName;
    config.displayName = kHelvacServiceName;
    config.access = win::kServiceAllAccess;
    config.serviceType = win::kServiceKernelDriver;
    config.startType = win::kServiceDemandStart;
    config.errorControl = win::kServiceErrorNormal;
    config.binaryPath = kHelvacImagePath;
    const platform::ScHandle service = manager != 0 ? scm.Create(manager, config) : 0;
    const uint32_t error = platform::GetLastError();

    const char* text = "Unknown error while creating Service.";
    if (service != 0) {
        text = "Driver successfully installed.\n";
    } else if (error == win::kErrorServiceExists) {
        text = "Driver already exists. No action taken.";
    }
    // Modal: initialisation goes on once the user has closed it.
    services.ui->ShowMessage(text, kInstallCaption, win::kMbIconInformation | win::kMbOk);

    if (service != 0) {
        scm.CloseServiceHandle(service);
    }
    if (manager != 0) {
        scm.CloseServiceHandle(manager);
    }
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
