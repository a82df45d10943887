// User-mode platform services: each one names only what the logic needs of the operating
// system. Backends: platform/linux (real Linux facilities), platform/win32 (Win32), and the
// test fakes. The logic reaches them only through platform::Services().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace platform {

using win::Handle;

// The calling thread's last-error code, as GetLastError/SetLastError keep it.
class ThreadError {
  public:
    virtual ~ThreadError() = default;
    virtual uint32_t Get() = 0;
    virtual void Set(uint32_t code) = 0;
};

// Device open / control / close (CreateFileA, DeviceIoControl, CloseHandle). Failures set the
// thread's last-error code.
class DeviceIo {
  public:
    virtual ~DeviceIo() = default;
    // Returns win::kInvalidHandle on failure.
    virtual Handle Open(const char* path, uint32_t access, uint32_t shareMode,
                        uint32_t disposition) = 0;
    virtual bool Control(Handle device, uint32_t code, const void* in, uint32_t inLen, void* out,
                         uint32_t outLen, uint32_t* bytesReturned) = 0;
    virtual bool Close(Handle device) = 0;
};

// HKEY_LOCAL_MACHINE in the 64-bit view. Every call returns a Win32 error code.
using RegKey = std::intptr_t;
class Registry {
  public:
    virtual ~Registry() = default;
    virtual uint32_t OpenKey(const char* subKey, uint32_t access, RegKey* key) = 0;
    virtual uint32_t CreateKey(const char* subKey, RegKey* key) = 0;
    // type may be null. *size is the capacity on entry and the data length on return;
    // kErrorMoreData when the data does not fit (nothing copied then).
    virtual uint32_t QueryValue(RegKey key, const char* name, uint32_t* type, uint8_t* data,
                                uint32_t* size) = 0;
    virtual uint32_t SetValue(RegKey key, const char* name, uint32_t type, const uint8_t* data,
                              uint32_t size) = 0;
    virtual uint32_t DeleteValue(RegKey key, const char* name) = 0;
    // Deletes a key with no subkeys, relative to HKLM.
    virtual uint32_t DeleteKey(const char* subKey) = 0;
    virtual uint32_t CloseKey(RegKey key) = 0;
};

// Parameters of CreateService, as the service manager takes them.
struct ServiceConfig {
    const char* name = nullptr;
    const char* displayName = nullptr;
    uint32_t access = 0;
    uint32_t serviceType = 0;
    uint32_t startType = 0;
    uint32_t errorControl = 0;
    const char* binaryPath = nullptr;
    const char* loadOrderGroup = nullptr;
    uint32_t* tagId = nullptr;
    const char* dependencies = nullptr;
    const char* account = nullptr;
    const char* password = nullptr;
};

// The service control manager. Handles are 0 on failure, with the thread's last error set.
using ScHandle = std::intptr_t;
class ServiceControl {
  public:
    virtual ~ServiceControl() = default;
    virtual ScHandle OpenManager(uint32_t access) = 0;
    virtual ScHandle Open(ScHandle manager, const char* name, uint32_t access) = 0;
    virtual ScHandle Create(ScHandle manager, const ServiceConfig& config) = 0;
    virtual bool Start(ScHandle service) = 0;
    // SERVICE_CONTROL_STOP; *currentState receives the service's state afterwards.
    virtual bool Stop(ScHandle service, uint32_t* currentState) = 0;
    virtual bool Delete(ScHandle service) = 0;
    virtual bool CloseServiceHandle(ScHandle handle) = 0;
};

