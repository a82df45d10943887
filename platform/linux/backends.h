// The Linux backends of the user-mode platform services, each working on one LinuxSystem (a
// root folder with its registry store, plus the machine's hardware paths). Services() uses a
// set on the system-wide root; tests build their own set on a temporary root.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/linux/system.h"
#include "platform/services.h"

namespace platform::linux_backend {

// GetLastError/SetLastError: one code per thread.
class LinuxThreadError : public platform::ThreadError {
  public:
    uint32_t Get() override;
    void Set(uint32_t code) override;
};

// Real time: the steady clock and real sleeps.
class LinuxClock : public platform::Clock {
  public:
    void SleepMs(uint32_t ms) override;
    uint64_t NowMs() override;
};

// The time simulated boards run on: wall-clock milliseconds, the same in every process and
// across restarts, so that a deadline one process set holds for the next.
class LinuxBoardClock : public platform::Clock {
  public:
    void SleepMs(uint32_t ms) override;
    uint64_t NowMs() override;
};

// The notice goes to the terminal and does not wait; the debug channel is silent unless
// EAPI_DEBUG is set in the environment.
class LinuxUi : public platform::Ui {
  public:
    int ShowMessage(const char* text, const char* caption, uint32_t flags) override;
    void DebugOutput(const char* text) override;
    bool DebugListening() override;
};

// HKEY_LOCAL_MACHINE over the store file.
class LinuxRegistry : public platform::Registry {
  public:
    explicit LinuxRegistry(LinuxSystem& system) : system_(system) {}
    uint32_t OpenKey(const char* subKey, uint32_t access, RegKey* key) override;
    uint32_t CreateKey(const char* subKey, RegKey* key) override;
    uint32_t QueryValue(RegKey key, const char* name, uint32_t* type, uint8_t* data,
                        uint32_t* size) override;
    uint32_t SetValue(RegKey key, const char* name, uint32_t type, const uint8_t* data,
                      uint32_t size) override;
    uint32_t DeleteValue(RegKey key, const char* name) override;
    uint32_t DeleteKey(const char* subKey) override;
    uint32_t CloseKey(RegKey key) override;

  private:
    struct OpenKeyEntry {
        std::string path;
        uint32_t access = 0;
    };
    uint32_t Lookup(RegKey key, uint32_t need, OpenKeyEntry* entry);
    RegKey NewHandle(const std::string& path, uint32_t access);

    LinuxSystem& system_;
    std::mutex mutex_;
    std::map<RegKey, OpenKeyEntry> keys_;
    RegKey next_ = 0x100;
};

// The service control manager over the services' registry keys. A service's running state
// is kept in the store (CurrentState), so what one process starts runs for the others.
class LinuxDeviceIo;

class LinuxServiceControl : public platform::ServiceControl {
  public:
    explicit LinuxServiceControl(LinuxSystem& system) : system_(system) {}
    // Starting a driver service loads the driver into this device namespace.
    void LoadDriversInto(LinuxDeviceIo* devices) { devices_ = devices; }
    ScHandle OpenManager(uint32_t access) override;
    ScHandle Open(ScHandle manager, const char* name, uint32_t access) override;
    ScHandle Create(ScHandle manager, const ServiceConfig& config) override;
    bool Start(ScHandle service) override;
    bool Stop(ScHandle service, uint32_t* currentState) override;
    bool Delete(ScHandle service) override;
    bool CloseServiceHandle(ScHandle handle) override;

  private:
    struct Entry {
        bool manager = false;
        std::string name;  // the service's name as stored
        uint32_t access = 0;
        bool deleted = false;
    };
    bool Fail(uint32_t error);
    bool StoreWritable();
    Entry* Service(ScHandle handle, uint32_t need);
    ScHandle NewHandle(Entry entry);

    LinuxSystem& system_;
    LinuxDeviceIo* devices_ = nullptr;
    std::mutex mutex_;
    std::map<ScHandle, Entry> handles_;
    ScHandle next_ = 0x5C0;
};

class DriverModule;

// The process's device namespace. Devices are published by driver cores under a link name
// ("HELVAC" is opened as "\\.\HELVAC"). Opening a name that is not published loads the
// modules of the running kernel-driver services first, as the driver load on Windows would
// have done; "\\.\LCD" is the built-in display brightness device.
class LinuxDeviceIo : public platform::DeviceIo {
  public:
    explicit LinuxDeviceIo(LinuxSystem& system);
    ~LinuxDeviceIo() override;

    win::Handle Open(const char* path, uint32_t access, uint32_t shareMode,
                     uint32_t disposition) override;
    bool Control(win::Handle device, uint32_t code, const void* in, uint32_t inLen, void* out,
                 uint32_t outLen, uint32_t* bytesReturned) override;
    bool Close(win::Handle device) override;

