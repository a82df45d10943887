// The Win32 backends of the user-mode platform services: each one forwards to the system
// call of the same purpose. Services() hands out one set of them for the process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/services.h"

namespace platform::win32_backend {

class Win32ThreadError : public platform::ThreadError {
  public:
    uint32_t Get() override;
    void Set(uint32_t code) override;
};

// CreateFileA / DeviceIoControl / CloseHandle. "\\.\LCD" is one of these devices too.
class Win32DeviceIo : public platform::DeviceIo {
  public:
    win::Handle Open(const char* path, uint32_t access, uint32_t shareMode,
                     uint32_t disposition) override;
    bool Control(win::Handle device, uint32_t code, const void* in, uint32_t inLen, void* out,
                 uint32_t outLen, uint32_t* bytesReturned) override;
    bool Close(win::Handle device) override;
};

// HKEY_LOCAL_MACHINE, always in the 64-bit view.
class Win32Registry : public platform::Registry {
  public:
    uint32_t OpenKey(const char* subKey, uint32_t access, RegKey* key) override;
    uint32_t CreateKey(const char* subKey, RegKey* key) override;
    uint32_t QueryValue(RegKey key, const char* name, uint32_t* type, uint8_t* data,
                        uint32_t* size) override;
    uint32_t SetValue(RegKey key, const char* name, uint32_t type, const uint8_t* data,
                      uint32_t size) override;
    uint32_t DeleteValue(RegKey key, const char* name) override;
    uint32_t DeleteKey(const char* subKey) override;
    uint32_t CloseKey(RegKey key) override;
};

class Win32ServiceControl : public platform::ServiceControl {
  public:
    ScHandle OpenManager(uint32_t access) override;
    ScHandle Open(ScHandle manager, const char* name, uint32_t access) override;
    ScHandle Create(ScHandle manager, const ServiceConfig& config) override;
    bool Start(ScHandle service) override;
    bool Stop(ScHandle service, uint32_t* currentState) override;
    bool Delete(ScHandle service) override;
    bool CloseServiceHandle(ScHandle handle) override;
};

class Win32Files : public platform::Files {
  public:
    uint32_t SystemDirectory(char* buffer, uint32_t size) override;
    std::string ModuleDirectory() override;
    bool Copy(const char* from, const char* to, bool failIfExists) override;
    bool ReadWhole(const char* path, std::string* contents) override;
    bool WriteNew(const char* path, const std::string& contents) override;
    bool ListDirectory(const char* path, std::vector<std::string>* names) override;
    bool Remove(const char* path) override;
    bool RemoveFolder(const char* path) override;
};

// MessageBoxA with no owner window, and OutputDebugStringA.
class Win32Ui : public platform::Ui {
  public:
    int ShowMessage(const char* text, const char* caption, uint32_t flags) override;
    void DebugOutput(const char* text) override;
};

class Win32Clock : public platform::Clock {
  public:
    void SleepMs(uint32_t ms) override;
    uint64_t NowMs() override;
};

// COM and the management service's Win32_BaseBoard class in "ROOT\CIMV2".
class Win32BaseBoard : public platform::BaseBoard {
  public:
    void ComInitialize() override;
    void ComUninitialize() override;
    bool QueryProperty(const char* property, std::vector<Object>* objects) override;

  private:
    // Successful CoInitializeEx calls not yet balanced: a thread that had COM in another
    // mode keeps it, and is not un-initialised for us.
    int comDepth_ = 0;
};

// MsiGetPropertyA of the running installation (msi.dll, bound by ordinal).
class Win32Installer : public platform::Installer {
  public:
    uint32_t GetProperty(InstallHandle install, const char* name, char* buffer,
                         uint32_t* length) override;
};

// The firmware window through the system firmware table, or through the physical-memory
// section on systems that have no such table; both are looked up at run time.
class Win32Firmware : public platform::Firmware {
  public:
    bool ReadWindow(std::vector<uint8_t>* window) override;
};

// The firmware an installer action reads: the machine's (firmware.cpp), or in the test builds
// the simulated board's.
platform::Firmware& ActionFirmware();

}  // namespace platform::win32_backend
