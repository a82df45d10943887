// Driver-side platform services and the driver core's dispatch entry. A driver core is a
// plain object; platform/nt wraps it in DriverEntry/IRP glue, platform/linux loads it as a
// module, and tests call it directly.
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

namespace kernel {

using win::NtStatus;

// Byte-wide I/O port access (READ_PORT_UCHAR / WRITE_PORT_UCHAR).
class PortIo {
  public:
    virtual ~PortIo() = default;
    virtual uint8_t InByte(uint16_t port) = 0;
    virtual void OutByte(uint16_t port, uint8_t value) = 0;
};

// The device-wide request lock. It may be held across a DelayMs.
class RequestLock {
  public:
    virtual ~RequestLock() = default;
    virtual void Acquire() = 0;
    virtual void Release() = 0;
};

class LockGuard {
  public:
    explicit LockGuard(RequestLock& lock) : lock_(lock) { lock_.Acquire(); }
    ~LockGuard() { lock_.Release(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

  private:
    RequestLock& lock_;
};

enum class Major { kCreate, kClose, kDeviceControl };

// One request as the I/O manager hands it over with the buffered method: a single system
// buffer of max(inputLength, outputLength) bytes holding the input on entry and the output
// on completion.
struct Request {
    Major major = Major::kCreate;
    uint32_t code = 0;
    uint8_t* buffer = nullptr;
    uint32_t inputLength = 0;
    uint32_t outputLength = 0;
    uint32_t information = 0;  // byte count on completion
    NtStatus status = win::kStatusSuccess;
};

// What a driver core offers the I/O manager.
class DriverCore {
  public:
    virtual ~DriverCore() = default;
    // Completes the request before returning; returns the status it stored in it.
    virtual NtStatus Dispatch(Request& request) = 0;
};

// Registry reads as a driver does them (RtlQueryRegistryValues over an absolute path below
// HKLM). Returns false when the key or value is missing or of another type.
class KernelRegistry {
  public:
    virtual ~KernelRegistry() = default;
    virtual bool ReadDword(const char* keyPath, const char* valueName, uint32_t* value) = 0;
    virtual bool ReadString(const char* keyPath, const char* valueName, char* buffer,
                            uint32_t size) = 0;
    // ZwQueryValueKey: the value's type and, for a REG_DWORD, its data in *dword.
    // STATUS_OBJECT_NAME_NOT_FOUND when the key or the value is missing; another failure
    // status when the registry cannot be read at all.
    virtual NtStatus QueryValue(const char* keyPath, const char* valueName, uint32_t* type,
                                uint32_t* dword) = 0;
};

// Everything a driver gets from the kernel: its hardware, its lock, its configuration, time
// and a debug channel, and the publishing of its device.
class KernelHost {
  public:
    virtual ~KernelHost() = default;
    virtual PortIo& Ports() = 0;
    virtual RequestLock& NewRequestLock() = 0;  // owned by the host for the driver's lifetime
    virtual KernelRegistry& Registry() = 0;
    virtual void DelayMs(uint32_t ms) = 0;
    virtual void DebugPrint(const char* text) = 0;
    // Whether anything shows DebugPrint's texts: a driver may skip formatting them.
    virtual bool DebugListening() { return true; }
    // IoCreateDevice + IoCreateSymbolicLink: the device becomes openable as "\\.\<linkName>".
    virtual NtStatus PublishDevice(const char* deviceName, const char* linkName,
                                   uint32_t deviceType, DriverCore* core) = 0;
    // IoDeleteSymbolicLink + IoDeleteDevice.
    virtual void WithdrawDevice(const char* linkName) = 0;
};

// The one C entry point of a driver module.
using DriverEntryFn = NtStatus (*)(KernelHost* host);
using DriverUnloadFn = void (*)(KernelHost* host);
constexpr const char* kDriverEntryName = "DriverEntry";
constexpr const char* kDriverUnloadName = "DriverUnload";

}  // namespace kernel
