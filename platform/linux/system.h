// What a Linux machine keeps system-wide for the board support: one root folder holding the
// registry store, the Windows folder tree (System32, Drivers) and the simulated boards'
// non-volatile state, plus the hardware the root runs on, shared by every driver and
// built-in device of the process.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/kernel.h"
#include "platform/linux/registry_store.h"
#include "platform/services.h"

namespace platform::linux_backend {

class MachineHardware;
class RealMachine;
class SimulatedMachine;

// Where the machine's facilities are. The root is $EAPI_ROOT when set, else /var/lib/eapi;
// the hardware paths can be pointed elsewhere by tests.
struct SystemPaths {
    std::string root;
    std::string portDevice = "/dev/port";
    std::string dmiDirectory = "/sys/class/dmi/id";
    std::string backlightDirectory = "/sys/class/backlight";
    std::string memoryDevice = "/dev/mem";  // physical memory, for the firmware window
    // The machine's lock files: the real ports' request locks, the same for every root.
    std::string lockDirectory = "/run/lock";

    static SystemPaths Default();
    explicit SystemPaths(std::string rootFolder = {}) : root(std::move(rootFolder)) {}

    std::string StorePath() const { return root + "/registry.reg"; }
    std::string WindowsDirectory() const { return root + "/Windows"; }
    std::string SystemDirectory() const { return root + "/Windows/System32"; }
    std::string DriversDirectory() const { return root + "/Windows/System32/Drivers"; }
    std::string StateDirectory() const { return root + "/state"; }
    // state/<board-file-stem>.state
    std::string BoardStatePath(const std::string& description) const;
    // state/<board-file-stem>.board: the running board's memory, shared by every process.
    std::string BoardMemoryPath(const std::string& description) const;
    // state/<board-file-stem>.<service>: where the driver's request locks on the board
    // serialise the processes (".lock" and a number are added).
    std::string BoardLockBase(const std::string& description, const std::string& service) const;
    // A board description named relative to the root.
    std::string ResolveBoardPath(const std::string& description) const;
    // A service's ImagePath on this machine: "System32\Drivers\x.sys" and
    // "\SystemRoot\System32\..." are under Windows/, an absolute Linux path stays as it is.
    std::string ResolveImagePath(const std::string& imagePath) const;
};

// A path as Windows-minded callers write it, with '\' as a separator, in Linux form.
std::string ToLinuxPath(const char* path);
// mkdir -p; true when the folder exists afterwards.
bool MakeDirectories(const std::string& path);
// The Win32 error code for an errno value of a file operation.
uint32_t Win32ErrorFromErrno(int error);
// ASCII upper case, as the registry and the object manager compare names.
std::string FoldCase(const std::string& text);

// The registry key of a service.
std::string ServiceKeyPath(const std::string& service);
constexpr const char* kServicesKey = "SYSTEM\\CurrentControlSet\\Services";

// The machine one backend set works on.
class LinuxSystem {
  public:
    // `driverDebug` receives the drivers' debug prints. Simulated boards run on `boardClock`
    // (the clock every process shares), or on `clock` when it is null.
    LinuxSystem(SystemPaths paths, platform::Clock& clock, platform::Ui& driverDebug,
                platform::Clock* boardClock = nullptr);
    ~LinuxSystem();
    LinuxSystem(const LinuxSystem&) = delete;
    LinuxSystem& operator=(const LinuxSystem&) = delete;

    const SystemPaths& Paths() const { return paths_; }
    RegistryStore& Store() { return store_; }
    platform::Clock& Clock() { return clock_; }
    platform::Ui& DriverDebug() { return driverDebug_; }

    // Whether the root is there. A root is made by installing a board into it, never on the
    // spot: a mistyped EAPI_ROOT gets no machine of its own. When it is missing, the debug
    // channel says how to make it and errno is set.
    bool RootExists();
    // Creates the root's folders (System32\Drivers, state) in a root that exists; false when
    // that is not possible.
    bool PrepareFolders();

    // The hardware the root chose, for every driver and for the board's own devices (base
    // board, panel, firmware): the real machine or a simulated board, the same object for
    // every caller of the process. Null, with ERROR_NOT_READY and what to do in *why, when the
    // root chose none.
    std::shared_ptr<MachineHardware> Hardware(uint32_t* error, std::string* why);
    // Lets go of the hardware (the boards' state files keep what they saved).
    void DropHardware();
    // The clock simulated boards run on.
    platform::Clock& BoardClock() { return boardClock_; }

    // A problem the user hears about when they ask for it: on the debug channel, once per
    // text.
    void WarnOnce(const std::string& text);

  private:
    SystemPaths paths_;
    platform::Clock& clock_;
    platform::Ui& driverDebug_;
    platform::Clock& boardClock_;
    RegistryStore store_;
    std::mutex mutex_;
    std::shared_ptr<RealMachine> real_;
    std::map<std::string, std::shared_ptr<SimulatedMachine>> boards_;  // by description
    std::set<std::string> warned_;
};

}  // namespace platform::linux_backend
