// Sarnok's core as a test drives it: a kernel host over any port space (a simulated board's,
// or a scripted one), an in-memory registry as the driver reads it, a virtual clock for its
// delays and a record of its debug traces; requests go through the device boundary.
#pragma once

#include <cctype>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "drivers/sarnok/tolmar.h"
#include "drivers/sarnok/tolmar_ioctl.h"
#include "platform/device_boundary.h"
#include "platform/kernel.h"
#include "tests/support/fakes.h"
#include "tests/support/helvac_rig.h"
#include "tests/support/port_recorder.h"

namespace testing_support {

// The driver's view of HKLM: values by absolute key path and name, both without regard to
// case. Can be made unreadable as a whole.
class FakeKernelRegistry : public kernel::KernelRegistry {
  public:
    static constexpr const char* kTolmarKey = "\\Registry\\Machine\\Software\\ZEP\\TOLMAR\\";

    // A value under "...\TOLMAR\<subkey>".
    void Set(const std::string& subkey, const std::string& name, uint32_t value,
             uint32_t type = win::kRegDword) {
        values_[Fold(kTolmarKey + subkey) + "|" + Fold(name)] = {type, value};
    }

    bool ReadDword(const char* keyPath, const char* valueName, uint32_t* value) override {
        uint32_t type = 0;
        return QueryValue(keyPath, valueName, &type, value) == win::kStatusSuccess &&
               type == win::kRegDword;
    }
    bool ReadString(const char*, const char*, char*, uint32_t) override { return false; }
    win::NtStatus QueryValue(const char* keyPath, const char* valueName, uint32_t* type,
                             uint32_t* dword) override {
        queried.push_back(valueName);
        if (unreadable) {
            return win::kStatusUnsuccessful;
        }
        auto it = values_.find(Fold(keyPath) + "|" + Fold(valueName));
        if (it == values_.end()) {
            return win::kStatusObjectNameNotFound;
        }
        *type = it->second.type;
        *dword = it->second.type == win::kRegDword ? it->second.data : 0;
        return win::kStatusSuccess;
    }

    bool unreadable = false;
    std::vector<std::string> queried;  // value names, in order

  private:
    struct Value {
        uint32_t type;
        uint32_t data;
    };
    static std::string Fold(std::string text) {
        for (char& c : text) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        return text;
    }
    std::map<std::string, Value> values_;
};

class SarnokHost : public kernel::KernelHost {
  public:
    explicit SarnokHost(kernel::PortIo& ports) : ports_(ports) {}
    kernel::PortIo& Ports() override { return ports_; }
    kernel::RequestLock& NewRequestLock() override { return lock; }
    kernel::KernelRegistry& Registry() override { return registry; }
    void DelayMs(uint32_t ms) override {
        delaysWhileLocked += lock.held ? 1 : 0;
        clock.SleepMs(ms);
    }
    void DebugPrint(const char* text) override { traces.emplace_back(text); }
    bool DebugListening() override { return listening; }
    win::NtStatus PublishDevice(const char* deviceName, const char* linkName, uint32_t deviceType,
                                kernel::DriverCore* core) override {
        published.push_back(std::string(deviceName) + "|" + linkName + "|" +
                            std::to_string(deviceType));
        publishedCore = core;
        if (onPublish) {
            onPublish(*core);  // a request arriving the moment the device is openable
        }
        return publishStatus;
    }
    void WithdrawDevice(const char* linkName) override { withdrawn.push_back(linkName); }

    VirtualClock clock;
    bool listening = true;  // whether the debug channel is shown
    RecordingLock lock;
    FakeKernelRegistry registry;
    std::vector<std::string> traces;
    int delaysWhileLocked = 0;
    win::NtStatus publishStatus = win::kStatusSuccess;
    std::vector<std::string> published;
    std::vector<std::string> withdrawn;
    kernel::DriverCore* publishedCore = nullptr;
    std::function<void(kernel::DriverCore&)> onPublish;

  private:
    kernel::PortIo& ports_;
};

// Ports that answer reads from a script, per port in order, and 0xFF when it runs out (an
// unclaimed port). Writes go nowhere; a PortRecorder in front keeps the traffic.
class ScriptedPorts : public kernel::PortIo {
  public:
    void Answer(uint16_t port, std::initializer_list<uint8_t> values) {
        for (uint8_t v : values) {
            answers_[port].push_back(v);
        }
    }
    uint8_t InByte(uint16_t port) override {
        auto it = answers_.find(port);
        if (it == answers_.end() || it->second.empty()) {
            return 0xFF;
        }
        const uint8_t v = it->second.front();
        it->second.pop_front();
        return v;
    }
    void OutByte(uint16_t, uint8_t) override {}

  private:
    std::map<uint16_t, std::deque<uint8_t>> answers_;
};

class SarnokRig {
  public:
    static constexpr uint32_t kReadWrite = win::kGenericRead | win::kGenericWrite;

    explicit SarnokRig(kernel::PortIo& target) : ports(target), host(ports) {}

    // The driver load: the core over the host, its families bound.
    sarnok::Tolmar& Load() {
        device = std::make_unique<sarnok::Tolmar>(host);
        device->BindFamilies();
        return *device;
    }

    struct Reply {
        bool ok;
        uint32_t error;
        uint32_t returned;
    };
    Reply Control(uint32_t code, const void* in, uint32_t inLen, void* out, uint32_t outLen,
                  uint32_t access = kReadWrite) {
        Reply r{false, 0, 0};
        r.ok = platform::DeviceControl(*device, access, code, in, inLen, out, outLen, &r.returned,
                                       &r.error);
        return r;
    }
    // A control code without buffers.
    Reply Control(uint32_t code) { return Control(code, nullptr, 0, nullptr, 0); }
    Reply SetTimeout(uint16_t count, uint16_t unit) {
        const uint8_t in[4] = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),
                               static_cast<uint8_t>(unit), static_cast<uint8_t>(unit >> 8)};
        return Control(sarnok::IOCTL_TOLMAR_WDT_SET_TIMEOUT, in, 4, nullptr, 0);
    }

    sim::PortRecorder ports;
    SarnokHost host;
    std::unique_ptr<sarnok::Tolmar> device;
};

}  // namespace testing_support
