// The device namespace of the Linux backend: opening, controlling and closing devices
// published in-process, and driver modules loaded from running services, end to end on a
// simulated board, with every refusal on the way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "drivers/helvac/helvac_ioctl.h"
#include "lib/helvacclient.h"
#include "platform/kernel.h"
#include "platform/linux/backends.h"
#include "platform/linux/driver_module.h"
#include "platform/linux/real_machine.h"
#include "tests/support/test_system.h"

namespace {

using testing_support::TestSystem;

constexpr uint32_t kAnyRw = win::kGenericRead | win::kGenericWrite;

// A driver core that answers every control code with its input reversed and records what
// reached it.
class EchoCore : public kernel::DriverCore {
  public:
    win::NtStatus Dispatch(kernel::Request& request) override {
        requests.push_back(request.major);
        request.information = 0;
        if (request.major == kernel::Major::kDeviceControl) {
            std::reverse(request.buffer, request.buffer + request.inputLength);
            request.information = request.inputLength;
        }
        request.status = win::kStatusSuccess;
        return request.status;
    }
    std::vector<kernel::Major> requests;
};

constexpr uint32_t kWriteCode =
    win::CtlCode(0x8000, 0x900, win::kMethodBuffered, win::kFileWriteAccess);

class DeviceIoTest : public ::testing::Test {
  protected:
    platform::DeviceIo& Devices() { return system.Backend().device; }

    // One EC register read through the device, as the library sends it.
    bool ReadEc(win::Handle handle, uint16_t address, uint8_t* value) {
        uint8_t request[3] = {static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address), 0};
        uint32_t returned = 0;
        if (!Devices().Control(handle, helvac::IOCTL_EC_READ_REGISTER, request, 3, request, 3,
                               &returned) ||
            returned != 3) {
            return false;
        }
        *value = request[2];
        return true;
    }
    bool WriteEc(win::Handle handle, uint16_t address, uint8_t value) {
        uint8_t request[3] = {static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
                              value};
        uint32_t returned = 0;
        return Devices().Control(handle, helvac::IOCTL_EC_WRITE_REGISTER, request, 3, nullptr, 0,
                                 &returned);
    }

    TestSystem system;
};

TEST_F(DeviceIoTest, MissingDevicesAreNotFound) {
    for (const char* path : {"\\\\.\\HELVAC", "\\\\.\\", "HELVAC", "/dev/null"}) {
        platform::SetLastError(0);
        EXPECT_EQ(Devices().Open(path, kAnyRw, 0, win::kOpenExisting), win::kInvalidHandle) << path;
        EXPECT_EQ(platform::GetLastError(), win::kErrorFileNotFound) << path;
    }
    EXPECT_FALSE(Devices().Close(0x1234));
    EXPECT_EQ(platform::GetLastError(), win::kErrorInvalidHandle);
}

TEST_F(DeviceIoTest, PublishedCoreServesHandles) {
    EchoCore core;
    ASSERT_TRUE(system.PublishDevice("ECHO", &core));
    EXPECT_FALSE(system.PublishDevice("echo", &core));  // the name is taken, in any case

    const win::Handle rw = Devices().Open("\\\\.\\Echo", kAnyRw, 0, win::kOpenExisting);
    const win::Handle ro = Devices().Open("\\\\.\\ECHO", win::kGenericRead, 0, win::kOpenExisting);
    ASSERT_TRUE(win::IsUsable(rw));
    ASSERT_TRUE(win::IsUsable(ro));
    EXPECT_NE(rw, ro);

    const uint8_t in[3] = {1, 2, 3};
    uint8_t out[2] = {0, 0};
    uint32_t returned = 9;
    // At most the caller's capacity comes back.
    EXPECT_TRUE(Devices().Control(rw, kWriteCode, in, 3, out, 2, &returned));
    EXPECT_EQ(returned, 2u);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 2);
    // A code that needs write access is refused on a read-only handle.
    EXPECT_FALSE(Devices().Control(ro, kWriteCode, in, 3, out, 2, &returned));
    EXPECT_EQ(platform::GetLastError(), win::kErrorAccessDenied);

    EXPECT_TRUE(Devices().Close(ro));
    system.WithdrawDevice("ECHO");
    EXPECT_FALSE(Devices().Control(rw, kWriteCode, in, 3, out, 2, &returned));
    EXPECT_EQ(platform::GetLastError(), 55u);  // the device is gone
    EXPECT_TRUE(Devices().Close(rw));
    EXPECT_EQ(Devices().Open("\\\\.\\ECHO", kAnyRw, 0, win::kOpenExisting), win::kInvalidHandle);

    // Create, control, close reached the core; the withdrawn device got no close.
    using kernel::Major;
    EXPECT_EQ(core.requests, (std::vector<Major>{Major::kCreate, Major::kCreate,
                                                 Major::kDeviceControl, Major::kClose}));
}

