#include "lib/tolmarclient.h"

#include "lib/tolmarhwmon.h"
#include "platform/services.h"

namespace {

win::Handle OpenTolmarDevice() {
    return platform::Services().device->Open(kTolmarDevicePath,
                                             win::kGenericRead | win::kGenericWrite,
                                             win::kFileShareRead, win::kOpenExisting);
}

}  // namespace

win::Handle TolmarOpenDevice() {
    // Without its voltage scaling the monitor's values would be wrong: no device then.
    if (!TolmarLoadHwmonConfig()) {
        platform::SetLastError(win::kErrorCantOpen);
        return win::kInvalidHandle;
    }
    const win::Handle device = OpenTolmarDevice();
    if (win::IsUsable(device)) {
        return device;
    }
    // The service is only started here, never created: the installer owns it.
    platform::ServiceControl& scm = *platform::Services().serviceControl;
    const platform::ScHandle manager = scm.OpenManager(win::kScManagerCreateService);
    if (manager == 0) {
        platform::Services().ui->DebugOutput("Open SCM failed");
    } else {
        const platform::ScHandle service =
            scm.Open(manager, kTolmarServiceName, win::kServiceStart);
        scm.CloseServiceHandle(manager);
        if (service != 0) {
            scm.Start(service);
            scm.CloseServiceHandle(service);
        }
    }
    return OpenTolmarDevice();
}