    // Publishing, for built-in devices and tests that serve a core in-process (a driver
    // module's devices are put in place when its load returns them). The core is not owned.
    // STATUS_OBJECT_NAME_COLLISION when the name is taken.
    win::NtStatus Publish(const char* linkName, kernel::DriverCore* core,
                          const void* owner = nullptr);
    void Withdraw(const char* linkName);
    // Forgets every handle, withdraws every device and unloads every driver module.
    void Reset();
    // Whether the module of the service is loaded in this process.
    bool IsLoaded(const char* service);
    // Loads the service's driver module from its image file unless it is loaded: the
    // driver load of a service start. 0, or the Win32 error of the failed load.
    uint32_t LoadDriver(const std::string& service, const std::string& imageFile);

  private:
    struct Device {
        std::string link;
        kernel::DriverCore* core = nullptr;
        const void* owner = nullptr;
        std::unique_ptr<kernel::DriverCore> builtIn;  // the display device
        int handles = 0;
        std::atomic<bool> withdrawn{false};  // read by requests outside the namespace lock
    };
    struct OpenHandle {
        std::shared_ptr<Device> device;
        uint32_t access = 0;
    };
    // All of these run under the namespace lock.
    std::shared_ptr<Device> Find(const std::string& link);
    win::NtStatus Insert(const std::string& link, kernel::DriverCore* core, const void* owner);
    void Remove(const std::string& link);
    bool Loaded(const std::string& service);
    bool HasOpenHandles(const void* owner);
    void UnloadDriver(size_t index);
    void UnloadStoppedDrivers();
    uint32_t Load(const std::string& service, const std::string& imageFile);
    uint32_t LoadRunningDrivers(const std::string& wanted);
    uint32_t PublishDisplay();

    LinuxSystem& system_;
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Device>> devices_;  // by folded link name
    std::map<win::Handle, OpenHandle> handles_;
    win::Handle next_ = 0x100;
    std::vector<std::unique_ptr<DriverModule>> modules_;
};

// Files, with '\' accepted as a separator in every path.
class LinuxFiles : public platform::Files {
  public:
    explicit LinuxFiles(LinuxSystem& system) : system_(system) {}
    uint32_t SystemDirectory(char* buffer, uint32_t size) override;
    std::string ModuleDirectory() override;
    bool Copy(const char* from, const char* to, bool failIfExists) override;
    bool ReadWhole(const char* path, std::string* contents) override;
    bool WriteNew(const char* path, const std::string& contents) override;
    bool ListDirectory(const char* path, std::vector<std::string>* names) override;
    bool Remove(const char* path) override;
    bool RemoveFolder(const char* path) override;

  private:
    LinuxSystem& system_;
};

// The base-board strings of the hardware the root runs on: the machine's DMI data, or the
// simulated board's strings.
class LinuxBaseBoard : public platform::BaseBoard {
  public:
    explicit LinuxBaseBoard(LinuxSystem& system) : system_(system) {}
    void ComInitialize() override;
    void ComUninitialize() override;
    bool QueryProperty(const char* property, std::vector<Object>* objects) override;
    int ComDepth() const { return comDepth_; }

  private:
    LinuxSystem& system_;
    int comDepth_ = 0;
};

// The installer's properties, as the program that runs an installer action was given them.
class LinuxInstaller : public platform::Installer {
  public:
    uint32_t GetProperty(platform::InstallHandle install, const char* name, char* buffer,
                         uint32_t* length) override;

    std::map<std::string, std::string> properties;
};

// The firmware window (the 64 KiB from physical 0xF0000) of the hardware the root runs on:
// the simulated board's ROM image, or /dev/mem (the real machine; root only).
class LinuxFirmware : public platform::Firmware {
  public:
    explicit LinuxFirmware(LinuxSystem& system) : system_(system) {}
    bool ReadWindow(std::vector<uint8_t>* window) override;
    // The same; false with what went wrong (and what to do) in *error.
    bool Read(std::vector<uint8_t>* window, std::string* error);

  private:
    LinuxSystem& system_;
};

// One complete set on one root: the system and the services that work on it.
class LinuxBackend {
  public:
    LinuxBackend(SystemPaths paths, platform::Clock& clock, platform::Ui& driverDebug,
                 platform::Clock* boardClock = nullptr);
    // Puts the registry, service control, device, files, base-board, installer and firmware
    // services in place.
    void InstallInto(platform::UserServices& services);

    LinuxSystem system;
    LinuxRegistry registry{system};
    LinuxServiceControl serviceControl{system};
    LinuxDeviceIo device{system};
    LinuxFiles files{system};
    LinuxBaseBoard baseBoard{system};
    LinuxInstaller installer;
    LinuxFirmware firmware{system};
};

// The built-in display device over the panel of the hardware the root runs on. Null, with
// the Win32 error, when there is none (ERROR_NOT_READY: the root chose no hardware).
std::unique_ptr<kernel::DriverCore> MakeDisplayDevice(LinuxSystem& system, uint32_t* error);

}  // namespace platform::linux_backend
