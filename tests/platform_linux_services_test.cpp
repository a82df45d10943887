// The service control manager of the Linux backend: the Win32 errors of each call, access
// rights, and the running state shared between processes through the store.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/linux/backends.h"
#include "tests/support/test_system.h"

namespace {

using platform::ScHandle;
using testing_support::TestSystem;

class ServiceControlTest : public ::testing::Test {
  protected:
    // Every test starts with a manager handle that has all rights; without one the test stops
    // here.
    void SetUp() override {
        manager = Scm().OpenManager(win::kScManagerAllAccess);
        ASSERT_NE(manager, 0);
    }
    void TearDown() override { Scm().CloseServiceHandle(manager); }

    platform::ServiceControl& Scm() { return system.Backend().serviceControl; }

    // A demand-start kernel driver whose display name equals its name; access is the right the
    // returned handle carries.
    ScHandle CreateDriver(const char* name, const char* image,
                          uint32_t access = win::kServiceAllAccess) {
        platform::ServiceConfig config;
        config.name = name;
        config.displayName = name;
        config.access = access;
        config.serviceType = win::kServiceKernelDriver;
        config.startType = win::kServiceDemandStart;
        config.errorControl = win::kServiceErrorNormal;
        config.binaryPath = image;
        return Scm().Create(manager, config);
    }

    // A driver file that loads: helvac.sys on the default simulated board.
    void InstallDriver(const std::string& file) {
        // The test cannot run without a built helvac.sys to copy.
        ASSERT_FALSE(TestSystem::HelvacModule().empty()) << "no helvac.sys in this build";
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::filesystem::copy_file(TestSystem::HelvacModule(), file,
                                   std::filesystem::copy_options::overwrite_existing);
        // Choosing the default simulated board is what lets the copied module load; without it, a
        // start fails with ERROR_NOT_READY, as the first test shows.
        ASSERT_TRUE(system.UseSimulatedBoard(TestSystem::DefaultBoard()));
    }
    // The same folder the image paths name as System32\Drivers, below the root's Windows folder.
    std::string DriverFile(const char* name) {
        return system.Root() + "/Windows/System32/Drivers/" + name;
    }

    // The value as stored in the service's key, or -1.
    int64_t Stored(const char* service, const char* value) {
        // A missing key, a missing value or a failed query all give -1; any 4-byte value is read
        // as a number.
        platform::RegKey key = 0;
        const std::string path = std::string("SYSTEM\\CurrentControlSet\\Services\\") + service;
        if (system.Backend().registry.OpenKey(path.c_str(), win::kKeyRead, &key) != 0) {
            return -1;
        }
        uint32_t data = 0;
        uint32_t size = sizeof data;
        const uint32_t result = system.Backend().registry.QueryValue(
            key, value, nullptr, reinterpret_cast<uint8_t*>(&data), &size);
        system.Backend().registry.CloseKey(key);
        return result == 0 ? data : -1;
    }