// The installer's service names helvac.sys and a simulated board; starting it loads the
// module, whose DriverEntry publishes "\\.\HELVAC" on the board's ports.
TEST_F(DeviceIoTest, HelvacModuleOnASimulatedBoard) {
    if (TestSystem::HelvacModule().empty()) {
        GTEST_SKIP() << "no helvac.sys in this build";
    }
    std::string error;
    ASSERT_TRUE(system.InstallSimulatedEcBoard(TestSystem::DefaultBoard(), &error)) << error;
    auto& backend = system.Backend();
    EXPECT_TRUE(backend.device.IsLoaded("HELVAC"));

    const win::Handle ec =
        Devices().Open(helvac::kDevicePath, kAnyRw, win::kFileShareRead, win::kOpenExisting);
    ASSERT_TRUE(win::IsUsable(ec)) << platform::GetLastError();
    EXPECT_TRUE(backend.device.IsLoaded("HELVAC"));

    uint8_t value = 0;
    ASSERT_TRUE(ReadEc(ec, 0x0000, &value));
    EXPECT_EQ(value, 0x45);  // the board's first firmware-name byte
    ASSERT_TRUE(WriteEc(ec, 0x0300, 0x5A));
    ASSERT_TRUE(ReadEc(ec, 0x0300, &value));
    EXPECT_EQ(value, 0x5A);

    char version[8] = {};
    uint32_t returned = 0;
    ASSERT_TRUE(Devices().Control(ec, helvac::IOCTL_EC_GET_VERSION, nullptr, 0, version,
                                  sizeof version, &returned));
    EXPECT_EQ(returned, 5u);
    EXPECT_STREQ(version, "V1.4");
    // The driver's own refusal arrives as the Win32 error.
    EXPECT_FALSE(
        Devices().Control(ec, helvac::IOCTL_EC_READ_REGISTER, version, 3, version, 2, &returned));
    EXPECT_EQ(platform::GetLastError(), win::kErrorInvalidParameter);

    // A second handle shares the loaded driver.
    const win::Handle second = Devices().Open(helvac::kDevicePath, kAnyRw, 0, win::kOpenExisting);
    ASSERT_TRUE(win::IsUsable(second));
    ASSERT_TRUE(ReadEc(second, 0x0300, &value));
    EXPECT_EQ(value, 0x5A);
    EXPECT_TRUE(Devices().Close(second));

    // Stopping the service unloads the driver once its last handle is closed.
    auto& scm = backend.serviceControl;
    const platform::ScHandle manager = scm.OpenManager(win::kScManagerAllAccess);
    const platform::ScHandle service = scm.Open(manager, "HELVAC", win::kServiceAllAccess);
    uint32_t state = 0;
    ASSERT_TRUE(scm.Stop(service, &state));
    ASSERT_TRUE(ReadEc(ec, 0x0300, &value));  // still open, still served
    EXPECT_TRUE(Devices().Close(ec));
    EXPECT_EQ(Devices().Open(helvac::kDevicePath, kAnyRw, 0, win::kOpenExisting),
              win::kInvalidHandle);
    EXPECT_EQ(platform::GetLastError(), win::kErrorFileNotFound);
    EXPECT_FALSE(backend.device.IsLoaded("HELVAC"));

    // Started again, it comes back with the board's state kept by the process.
    ASSERT_TRUE(scm.Start(service));
    const win::Handle again = Devices().Open(helvac::kDevicePath, kAnyRw, 0, win::kOpenExisting);
    ASSERT_TRUE(win::IsUsable(again));
    ASSERT_TRUE(ReadEc(again, 0x0000, &value));
    EXPECT_EQ(value, 0x45);
    scm.CloseServiceHandle(service);
    scm.CloseServiceHandle(manager);
}

// A driver load does not take a name that is in use: the driver's publish is refused, its
// DriverEntry fails and the start with it, and the device that held the name keeps it.
TEST_F(DeviceIoTest, DriverWhoseLinkIsTakenDoesNotStart) {
    if (TestSystem::HelvacModule().empty()) {
        GTEST_SKIP() << "no helvac.sys in this build";
    }
    EchoCore core;
    ASSERT_TRUE(system.PublishDevice("helvac", &core));
    std::string error;
    EXPECT_FALSE(system.InstallSimulatedEcBoard(TestSystem::DefaultBoard(), &error));
    EXPECT_NE(error.find(std::to_string(win::kErrorAlreadyExists)), std::string::npos) << error;
    EXPECT_FALSE(system.Backend().device.IsLoaded("HELVAC"));

    const win::Handle handle = Devices().Open(helvac::kDevicePath, kAnyRw, 0, win::kOpenExisting);
    ASSERT_TRUE(win::IsUsable(handle));
    uint8_t in[3] = {1, 2, 3};
    uint8_t out[3] = {};
    uint32_t returned = 0;
    ASSERT_TRUE(Devices().Control(handle, kWriteCode, in, 3, out, 3, &returned));
    EXPECT_EQ(out[0], 3);  // the echo core answered, not the EC driver
    EXPECT_TRUE(Devices().Close(handle));
}

