// The services of a process on a Linux machine: the backends on the system-wide root
// ($EAPI_ROOT or /var/lib/eapi), real time and the terminal.
#include "platform/linux/backends.h"

namespace platform {

namespace {

linux_backend::LinuxBackend* g_backend = nullptr;  // set once Services() has made it

// The drivers a library loaded leave with it: when the library is unloaded (dlclose) and
// loaded again, its new copy starts them afresh rather than finding them started by a copy
// that is gone. Runs after the library's own process-detach teardown.
__attribute__((destructor(101))) void UnloadDrivers() {
    if (g_backend != nullptr) {
        g_backend->device.Reset();
    }
}

}  // namespace

UserServices& Services() {
    // Never destroyed: the library's process-detach teardown may still use them at exit.
    static UserServices* services = [] {
        using namespace linux_backend;
        auto* s = new UserServices;
        auto* clock = new LinuxClock;
        auto* ui = new LinuxUi;
        auto* backend = new LinuxBackend(SystemPaths::Default(), *clock, *ui, new LinuxBoardClock);
        s->threadError = new LinuxThreadError;
        s->clock = clock;
        s->ui = ui;
        backend->InstallInto(*s);
        g_backend = backend;
        return s;
    }();
    return *services;
}

namespace linux_backend {

LinuxBackend::LinuxBackend(SystemPaths paths, platform::Clock& clock, platform::Ui& driverDebug,
                           platform::Clock* boardClock)
    : system(std::move(paths), clock, driverDebug, boardClock) {
    serviceControl.LoadDriversInto(&device);
}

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
