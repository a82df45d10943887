// The services of a process on a Linux machine: the backends on the system-wide root
// ($EAPI_ROOT or /var/lib/eapi), real time and the terminal.
#include <atomic>
#include <mutex>

#include "platform/linux/backends.h"

namespace platform {

namespace {

// Everything the process's services are made of, made at the first use.
struct DefaultServices {
    linux_backend::LinuxClock clock;
    linux_backend::LinuxUi ui;
    linux_backend::LinuxBoardClock boardClock;
    linux_backend::LinuxThreadError threadError;
    linux_backend::LinuxBackend backend{linux_backend::SystemPaths::Default(), clock, ui,
                                        &boardClock};
    UserServices services;

    DefaultServices() {
        services.threadError = &threadError;
        services.clock = &clock;
        services.ui = &ui;
        backend.InstallInto(services);
    }
};

std::atomic<DefaultServices*> g_services{nullptr};
std::mutex g_servicesMutex;  // trivially destroyed: usable at every stage of the teardown

// Runs when the library is unloaded (dlclose) or the process ends, after the library's own
// process-detach teardown, which still uses the services. The drivers the library loaded
// leave with it, so a copy loaded again starts them afresh rather than finding them started
// by a copy that is gone; and what the services hold is freed, as an unloaded library
// leaves nothing allocated behind.
__attribute__((destructor(101))) void FreeServices() {
    std::lock_guard<std::mutex> guard(g_servicesMutex);
    DefaultServices* services = g_services.exchange(nullptr);
    if (services != nullptr) {
        services->backend.device.Reset();
        delete services;
    }
}

}  // namespace

UserServices& Services() {
    DefaultServices* services = g_services.load(std::memory_order_acquire);
    if (services == nullptr) {
        std::lock_guard<std::mutex> guard(g_servicesMutex);
        services = g_services.load(std::memory_order_relaxed);
        if (services == nullptr) {
            services = new DefaultServices;
            g_services.store(services, std::memory_order_release);
        }
    }
    return services->services;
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