// Files and folders. (Method names avoid the Win32 macro names such as CopyFile.)
class Files {
  public:
    virtual ~Files() = default;
    // GetSystemDirectoryA: the length written (without the NUL), or the size needed when the
    // buffer is too small, 0 on failure.
    virtual uint32_t SystemDirectory(char* buffer, uint32_t size) = 0;
    // The folder that holds the library (or program) file that calls this, without a
    // trailing separator. (Installed on Linux: the folder of the driver files shipped with it.)
    virtual std::string ModuleDirectory() = 0;
    virtual bool Copy(const char* from, const char* to, bool failIfExists) = 0;
    virtual bool ReadWhole(const char* path, std::string* contents) = 0;
    virtual bool WriteNew(const char* path, const std::string& contents) = 0;
    virtual bool ListDirectory(const char* path, std::vector<std::string>* names) = 0;
    // DeleteFileA: a file only; a folder is refused (access denied).
    virtual bool Remove(const char* path) = 0;
    // RemoveDirectoryA: an empty folder only.
    virtual bool RemoveFolder(const char* path) = 0;
};

// The user-visible notice (MessageBoxA with no owner) and the debugger channel.
class Ui {
  public:
    virtual ~Ui() = default;
    virtual int ShowMessage(const char* text, const char* caption, uint32_t flags) = 0;
    virtual void DebugOutput(const char* text) = 0;
    // Whether anything shows the debug channel: a caller may skip building a text nobody sees.
    virtual bool DebugListening() { return true; }
};

// Sleeping and a millisecond time base. Tests replace it with a virtual clock.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual void SleepMs(uint32_t ms) = 0;
    virtual uint64_t NowMs() = 0;
};

// COM and the management query of the base board (Win32_BaseBoard).
enum class PropertyResult { kText, kNull, kUnreadable };
class BaseBoard {
  public:
    virtual ~BaseBoard() = default;
    // CoInitializeEx + CoInitializeSecurity; results ignored by the caller.
    virtual void ComInitialize() = 0;
    virtual void ComUninitialize() = 0;
    // Runs the query. Returns false when the query itself fails (locator, connection,
    // security, query). Otherwise fills one entry per object returned, in order.
    struct Object {
        PropertyResult result = PropertyResult::kUnreadable;
        std::string text;  // in the system's ANSI code page
    };
    virtual bool QueryProperty(const char* property, std::vector<Object>* objects) = 0;
};

// The running installation, as an installer action sees it (MsiGetPropertyA).
using InstallHandle = uint32_t;
class Installer {
  public:
    virtual ~Installer() = default;
    // *length is the buffer's capacity in characters, with the terminating zero, on entry,
    // and the value's length without it on return. A value that does not fit gives
    // kErrorMoreData, its full length in *length and as much of it as fits, terminated. A
    // property that is not set reads as "".
    virtual uint32_t GetProperty(InstallHandle install, const char* name, char* buffer,
                                 uint32_t* length) = 0;
};

// The firmware ROM area below 1 MiB: the 64 KiB at physical address 0xF0000, read-only.
class Firmware {
  public:
    virtual ~Firmware() = default;
    static constexpr uint32_t kWindowAddress = 0xF0000;
    static constexpr uint32_t kWindowSize = 0x10000;
    // A copy of the window; a source that ends early gives a shorter one. False, with the
    // thread's last error set, when it cannot be read.
    virtual bool ReadWindow(std::vector<uint8_t>* window) = 0;
};

// The process-wide set of services. Backends install theirs at load; tests replace them.
struct UserServices {
    ThreadError* threadError = nullptr;
    DeviceIo* device = nullptr;
    Registry* registry = nullptr;
    ServiceControl* serviceControl = nullptr;
    Files* files = nullptr;
    Ui* ui = nullptr;
    Clock* clock = nullptr;
    BaseBoard* baseBoard = nullptr;
    Installer* installer = nullptr;
    Firmware* firmware = nullptr;
};

// The services in use: the backend's own until a test replaces some. Defined by each
// backend.
UserServices& Services();

// Short forms used throughout the logic.
inline uint32_t GetLastError() {
    return Services().threadError->Get();
}
inline void SetLastError(uint32_t code) {
    Services().threadError->Set(code);
}

}  // namespace platform
