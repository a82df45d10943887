/*
 * A service control manager kept in memory: services by name with a running flag and the
 * configuration Create recorded. Open handles map to a service name, and the manager sits under
 * the empty name kManager. Every operation adds an entry to calls before any check, then fails
 * with a test-chosen error or a state error through platform::SetLastError. Handles are looked up
 * again on each call, so a handle to a deleted service stays open, but Start, Stop and Delete
 * through it fail with kErrorServiceDoesNotExist.
 */
#include "tests/support/fake_service_control.h"

#include <algorithm>

namespace testing_support {

namespace {

std::optional<std::string> Text(const char* text) {
    // Keeps a null pointer apart from an empty text, so tests can tell which one Create was given.
    return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

platform::ScHandle Fail(uint32_t error) {
    platform::SetLastError(error);
    // Zero is the failed handle; the error travels only through the last error.
    return 0;
}

bool Refuse(uint32_t error) {
    platform::SetLastError(error);
    return false;
}

}  // namespace

int FakeServiceControl::Count(const std::string& call) const {
    // Counts exact entries only: "Start Foo" does not match "Start foo" or "Start".
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

platform::ScHandle FakeServiceControl::NewHandle(const std::string& name) {
    const platform::ScHandle handle = nextHandle_++;
    handles_[handle] = name;
    // Clears the last error so an earlier failure is not left behind after a successful open.
    platform::SetLastError(win::kErrorSuccess);
    return handle;
}

FakeService* FakeServiceControl::ServiceOf(platform::ScHandle handle, std::string* name) {
    auto found = handles_.find(handle);
    // The manager's own handle is no service, so passing it here counts as an invalid handle.
    if (found == handles_.end() || found->second == kManager) {
        platform::SetLastError(win::kErrorInvalidHandle);
        return nullptr;
    }
    *name = found->second;
    auto service = services.find(found->second);
    if (service == services.end()) {
        platform::SetLastError(win::kErrorServiceDoesNotExist);
        return nullptr;
    }
    return &service->second;
}

platform::ScHandle FakeServiceControl::OpenManager(uint32_t access) {
    calls.emplace_back("OpenManager");
    // The access is recorded even when the injected error then fails the call.
    managerAccess.push_back(access);
    if (openManagerError != 0) {
        return Fail(openManagerError);
    }
    return NewHandle(kManager);
}

platform::ScHandle FakeServiceControl::Open(platform::ScHandle manager, const char* name,
                                            uint32_t access) {
    calls.push_back(std::string("Open ") + name);
    serviceAccess.push_back(access);
    if (handles_.count(manager) == 0) {
        return Fail(win::kErrorInvalidHandle);
    }
    // The injected error is checked before existence, so it wins even for an installed service.
    if (openError != 0) {
        return Fail(openError);
    }
    if (services.count(name) == 0) {
        return Fail(win::kErrorServiceDoesNotExist);
    }
    return NewHandle(name);
}

platform::ScHandle FakeServiceControl::Create(platform::ScHandle manager,
                                              const platform::ServiceConfig& config) {
    RecordedServiceConfig record;
    record.name = Text(config.name);
    record.displayName = Text(config.displayName);
    record.access = config.access;
    record.serviceType = config.serviceType;
    record.startType = config.startType;
    record.errorControl = config.errorControl;
    record.binaryPath = Text(config.binaryPath);
    record.loadOrderGroup = Text(config.loadOrderGroup);
    record.tagIdGiven = config.tagId != nullptr;
    record.dependencies = Text(config.dependencies);
    record.account = Text(config.account);
    record.password = Text(config.password);
    // Recorded before the checks, so created also holds the creates that fail. A null name is
    // treated as "".
    created.push_back(record);
    const std::string name = config.name != nullptr ? config.name : "";
    calls.push_back("Create " + name);
    if (handles_.count(manager) == 0) {
        return Fail(win::kErrorInvalidHandle);
    }
    if (createError != 0) {
        return Fail(createError);
    }
    if (services.count(name) != 0) {
        // An existing name fails and leaves the installed entry and its running state unchanged.
        return Fail(win::kErrorServiceExists);
    }
    // A new service begins stopped and keeps the configuration it was created with.
    services[name].config = record;
    return NewHandle(name);
}

bool FakeServiceControl::Start(platform::ScHandle service) {
    std::string name;
    FakeService* entry = ServiceOf(service, &name);
    calls.push_back("Start " + name);
    if (entry == nullptr) {
        return false;
    }
    // Checks run in a fixed order: injected error, then already running, then onStart. So onStart
    // only ever sees a service that is stopped.
    if (startError != 0) {
        return Refuse(startError);
    }
    if (entry->running) {
        return Refuse(win::kErrorServiceAlreadyRunning);
    }
    const uint32_t error = onStart ? onStart(name) : win::kErrorSuccess;
    if (error != win::kErrorSuccess) {
        return Refuse(error);
    }
    // The service is marked running only after every check passes; any refusal leaves it stopped.
    entry->running = true;
    platform::SetLastError(win::kErrorSuccess);
    return true;
}

bool FakeServiceControl::Stop(platform::ScHandle service, uint32_t* currentState) {
    std::string name;
    FakeService* entry = ServiceOf(service, &name);
    calls.push_back("Stop " + name);
    if (entry == nullptr) {
        return false;
    }
    if (!entry->running) {
        return Refuse(win::kErrorServiceNotActive);
    }
    entry->running = false;
    if (currentState != nullptr) {
        *currentState = win::kServiceStopped;
    }
    platform::SetLastError(win::kErrorSuccess);
    return true;
}

bool FakeServiceControl::Delete(platform::ScHandle service) {
    std::string name;
    FakeService* entry = ServiceOf(service, &name);
    calls.push_back("Delete " + name);
    if (entry == nullptr) {
        return false;
    }
    // Removed at once, even while running. Its open handles stay counted until closed.
    services.erase(name);
    platform::SetLastError(win::kErrorSuccess);
    return true;
}

bool FakeServiceControl::CloseServiceHandle(platform::ScHandle handle) {
    // Closing is not logged in calls; an unknown or already closed handle is refused.
    if (handles_.erase(handle) == 0) {
        return Refuse(win::kErrorInvalidHandle);
    }
    return true;
}

}  // namespace testing_support
