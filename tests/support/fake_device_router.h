// Several fake devices behind one device layer: Open asks each in turn, and every later
// request goes to the device whose handle it carries, until the handle is closed. FakeNamedDevice
// is a device that only opens and closes (enough for code that merely needs the device to be
// there).
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/services.h"

namespace testing_support {

class FakeNamedDevice : public platform::DeviceIo {
  public:
    FakeNamedDevice(const char* path, win::Handle handle) : path_(path), handle_(handle) {}

    bool present = true;
    int opens = 0;
    int closes = 0;
    int requests = 0;
    uint32_t openAccess = 0;
    uint32_t openShare = 0;
    uint32_t openDisposition = 0;

    win::Handle Open(const char* path, uint32_t access, uint32_t shareMode,
                     uint32_t disposition) override {
        if (!present || path_ != path) {
            platform::SetLastError(win::kErrorFileNotFound);
            return win::kInvalidHandle;
        }
        ++opens;
        openAccess = access;
        openShare = shareMode;
        openDisposition = disposition;
        platform::SetLastError(win::kErrorSuccess);
        return handle_;
    }
    bool Control(win::Handle, uint32_t, const void*, uint32_t, void*, uint32_t,
                 uint32_t* bytesReturned) override {
        ++requests;
        if (bytesReturned != nullptr) {
            *bytesReturned = 0;
        }
        platform::SetLastError(win::kErrorNotSupported);
        return false;
    }
    bool Close(win::Handle device) override {
        if (device != handle_) {
            platform::SetLastError(win::kErrorInvalidHandle);
            return false;
        }
        ++closes;
        return true;
    }

  private:
    std::string path_;
    win::Handle handle_;
};

class FakeDeviceRouter : public platform::DeviceIo {
  public:
    explicit FakeDeviceRouter(std::vector<platform::DeviceIo*> devices)
        : devices_(std::move(devices)) {}

    // Every path passed to Open, in order.
    std::vector<std::string> opened;

    win::Handle Open(const char* path, uint32_t access, uint32_t shareMode,
                     uint32_t disposition) override {
        opened.emplace_back(path);
        for (platform::DeviceIo* device : devices_) {
            const win::Handle handle = device->Open(path, access, shareMode, disposition);
            if (handle != win::kInvalidHandle) {
                owners_[handle] = device;
                return handle;
            }
        }
        platform::SetLastError(win::kErrorFileNotFound);
        return win::kInvalidHandle;
    }
    bool Control(win::Handle device, uint32_t code, const void* in, uint32_t inLen, void* out,
                 uint32_t outLen, uint32_t* bytesReturned) override {
        auto owner = owners_.find(device);
        if (owner == owners_.end()) {
            platform::SetLastError(win::kErrorInvalidHandle);
            return false;
        }
        return owner->second->Control(device, code, in, inLen, out, outLen, bytesReturned);
    }
    bool Close(win::Handle device) override {
        auto owner = owners_.find(device);
        if (owner == owners_.end()) {
            platform::SetLastError(win::kErrorInvalidHandle);
            return false;
        }
        // A closed handle is gone: later requests on it fail as on a closed handle.
        platform::DeviceIo* target = owner->second;
        owners_.erase(owner);
        return target->Close(device);
    }

  private:
    std::vector<platform::DeviceIo*> devices_;
    std::map<win::Handle, platform::DeviceIo*> owners_;
};

}  // namespace testing_support