    TestSystem system;
    ScHandle manager = 0;
};

// The whole life of a driver service, with the answer of every call that fails.
TEST_F(ServiceControlTest, DriverServiceLifeAndErrors) {
    // Before creation the service cannot be opened, and the last error says why.
    EXPECT_EQ(Scm().Open(manager, "DEMO", win::kServiceAllAccess), 0);
    EXPECT_EQ(platform::GetLastError(), win::kErrorServiceDoesNotExist);

    const ScHandle service = CreateDriver("DEMO", "System32\\Drivers\\demo.sys");
    ASSERT_NE(service, 0);
    // The four values are the Win32 numbers of kernel driver (1), demand start (3), normal error
    // control (1) and the stopped state (1).
    EXPECT_EQ(Stored("DEMO", "Type"), 1);
    EXPECT_EQ(Stored("DEMO", "Start"), 3);
    EXPECT_EQ(Stored("DEMO", "ErrorControl"), 1);
    EXPECT_EQ(Stored("DEMO", "CurrentState"), 1);

    // Names match without case, so "demo" collides with DEMO.
    EXPECT_EQ(CreateDriver("demo", "System32\\Drivers\\demo.sys"), 0);
    EXPECT_EQ(platform::GetLastError(), win::kErrorServiceExists);

    struct Step {
        const char* what;
        std::function<bool()> call;
        bool ok;
        uint32_t error;
    };
    // Filled by the stop steps; it is checked only after the successful stop.
    uint32_t state = 0;
    // The steps run in order and share the one service, so each depends on the state left by the
    // ones before it; the helper steps always return true and never read the last error.
    const Step steps[] = {
        {"start without its file", [&] { return Scm().Start(service); }, false,
         win::kErrorFileNotFound},
        {"stop while stopped", [&] { return Scm().Stop(service, &state); }, false,
         win::kErrorServiceNotActive},
        {"file that is no driver",
         [&] {
             // A file now exists, but it is not a module.
             system.WriteFile("Windows/System32/Drivers/demo.sys", "not a module");
             return true;
         },
         true, 0},
        {"start a driver that does not load", [&] { return Scm().Start(service); }, false,
         21},  // ERROR_NOT_READY: the root has chosen no hardware
        {"stop after the failed start", [&] { return Scm().Stop(service, &state); }, false,
         win::kErrorServiceNotActive},
        {"driver installed",
         [&] {
             // This copies helvac.sys under the service's file name and chooses the board, so the
             // next start loads.
             InstallDriver(DriverFile("demo.sys"));
             return true;
         },
         true, 0},
        {"start", [&] { return Scm().Start(service); }, true, 0},
        {"start again", [&] { return Scm().Start(service); }, false,
         win::kErrorServiceAlreadyRunning},
        {"stop", [&] { return Scm().Stop(service, &state); }, true, 0},
        {"stop again", [&] { return Scm().Stop(service, &state); }, false,
         win::kErrorServiceNotActive},
        {"delete", [&] { return Scm().Delete(service); }, true, 0},
        {"start when deleted", [&] { return Scm().Start(service); }, false,
         win::kErrorServiceMarkedForDelete},
        {"close", [&] { return Scm().CloseServiceHandle(service); }, true, 0},
        {"close again", [&] { return Scm().CloseServiceHandle(service); }, false,
         win::kErrorInvalidHandle},
    };
    for (const Step& step : steps) {
        // Reset so that an error left over from an earlier step cannot pass for this step's error.
        platform::SetLastError(0);
        EXPECT_EQ(step.call(), step.ok) << step.what;
        if (!step.ok) {
            EXPECT_EQ(platform::GetLastError(), step.error) << step.what;
        }
        if (std::string(step.what) == "stop") {
            EXPECT_EQ(state, win::kServiceStopped);
        }
        if (std::string(step.what) == "start a driver that does not load") {
            // The failed start leaves the stored state at stopped instead of some pending state.
            EXPECT_EQ(Stored("DEMO", "CurrentState"), win::kServiceStopped);
        }
        if (std::string(step.what) == "start") {
            // After a successful start the device layer has the module loaded under the service's
            // name.
            EXPECT_TRUE(system.Backend().device.IsLoaded("DEMO"));
        }
    }
    // After its only handle is closed, the deleted service is gone from the manager and from the
    // registry.
    EXPECT_EQ(Scm().Open(manager, "DEMO", win::kServiceAllAccess), 0);
    EXPECT_EQ(platform::GetLastError(), win::kErrorServiceDoesNotExist);
    EXPECT_EQ(Stored("DEMO", "Type"), -1);
}

// What one process starts runs for the next one.
TEST_F(ServiceControlTest, RunningStateIsSharedThroughTheStore) {
    const ScHandle service = CreateDriver("DEMO", "System32\\Drivers\\demo.sys");
    InstallDriver(DriverFile("demo.sys"));
    ASSERT_TRUE(Scm().Start(service));
    // 4 is the Win32 running state, now stored in the service's key.
    EXPECT_EQ(Stored("DEMO", "CurrentState"), 4);

    testing_support::RecordingUi debug;
    platform::linux_backend::LinuxBackend other(system.Paths(), system.clock, debug);
    const ScHandle otherManager = other.serviceControl.OpenManager(win::kScManagerAllAccess);
    // A different spelling of the name finds the same service in the second backend.
    const ScHandle otherService =
        other.serviceControl.Open(otherManager, "Demo", win::kServiceAllAccess);
    ASSERT_NE(otherService, 0);
    // The second backend knows the service is running only from the store, and refuses a second
    // start.
    EXPECT_FALSE(other.serviceControl.Start(otherService));
    EXPECT_EQ(platform::GetLastError(), win::kErrorServiceAlreadyRunning);
    uint32_t state = 0;
    EXPECT_TRUE(other.serviceControl.Stop(otherService, &state));
    // The stop done by the other backend is seen here, so the first backend's handle finds the
    // service not active.
    EXPECT_FALSE(Scm().Stop(service, &state));
    EXPECT_EQ(platform::GetLastError(), win::kErrorServiceNotActive);
}

// Handles carry only the rights they were opened with.
TEST_F(ServiceControlTest, RightsAreChecked) {
    // A placeholder file; these checks must fail on rights before the file is ever loaded.
    system.WriteFile("Windows/System32/Drivers/demo.sys", "module");
    // The creation's handle is not kept; only the query-only handle from Open is used.
    ASSERT_NE(CreateDriver("DEMO", "System32\\Drivers\\demo.sys", win::kServiceQueryStatus), 0);
    const ScHandle query = Scm().Open(manager, "DEMO", win::kServiceQueryStatus);
    ASSERT_NE(query, 0);
    uint32_t state = 0;
    // Start, stop and delete each need a right the query handle lacks, and each gives access
    // denied.
    EXPECT_FALSE(Scm().Start(query));
    EXPECT_EQ(platform::GetLastError(), win::kErrorAccessDenied);
    EXPECT_FALSE(Scm().Stop(query, &state));
    EXPECT_EQ(platform::GetLastError(), win::kErrorAccessDenied);
    EXPECT_FALSE(Scm().Delete(query));
    EXPECT_EQ(platform::GetLastError(), win::kErrorAccessDenied);

    // A manager opened with connect only may look up services but not create them.
    const ScHandle connect = Scm().OpenManager(win::kScManagerConnect);
    ASSERT_NE(connect, 0);
    platform::ServiceConfig config;
    config.name = "OTHER";
    config.serviceType = win::kServiceKernelDriver;
    config.startType = win::kServiceDemandStart;
    config.binaryPath = "x.sys";
    EXPECT_EQ(Scm().Create(connect, config), 0);
    EXPECT_EQ(platform::GetLastError(), win::kErrorAccessDenied);
    // A service handle passed where a manager is expected gives invalid handle.
    EXPECT_EQ(Scm().Open(query, "DEMO", win::kServiceAllAccess), 0);  // not a manager
    EXPECT_EQ(platform::GetLastError(), win::kErrorInvalidHandle);
}

TEST_F(ServiceControlTest, BadRequestsAreRefused) {
    // A backslash is not allowed in a service name.
    EXPECT_EQ(Scm().Open(manager, "A\\B", win::kServiceAllAccess), 0);
    EXPECT_EQ(platform::GetLastError(), win::kErrorInvalidName);
    EXPECT_EQ(CreateDriver("", "x.sys"), 0);
    EXPECT_EQ(platform::GetLastError(), win::kErrorInvalidName);
    // A null image path gives invalid parameter, unlike the invalid name above.
    EXPECT_EQ(CreateDriver("NOPATH", nullptr), 0);
    EXPECT_EQ(platform::GetLastError(), win::kErrorInvalidParameter);

    // A disabled service does not start.
    system.WriteFile("Windows/System32/Drivers/off.sys", "module");
    platform::ServiceConfig config;
    config.name = "OFF";
    config.access = win::kServiceAllAccess;
    config.serviceType = win::kServiceKernelDriver;
    config.startType = win::kServiceDisabled;
    config.binaryPath = "System32\\Drivers\\off.sys";
    const ScHandle off = Scm().Create(manager, config);
    ASSERT_NE(off, 0);
    // The file exists and rights are full, yet a disabled start type refuses the start.
    EXPECT_FALSE(Scm().Start(off));
    EXPECT_EQ(platform::GetLastError(), win::kErrorServiceDisabled);
}

// The installer action stores the system directory's full path; Windows-style relative and
// \SystemRoot paths name files below the Windows folder, in any case.
TEST_F(ServiceControlTest, ImagePathsOfEveryForm) {
    char folder[win::kMaxPath];
    // A non-zero return means the system directory's path was written into folder.
    ASSERT_GT(system.Backend().files.SystemDirectory(folder, sizeof folder), 0u);
    const std::string absolute = std::string(folder) + "\\Drivers\\helvac.sys";
    // One image path for each form: relative, \SystemRoot with lower-case drivers, all of a
    // different case, and the full path built from the system directory.
    const char* images[] = {"System32\\Drivers\\helvac.sys",
                            "\\SystemRoot\\System32\\drivers\\helvac.sys",
                            "system32\\DRIVERS\\helvac.sys", absolute.c_str()};
    int n = 0;
    for (const char* image : images) {
        // A new service name for each form, S0 to S3, so no creation collides with an earlier one.
        const std::string name = "S" + std::to_string(n++);
        const ScHandle service = CreateDriver(name.c_str(), image);
        ASSERT_NE(service, 0) << image;
        // The module is copied again before each start, with the board chosen, so every form must
        // resolve to this one file.
        InstallDriver(DriverFile("helvac.sys"));
        EXPECT_TRUE(Scm().Start(service)) << image << " error " << platform::GetLastError();
        Scm().CloseServiceHandle(service);
        system.ResetDevices();  // one driver module of that file at a time
    }
}

// A system root that does not exist (a mistyped EAPI_ROOT) is not made on the spot, nor is
// one where a file stands in the way: no right at all on its services, nothing written, and
// the debug channel says which root was looked for and how to install a board there.
TEST(ServiceControlRootTest, RootThatDoesNotExistIsNotMade) {
    TestSystem system;
    system.WriteFile("blocker", "a file where the root's folder would be");
    // One root is simply missing; the other lies below a plain file, so it could not be made even
    // if tried.
    for (const std::string& root :
         {system.Root() + "/no-such-root", system.Root() + "/blocker/root"}) {
        testing_support::RecordingUi debug;
        // A backend built on a root that is not there, with its own debug sink.
        platform::linux_backend::LinuxBackend missing(platform::linux_backend::SystemPaths(root),
                                                      system.clock, debug);
        EXPECT_EQ(missing.serviceControl.OpenManager(win::kScManagerAllAccess), 0) << root;
        // The last error is checked only after the first call; the connect-only call must fail as
        // well.
        EXPECT_EQ(platform::GetLastError(), win::kErrorPathNotFound) << root;
        EXPECT_EQ(missing.serviceControl.OpenManager(win::kScManagerConnect), 0) << root;
        char folder[win::kMaxPath] = {};
        missing.files.SystemDirectory(folder, sizeof folder);
        // Copying a driver into the missing root's system folder must fail instead of creating the
        // folders.
        EXPECT_FALSE(missing.files.Copy(TestSystem::DefaultBoard().c_str(),
                                        (std::string(folder) + "\\Drivers\\x.sys").c_str(), false))
            << root;
        platform::RegKey key = 0;
        EXPECT_NE(missing.registry.CreateKey("SOFTWARE\\New", &key), win::kErrorSuccess) << root;
        // None of the calls above created the root.
        EXPECT_FALSE(std::filesystem::is_directory(root)) << root;
        ASSERT_FALSE(debug.debug.empty()) << root;
        // The first debug line names the root looked for and the install command to use there.
        EXPECT_EQ(debug.debug[0], "eapi: the system root " + root +
                                      " does not exist (EAPI_ROOT names the root, /var/lib/eapi "
                                      "when it is not set): install a simulated board there "
                                      "with 'EAPI_ROOT=" +
                                      root + " eapi-sim-install BOARD.json [PROFILE_FOLDER]'");
    }
}

// Someone who may not write the store gets no right that changes the service database.
TEST(ServiceControlRootTest, UnwritableRootRefusesChanges) {
    TestSystem system;
    const std::string root = system.Root() + "/read-only";
    std::filesystem::create_directory(root);
    // Read and search rights only, so the user cannot create files in this root.
    std::filesystem::permissions(
        root, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // A user who can write here anyway, such as the superuser, would make the check meaningless,
    // so the test is skipped.
    if (::access(root.c_str(), W_OK) == 0) {
        GTEST_SKIP() << "this user may write any folder";
    }
    testing_support::RecordingUi debug;
    platform::linux_backend::LinuxBackend blocked(platform::linux_backend::SystemPaths(root),
                                                  system.clock, debug);
    // All rights include the ones that change the service database, and without write access to
    // the store those are refused.
    EXPECT_EQ(blocked.serviceControl.OpenManager(win::kScManagerAllAccess), 0);
    EXPECT_EQ(platform::GetLastError(), win::kErrorAccessDenied);
    // The user hears what to do, not only an error code.
    ASSERT_FALSE(debug.debug.empty());
    const std::string told = debug.debug[0];
    EXPECT_NE(
        told.find("no rights to install drivers in the system root " + root + ": run as root"),
        std::string::npos)
        << told;
    EXPECT_NE(told.find("EAPI_ROOT"), std::string::npos) << told;
    // Connect needs no write access, so this handle is still given.
    const ScHandle connect = blocked.serviceControl.OpenManager(win::kScManagerConnect);
    EXPECT_NE(connect, 0);
    // Lookups still work and answer from the empty database: HELVAC does not exist here.
    EXPECT_EQ(blocked.serviceControl.Open(connect, "HELVAC", win::kServiceAllAccess), 0);
    EXPECT_EQ(platform::GetLastError(), win::kErrorServiceDoesNotExist);
}

}  // namespace