// The library's own way to the EC on a machine where nothing is installed yet: it copies the
// driver file from beside itself, creates the service, tells the user, starts it and opens
// the device. (The board the machine simulates was configured beforehand.)
TEST_F(DeviceIoTest, LibraryInstallsTheDriverItself) {
    if (TestSystem::HelvacModule().empty()) {
        GTEST_SKIP() << "no helvac.sys in this build";
    }
    const std::string beside = system.Backend().files.ModuleDirectory() + "/helvac.sys";
    if (!std::filesystem::exists(beside)) {
        GTEST_SKIP() << "helvac.sys is not beside the test program";
    }
    ASSERT_TRUE(system.UseSimulatedBoard(TestSystem::DefaultBoard()));

    const win::Handle ec = HelvacOpenDevice();
    ASSERT_TRUE(win::IsUsable(ec)) << platform::GetLastError();
    ASSERT_EQ(system.ui.boxes.size(), 1u);
    EXPECT_EQ(system.ui.boxes[0].caption, "PRESKA");
    EXPECT_EQ(system.ui.boxes[0].text, "Driver successfully installed.\n");
    EXPECT_TRUE(std::filesystem::exists(system.Root() + "/Windows/System32/Drivers/helvac.sys"));
    uint8_t value = 0;
    ASSERT_TRUE(ReadEc(ec, 0x0001, &value));
    EXPECT_EQ(value, 0x43);
    Devices().Close(ec);
}

// Starts the service through the service manager; false with the last error.
bool StartService(TestSystem& system, const char* name) {
    auto& scm = system.Backend().serviceControl;
    const platform::ScHandle manager = scm.OpenManager(win::kScManagerAllAccess);
    const platform::ScHandle service = scm.Open(manager, name, win::kServiceAllAccess);
    const bool started = scm.Start(service);
    const uint32_t error = platform::GetLastError();
    scm.CloseServiceHandle(service);
    scm.CloseServiceHandle(manager);
    platform::SetLastError(error);
    return started;
}

// The real ports are driven only on a root that chose the real machine. A root that chose
// nothing starts no driver and says how to choose; where the port device cannot be opened
// the driver is not started either. Each is told once, and opens are refused alike.
TEST_F(DeviceIoTest, RealPortsOnlyWhenTheRootChoseThem) {
    // Not even a module: had the loader got as far as DriverEntry, the error would differ.
    system.WriteFile("Windows/System32/Drivers/portdrv.sys", "not a module");
    system.WriteFile("dev/port", std::string(0x100, '\xFF'));
    ASSERT_TRUE(system.CreateDriverService("PORTDRV", "System32\\Drivers\\portdrv.sys"));

    system.TakeDebugLines();
    EXPECT_FALSE(StartService(system, "PORTDRV"));
    EXPECT_EQ(platform::GetLastError(), 21u);           // ERROR_NOT_READY
    ASSERT_TRUE(system.MarkServiceRunning("PORTDRV"));  // as if started elsewhere
    EXPECT_EQ(Devices().Open("\\\\.\\PORTDRV", kAnyRw, 0, win::kOpenExisting), win::kInvalidHandle);
    EXPECT_EQ(platform::GetLastError(), 21u);
    std::string err = system.TakeDebugLines();
    const std::string how = "the system root " + system.Root() +
                            " does not say which hardware it runs on: for a simulated board run "
                            "'eapi-sim-install BOARD.json [PROFILE_FOLDER]'";
    EXPECT_NE(err.find(how), std::string::npos) << err;
    EXPECT_EQ(err.find(how, err.find(how) + 1), std::string::npos) << err;
    EXPECT_FALSE(system.Backend().device.IsLoaded("PORTDRV"));

    // Chosen on purpose: the loader opens the ports, then finds no module in the file.
    ASSERT_TRUE(system.ChooseRealMachine());
    EXPECT_EQ(Devices().Open("\\\\.\\PORTDRV", kAnyRw, 0, win::kOpenExisting), win::kInvalidHandle);
    EXPECT_EQ(platform::GetLastError(), 193u);  // ERROR_BAD_EXE_FORMAT
    EXPECT_NE(system.TakeDebugLines().find("cannot load the PORTDRV driver"), std::string::npos);

    // A port device that does not open fails the load before the module is looked at.
    std::filesystem::remove(system.Root() + "/dev/port");
    EXPECT_EQ(Devices().Open("\\\\.\\PORTDRV", kAnyRw, 0, win::kOpenExisting), win::kInvalidHandle);
    EXPECT_EQ(platform::GetLastError(), win::kErrorAccessDenied);
    err = system.TakeDebugLines();
    EXPECT_NE(err.find("cannot open " + system.Paths().portDevice + ": No such file or directory"),
              std::string::npos)
        << err;
}

