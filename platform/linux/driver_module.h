// A driver module loaded into the process: the service's image (a shared object with the C
// entry points DriverEntry and DriverUnload) and the kernel host it runs on: the ports of
// the hardware the root chose, request locks, registry reads, delays and debug prints, and
// the list of the devices it publishes. The load does not reach the device namespace: it
// returns what the driver published, and the namespace puts it in place.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/linux/hardware.h"
#include "platform/linux/system.h"

namespace platform::linux_backend {

// A driver may name its link "HELVAC" or "\DosDevices\HELVAC"; the bare name is its link.
std::string BareLinkName(const char* linkName);

// A device the driver published: its bare link name and its core (the driver's).
struct PublishedDevice {
    std::string link;
    kernel::DriverCore* core = nullptr;
};

// RtlQueryRegistryValues over the store; key paths may start with "\Registry\Machine\".
class StoreKernelRegistry : public kernel::KernelRegistry {
  public:
    explicit StoreKernelRegistry(RegistryStore& store) : store_(store) {}
    bool ReadDword(const char* keyPath, const char* valueName, uint32_t* value) override;
    bool ReadString(const char* keyPath, const char* valueName, char* buffer,
                    uint32_t size) override;
    win::NtStatus QueryValue(const char* keyPath, const char* valueName, uint32_t* type,
                             uint32_t* dword) override;

  private:
    const RegKeyNode* Find(const char* keyPath, std::shared_ptr<const RegistryImage>* image);
    RegistryStore& store_;
};

class DriverModule : public kernel::KernelHost {
  public:
    // Loads the service's module and runs its DriverEntry; `takenLinks` are the folded link
    // names already in use, which the driver may not publish
    // (STATUS_OBJECT_NAME_COLLISION). Null when that fails, with the
    // Win32 error the opener sees and a message on stderr (once): the image is missing
    // (ERROR_FILE_NOT_FOUND), the root chose no hardware (ERROR_NOT_READY), the port device
    // cannot be opened (ERROR_ACCESS_DENIED), the simulated board does not load
    // (ERROR_GEN_FAILURE), the file is no module, or DriverEntry fails.
    static std::unique_ptr<DriverModule> Load(LinuxSystem& system,
                                              const std::set<std::string>& takenLinks,
                                              const std::string& service,
                                              const std::string& imagePath, uint32_t* error);
    // Runs DriverUnload and unloads the module. The namespace withdraws its devices first.
    ~DriverModule() override;

    const std::string& Service() const { return service_; }
    // What the driver has published and not withdrawn.
    const std::vector<PublishedDevice>& Published() const { return published_; }

    kernel::PortIo& Ports() override { return *ports_; }
    kernel::RequestLock& NewRequestLock() override;
    kernel::KernelRegistry& Registry() override { return registry_; }
    void DelayMs(uint32_t ms) override;
    void DebugPrint(const char* text) override;
    bool DebugListening() override;
    win::NtStatus PublishDevice(const char* deviceName, const char* linkName, uint32_t deviceType,
                                kernel::DriverCore* core) override;
    void WithdrawDevice(const char* linkName) override;

  private:
    DriverModule(LinuxSystem& system, const std::set<std::string>& takenLinks, std::string service);

    LinuxSystem& system_;
    const std::set<std::string>* takenLinks_;  // during DriverEntry only
    std::string service_;
    StoreKernelRegistry registry_;
    std::shared_ptr<MachineHardware> hardware_;  // the hardware the root chose
    std::shared_ptr<kernel::PortIo> ports_;      // its ports, for this driver
    std::vector<std::unique_ptr<kernel::RequestLock>> locks_;
    std::vector<PublishedDevice> published_;
    void* library_ = nullptr;
    kernel::DriverUnloadFn unload_ = nullptr;
};

}  // namespace platform::linux_backend
