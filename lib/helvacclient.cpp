#include "lib/helvacclient.h"

#include <string>

#include "drivers/helvac/helvac_ioctl.h"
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

// The guards shared by the three operations, in their order.
bool EcRegGuardsPass(win::Handle device, const EcRegRequest* request) {
    if (device == win::kInvalidHandle) {
        platform::SetLastError(win::kErrorInvalidHandle);
        return false;
    }
    if (request == nullptr) {
        platform::SetLastError(win::kErrorInvalidUserBuffer);
        return false;
    }
    return true;
}

}  // namespace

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

uint32_t EcRegRead(win::Handle device, EcRegRequest* request) {
    if (!EcRegGuardsPass(device, request)) {
        return 0;
    }
    const uint8_t in[3] = {request->addressHigh, request->addressLow, request->data};
    uint8_t out[3] = {0, 0, 0};
    uint32_t returned = 0;
    if (!platform::Services().device->Control(device, helvac::IOCTL_EC_READ_REGISTER, in, sizeof in,
                                              out, sizeof out, &returned)) {
        return 0;  // the record stays as it was
    }
    request->addressHigh = out[0];
    request->addressLow = out[1];
    request->data = out[2];
    return 1;
}

uint32_t EcRegWrite(win::Handle device, EcRegRequest* request) {
    if (!EcRegGuardsPass(device, request)) {
        return 0;
    }
    const uint8_t in[3] = {request->addressHigh, request->addressLow, request->data};
    uint32_t returned = 0;
    return platform::Services().device->Control(device, helvac::IOCTL_EC_WRITE_REGISTER, in,
                                                sizeof in, nullptr, 0, &returned)
               ? 1
               : 0;
}

uint32_t EcRegReadRetry(win::Handle device, EcRegRequest* request, uint32_t attempts) {
    uint32_t tried = 0;
    uint32_t ok = 0;
    do {
        ok = EcRegRead(device, request);
        ++tried;
    } while (ok == 0 && tried < attempts);
    return ok;
}
