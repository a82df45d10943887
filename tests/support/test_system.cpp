/*
 * Builds a throwaway system root for unit tests: a temporary folder with a Linux backend whose
 * DMI, backlight, port device and lock paths lie inside it. That backend is installed into the
 * process-wide platform services for the object's lifetime. Helpers then write the root's registry
 * (driver services, their parameters, the hardware choice), copy and start the helvac driver on a
 * simulated board, publish devices, and read or write files under the root. The constructor saves
 * the previous services and the destructor puts them back before the backend and the folder go
 * away.
 */
#include "tests/support/test_system.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/linux/hardware.h"
#include "platform/linux/hardware_choice.h"

namespace testing_support {

namespace {

namespace fs = std::filesystem;
using platform::linux_backend::LinuxBackend;
using platform::linux_backend::SystemPaths;

std::string MakeTempRoot() {
    std::string pattern = (fs::temp_directory_path() / "eapi-test-XXXXXX").string();
    // An empty string marks failure; the destructor then removes nothing.
    if (::mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    return pattern;
}

// Unit tests never touch the machine's own store: unless the run names a root, the default
// backends get one that cannot be created, so a test that forgets its TestSystem reads an
// empty registry and cannot write.
[[maybe_unused]] const int kDefaultRootGuard = ::setenv("EAPI_ROOT", "/proc/eapi-unit-tests", 0);

// Writes the message only when the caller asked for one, so a null error pointer is accepted by
// every helper below.
void Say(std::string* error, const std::string& text) {
    if (error != nullptr) {
        *error = text;
    }
}

}  // namespace

// saved_ copies the services as they were, before the body points them at this object's members.
TestSystem::TestSystem() : root_(MakeTempRoot()), saved_(platform::Services()) {
    SystemPaths paths(root_);
    paths.dmiDirectory = root_ + "/sys/class/dmi/id";
    paths.backlightDirectory = root_ + "/sys/class/backlight";
    paths.portDevice = root_ + "/dev/port";
    paths.lockDirectory = root_ + "/run/lock";
    backend_ = std::make_unique<LinuxBackend>(paths, clock, driverDebug);
    platform::UserServices& services = platform::Services();
    // These point at members of this object, which is why the destructor restores saved_ before
    // anything else.
    services.threadError = &threadError_;
    services.clock = &clock;
    services.ui = &ui;
    backend_->InstallInto(services);
}

TestSystem::~TestSystem() {
    // Restored first, so no service is left pointing at a member of this object once its members
    // are destroyed.
    platform::Services() = saved_;
    backend_.reset();  // unloads the driver modules before their files go
    std::error_code ignored;
    if (!root_.empty()) {
        fs::remove_all(root_, ignored);
    }
}

std::string TestSystem::DefaultBoard() {
#ifdef EAPI_SOURCE_DIR
    return std::string(EAPI_SOURCE_DIR) + "/sim/boards/default.json";
#else
    // Without EAPI_SOURCE_DIR the path is relative and resolves against the test's working
    // directory.
    return "sim/boards/default.json";
#endif
}

std::string TestSystem::HelvacModule() {
#ifdef HELVAC_MODULE_PATH
    return HELVAC_MODULE_PATH;
#else
    return {};
#endif
}

bool TestSystem::CreateDriverService(const std::string& name, const std::string& imagePath,
                                     std::string* error) {
    platform::ServiceControl& scm = backend_->serviceControl;
    const platform::ScHandle manager = scm.OpenManager(win::kScManagerAllAccess);
    if (manager == 0) {
        Say(error, "OpenManager failed: " + std::to_string(platform::GetLastError()));
        return false;
    }
    platform::ServiceConfig config;
    // config keeps pointers into name and imagePath, which stay valid through Create.
    config.name = name.c_str();
    config.displayName = name.c_str();
    config.access = win::kServiceAllAccess;
    config.serviceType = win::kServiceKernelDriver;
    config.startType = win::kServiceDemandStart;
    config.errorControl = win::kServiceErrorNormal;
    config.binaryPath = imagePath.c_str();
    const platform::ScHandle service = scm.Create(manager, config);
    // Read at once, before CloseServiceHandle can replace the last error.
    const uint32_t createError = platform::GetLastError();
    if (service != 0) {
        scm.CloseServiceHandle(service);
    }
    scm.CloseServiceHandle(manager);
    if (service == 0) {
        Say(error, "Create failed: " + std::to_string(createError));
    }
    return service != 0;
}

bool TestSystem::SetServiceParameter(const std::string& service, const std::string& value,
                                     const std::string& text) {
    platform::Registry& registry = backend_->registry;
    platform::RegKey key = 0;
    const std::string path = "SYSTEM\\CurrentControlSet\\Services\\" + service + "\\Parameters";
    if (registry.CreateKey(path.c_str(), &key) != win::kErrorSuccess) {
        return false;
    }
    const uint32_t result = registry.SetValue(key, value.c_str(), win::kRegSz,
                                              reinterpret_cast<const uint8_t*>(text.c_str()),
                                              static_cast<uint32_t>(text.size() + 1));
    registry.CloseKey(key);
    return result == win::kErrorSuccess;
}

bool TestSystem::SetHardwareSetting(const std::string& machine, const std::string& board) {
    platform::Registry& registry = backend_->registry;
    platform::RegKey key = 0;
    if (registry.CreateKey(platform::kHardwareKey, &key) != win::kErrorSuccess) {
        return false;
    }
    const auto set = [&](const char* name, const std::string& text) {
        return registry.SetValue(key, name, win::kRegSz,
                                 reinterpret_cast<const uint8_t*>(text.c_str()),
                                 static_cast<uint32_t>(text.size() + 1)) == win::kErrorSuccess;
    };
    // With && the board value is not written when the machine value fails; the key is closed
    // either way.
    const bool ok = set(platform::kMachineValue, machine) && set(platform::kBoardValue, board);
    registry.CloseKey(key);
    return ok;
}

bool TestSystem::ChooseRealMachine() {
    // A real machine takes an empty board description.
    return SetHardwareSetting(platform::kMachineReal, "");
}

bool TestSystem::UseSimulatedBoard(const std::string& boardDescription) {
    return SetHardwareSetting(platform::kMachineSimulated, boardDescription);
}

bool TestSystem::MarkServiceRunning(const std::string& service) {
    platform::Registry& registry = backend_->registry;
    platform::RegKey key = 0;
    const std::string path = "SYSTEM\\CurrentControlSet\\Services\\" + service;
    // OpenKey rather than CreateKey, so the service's key must already exist or this returns
    // false.
    if (registry.OpenKey(path.c_str(), win::kKeyAllAccess, &key) != win::kErrorSuccess) {
        return false;
    }
    const uint32_t running = win::kServiceRunning;
    const uint32_t result =
        registry.SetValue(key, "CurrentState", win::kRegDword,
                          reinterpret_cast<const uint8_t*>(&running), sizeof running);
    registry.CloseKey(key);
    return result == win::kErrorSuccess;
}

std::shared_ptr<platform::linux_backend::SharedBoard> TestSystem::EcBoard(std::string* error) {
    uint32_t code = 0;
    const std::shared_ptr<platform::linux_backend::MachineHardware> hardware =
        backend_->system.Hardware(&code, error);
    // Only a simulated machine has an EC board; any other hardware yields null.
    auto* board = dynamic_cast<platform::linux_backend::SimulatedMachine*>(hardware.get());
    if (board == nullptr) {
        // When Hardware itself returned null, error is left as Hardware put it.
        if (hardware != nullptr) {
            Say(error, "the system root runs on the real machine");
        }
        return nullptr;
    }
    return board->Board(error);
}

bool TestSystem::InstallSimulatedEcBoard(const std::string& boardDescription, std::string* error) {
    // The steps run in order and stop at the first failure: copy the module into the root's
    // Drivers folder, register the HELVAC service, choose the simulated board, then start the
    // service.
    const std::string module = HelvacModule();
    if (module.empty()) {
        Say(error, "this build has no helvac.sys");
        return false;
    }
    char system[win::kMaxPath];
    const uint32_t length = backend_->files.SystemDirectory(system, sizeof system);
    // A length of 0 means the call failed, and one of at least the buffer size means the name did
    // not fit.
    if (length == 0 || length >= sizeof system) {
        Say(error, "no system directory");
        return false;
    }
    const std::string target = std::string(system) + "\\Drivers\\helvac.sys";
    if (!backend_->files.Copy(module.c_str(), target.c_str(), false)) {
        Say(error, "copying " + module + " failed: " + std::to_string(platform::GetLastError()));
        return false;
    }
    if (!CreateDriverService("HELVAC", "System32\\Drivers\\helvac.sys", error)) {
        return false;
    }
    if (!UseSimulatedBoard(boardDescription)) {
        Say(error, "writing the root's hardware setting failed");
        return false;
    }
    platform::ServiceControl& scm = backend_->serviceControl;
    const platform::ScHandle manager = scm.OpenManager(win::kScManagerAllAccess);
    const platform::ScHandle service = scm.Open(manager, "HELVAC", win::kServiceAllAccess);
    const bool started = scm.Start(service);
    // Kept before the handles are closed, for the same reason as createError.
    const uint32_t startError = platform::GetLastError();
    scm.CloseServiceHandle(service);
    scm.CloseServiceHandle(manager);
    if (!started) {
        Say(error, "Start failed: " + std::to_string(startError));
    }
    return started;
}

bool TestSystem::PublishDevice(const char* linkName, kernel::DriverCore* core) {
    return backend_->device.Publish(linkName, core) == win::kStatusSuccess;
}

void TestSystem::WithdrawDevice(const char* linkName) {
    backend_->device.Withdraw(linkName);
}

void TestSystem::ResetDevices() {
    backend_->device.Reset();
}

std::string TestSystem::WriteFile(const std::string& relative, const std::string& contents) {
    const fs::path path = fs::path(root_) / relative;
    // Missing parent folders are made first and an existing file is truncated; the full path is
    // returned.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
    return path.string();
}

std::string TestSystem::ReadFile(const std::string& relative) const {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(fs::path(root_) / relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string TestSystem::TakeDebugLines() {
    std::string text;
    for (const std::string& line : driverDebug.debug) {
        text += line + "\n";
    }
    // Cleared so each call returns only the lines logged since the previous one, each ending in a
    // newline.
    driverDebug.debug.clear();
    return text;
}

}  // namespace testing_support
