// A stand-in for the service control manager: services by name with their running state,
// error injection for each operation, the configuration every Create received, a log of the
// calls, and a count of the handles still open.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/services.h"

namespace testing_support {

// What Create received, with the null pointers kept apart from empty texts.
struct RecordedServiceConfig {
    std::optional<std::string> name;
    std::optional<std::string> displayName;
    uint32_t access = 0;
    uint32_t serviceType = 0;
    uint32_t startType = 0;
    uint32_t errorControl = 0;
    std::optional<std::string> binaryPath;
    std::optional<std::string> loadOrderGroup;
    bool tagIdGiven = false;
    std::optional<std::string> dependencies;
    std::optional<std::string> account;
    std::optional<std::string> password;
};

struct FakeService {
    bool running = false;
    RecordedServiceConfig config;
};

class FakeServiceControl : public platform::ServiceControl {
  public:
    std::map<std::string, FakeService> services;

    // A non-zero code makes every call of that operation fail with it.
    uint32_t openManagerError = 0;
    uint32_t openError = 0;
    uint32_t createError = 0;
    uint32_t startError = 0;
    // Runs when a stopped service is started; a non-zero result fails the start with that
    // code (a driver file that is missing, say) and leaves the service stopped.
    std::function<uint32_t(const std::string& name)> onStart;

    // Every Create's configuration, in order (failed ones too).
    std::vector<RecordedServiceConfig> created;
    // "OpenManager", "Open NAME", "Create NAME", "Start NAME", "Stop NAME", "Delete NAME".
    std::vector<std::string> calls;
    std::vector<uint32_t> managerAccess;
    std::vector<uint32_t> serviceAccess;
    int OpenHandles() const { return static_cast<int>(handles_.size()); }
    int Count(const std::string& call) const;

    // Adds an installed, stopped service.
    void Install(const std::string& name) { services[name]; }

    platform::ScHandle OpenManager(uint32_t access) override;
    platform::ScHandle Open(platform::ScHandle manager, const char* name, uint32_t access) override;
    platform::ScHandle Create(platform::ScHandle manager,
                              const platform::ServiceConfig& config) override;
    bool Start(platform::ScHandle service) override;
    bool Stop(platform::ScHandle service, uint32_t* currentState) override;
    bool Delete(platform::ScHandle service) override;
    bool CloseServiceHandle(platform::ScHandle handle) override;

  private:
    static constexpr const char* kManager = "";  // the manager's entry in handles_
    platform::ScHandle NewHandle(const std::string& name);
    // The service behind a handle, or null (last error set).
    FakeService* ServiceOf(platform::ScHandle handle, std::string* name);

    std::map<platform::ScHandle, std::string> handles_;
    platform::ScHandle nextHandle_ = 0x5C0;
};

}  // namespace testing_support
