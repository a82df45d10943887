// A whole Linux machine for one test: a fresh temporary system root (registry store, Windows
// folders, board state) served by the real Linux backends, with a virtual clock and a
// recording user interface. The previous services come back when it goes away.
#pragma once

#include <memory>
#include <string>

#include "platform/kernel.h"
#include "platform/linux/backends.h"
#include "platform/linux/simulated_machine.h"
#include "platform/services.h"
#include "tests/support/fakes.h"

namespace testing_support {

class TestSystem {
  public:
    // The hardware paths point into the root (and do not exist until a test makes them):
    // <root>/sys/class/dmi/id, <root>/sys/class/backlight, <root>/dev/port, and the machine's
    // lock folder is <root>/run/lock.
    TestSystem();
    ~TestSystem();
    TestSystem(const TestSystem&) = delete;
    TestSystem& operator=(const TestSystem&) = delete;

    const std::string& Root() const { return root_; }
    const platform::linux_backend::SystemPaths& Paths() const { return backend_->system.Paths(); }
    platform::linux_backend::LinuxBackend& Backend() { return *backend_; }

    // The default simulated board description in the source tree.
    static std::string DefaultBoard();
    // The built helvac.sys, or "" when the build has none.
    static std::string HelvacModule();

    // What an installer does for an EC board: copies helvac.sys to System32\Drivers, creates
    // the HELVAC kernel-driver service with ImagePath System32\Drivers\helvac.sys, makes the
    // description the root's board (UseSimulatedBoard) and starts the service. False (with the
    // reason in *error) when a step fails.
    bool InstallSimulatedEcBoard(const std::string& boardDescription = DefaultBoard(),
                                 std::string* error = nullptr);
    // A kernel-driver service as the service manager would create it (not started).
    bool CreateDriverService(const std::string& name, const std::string& imagePath,
                             std::string* error = nullptr);
    // A service another process started: its running state in the store, no driver loaded here.
    bool MarkServiceRunning(const std::string& service);
    // The root's hardware setting: "Machine"="real", the machine's own hardware (here the
    // paths above).
    bool ChooseRealMachine();
    // The root's hardware setting: "Machine"="simulated", "Board"=the description (a path, or
    // one below the root; "" names no board).
    bool UseSimulatedBoard(const std::string& boardDescription);
    // The simulated board the EC driver runs on, loaded; null with the reason when the root
    // chose no simulated board or it does not load. For looking at the board's chips.
    std::shared_ptr<platform::linux_backend::SharedBoard> EcBoard(std::string* error);
    // Sets Parameters\<value> of a service to a text.
    bool SetServiceParameter(const std::string& service, const std::string& value,
                             const std::string& text);

    // Serves a core in-process under "\\.\<linkName>" (not owned).
    bool PublishDevice(const char* linkName, kernel::DriverCore* core);
    void WithdrawDevice(const char* linkName);
    // Closes all handles, withdraws all devices, unloads all driver modules, drops boards.
    void ResetDevices();

    // A file below the root (folders made as needed); its full path.
    std::string WriteFile(const std::string& relative, const std::string& contents);
    std::string ReadFile(const std::string& relative) const;

    // What the drivers and the backends told the debug channel, one line each; emptied.
    std::string TakeDebugLines();

    VirtualClock clock;
    RecordingUi ui;
    RecordingUi driverDebug;  // the drivers' and the backends' debug prints

  private:
    bool SetHardwareSetting(const std::string& machine, const std::string& board);

    std::string root_;
    platform::UserServices saved_;
    platform::linux_backend::LinuxThreadError threadError_;
    std::unique_ptr<platform::linux_backend::LinuxBackend> backend_;
};

}  // namespace testing_support