// A driver that does not load fails its service's start with the load's error, and the
// service stays stopped; one started elsewhere fails each open here the same way.
TEST_F(DeviceIoTest, BoardThatDoesNotLoadFailsTheStartAndTheLoad) {
    system.WriteFile("Windows/System32/Drivers/simdrv.sys", "module");
    ASSERT_TRUE(system.CreateDriverService("SIMDRV", "System32\\Drivers\\simdrv.sys"));
    ASSERT_TRUE(system.UseSimulatedBoard("boards/missing.json"));

    system.TakeDebugLines();
    EXPECT_FALSE(StartService(system, "SIMDRV"));
    EXPECT_EQ(platform::GetLastError(), win::kErrorGenFailure);
    ASSERT_TRUE(system.MarkServiceRunning("SIMDRV"));
    EXPECT_EQ(Devices().Open("\\\\.\\SIMDRV", kAnyRw, 0, win::kOpenExisting), win::kInvalidHandle);
    EXPECT_EQ(platform::GetLastError(), win::kErrorGenFailure);
    const std::string err = system.TakeDebugLines();
    EXPECT_NE(err.find("cannot start the SIMDRV driver"), std::string::npos) << err;
    EXPECT_NE(
        err.find("the simulated board " + system.Root() + "/boards/missing.json does not load"),
        std::string::npos)
        << err;

    // The image file removed after the start: the load finds nothing.
    std::filesystem::remove(system.Root() + "/Windows/System32/Drivers/simdrv.sys");
    EXPECT_EQ(Devices().Open("\\\\.\\SIMDRV", kAnyRw, 0, win::kOpenExisting), win::kInvalidHandle);
    EXPECT_EQ(platform::GetLastError(), win::kErrorFileNotFound);
}

// Whether another process could take the lock file now: a child tries it without waiting.
bool FreeForAnotherProcess(const std::string& path) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        ::_exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = -1;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// On the real machine every process drives the same ports, whatever root it uses: the EC
// driver's request lock is a lock file in the machine's lock folder, and while one holds it
// no other process gets it.
TEST_F(DeviceIoTest, RealPortsRequestLockKeepsProcessesApart) {
    if (TestSystem::HelvacModule().empty()) {
        GTEST_SKIP() << "no helvac.sys in this build";
    }
    system.WriteFile("dev/port", std::string(0x10000, '\xFF'));
    std::filesystem::create_directories(system.Root() + "/Windows/System32/Drivers");
    std::filesystem::copy_file(TestSystem::HelvacModule(),
                               system.Root() + "/Windows/System32/Drivers/helvac.sys");
    ASSERT_TRUE(system.CreateDriverService("HELVAC", "System32\\Drivers\\helvac.sys"));
    ASSERT_TRUE(system.ChooseRealMachine());
    ASSERT_TRUE(StartService(system, "HELVAC")) << platform::GetLastError();

    const std::string lockFile = system.Paths().lockDirectory + "/eapi-HELVAC.lock";
    ASSERT_TRUE(std::filesystem::exists(lockFile));
    EXPECT_FALSE(std::filesystem::exists(system.Root() + "/state/eapi-HELVAC.lock"));
    // Another root on the same machine takes the same lock.
    platform::linux_backend::SystemPaths otherRoot(system.Root() + "/other");
    otherRoot.lockDirectory = system.Paths().lockDirectory;
    EXPECT_EQ(platform::linux_backend::RealMachine(otherRoot).RequestLockBase("HELVAC") + ".lock",
              lockFile);

    // While a request lock on it is held, neither another handle nor another process gets
    // the lock; released, it is free again.
    platform::linux_backend::FileRequestLock lock(lockFile);
    ASSERT_TRUE(lock.Usable());
    EXPECT_TRUE(FreeForAnotherProcess(lockFile));
    lock.Acquire();
    EXPECT_FALSE(FreeForAnotherProcess(lockFile));
    const int other = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    lock.Release();
    EXPECT_TRUE(FreeForAnotherProcess(lockFile));
    EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
}

}  // namespace
