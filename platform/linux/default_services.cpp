// The services of a process on a Linux machine: the backends on the system-wide root
// ($EAPI_ROOT or /var/lib/eapi), real time and the terminal.
#include "platform/linux/backends.h"

namespace platform {

UserServices& Services() {
    // Never destroyed: the library's process-detach teardown may still use them at exit.
    static UserServices* services = [] {
        using namespace linux_backend;
        auto* s = new UserServices;
        auto* clock = new LinuxClock;
        auto* ui = new LinuxUi;
        auto* backend = new LinuxBackend(SystemPaths::Default(), *clock, *ui);
        s->threadError = new LinuxThreadError;
        s->clock = clock;
        s->ui = ui;
        backend->InstallInto(*s);
        return s;
    }();
    return *services;
}

namespace linux_backend {

LinuxBackend::LinuxBackend(SystemPaths paths, platform::Clock& clock, platform::Ui& driverDebug)
    : system(std::move(paths), clock, driverDebug) {}

void LinuxBackend::InstallInto(platform::UserServices& services) {
    services.registry = &registry;
    services.serviceControl = &serviceControl;
    services.device = &device;
    services.files = &files;
    services.baseBoard = &baseBoard;
    services.installer = &installer;
    services.firmware = &firmware;
}

}  // namespace linux_backend

}  // namespace platform
