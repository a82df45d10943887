// The services of an installer action's process (Quendal.dll, Drubek.dll): no devices, no
// management service; the installer's properties and the firmware window instead.
#include "platform/win32/backends.h"

namespace platform {

UserServices& Services() {
    // Never destroyed: an action may run while the installer unloads the library.
    static UserServices* services = [] {
        using namespace win32_backend;
        auto* s = new UserServices;
        s->threadError = new Win32ThreadError;
        s->registry = new Win32Registry;
        s->serviceControl = new Win32ServiceControl;
        s->files = new Win32Files;
        s->ui = new Win32Ui;
        s->clock = new Win32Clock;
        s->installer = new Win32Installer;
        s->firmware = &ActionFirmware();
        return s;
    }();
    return *services;
}

}  // namespace platform
