// The real machine: its I/O ports through the port device (/dev/port, root only), the
// firmware's DMI strings as sysfs shows them, the first device of the backlight class and
// the firmware window in physical memory (/dev/mem, root only). Only a root that chose the
// real machine on purpose gets one.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/linux/hardware.h"
#include "platform/linux/system.h"

namespace platform::linux_backend {

// Real I/O ports through the port device: one byte at the port's offset.
class DevPortIo : public kernel::PortIo {
  public:
    explicit DevPortIo(int fd) : fd_(fd) {}
    ~DevPortIo() override;
    DevPortIo(const DevPortIo&) = delete;
    DevPortIo& operator=(const DevPortIo&) = delete;
    // Null with errno set when the device cannot be opened for reading and writing.
    static std::unique_ptr<DevPortIo> Open(const std::string& path);
    uint8_t InByte(uint16_t port) override;
    void OutByte(uint16_t port, uint8_t value) override;

  private:
    int fd_;
};

// A request lock that also keeps other processes out: the lock file is locked (flock) while
// the lock is held, so processes driving the same chips take turns.
class FileRequestLock : public kernel::RequestLock {
  public:
    explicit FileRequestLock(const std::string& path);
    ~FileRequestLock() override;
    FileRequestLock(const FileRequestLock&) = delete;
    FileRequestLock& operator=(const FileRequestLock&) = delete;
    bool Usable() const { return fd_ >= 0; }
    void Acquire() override;
    void Release() override;

  private:
    std::mutex mutex_;
    int fd_;
};

class RealMachine : public MachineHardware {
  public:
    explicit RealMachine(const SystemPaths& paths) : paths_(paths) {}

    // The port device, opened for the driver.
    std::shared_ptr<kernel::PortIo> Ports(uint32_t* error, std::string* why) override;
    // A lock file in the machine's lock folder, whatever root a process uses: every process
    // on the machine drives the same ports.
    std::unique_ptr<kernel::RequestLock> NewRequestLock(const std::string& service, uint32_t number,
                                                        std::string* why) override;
    // The lock files of the service's driver, without ".lock" (and a further lock's number).
    std::string RequestLockBase(const std::string& service) const;
    bool ReadBaseBoard(BaseBoardObjects* strings, std::string* why) override;
    std::unique_ptr<Backlight> OpenBacklight(uint32_t* error, std::string* why) override;
    bool ReadFirmwareWindow(std::vector<uint8_t>* window, std::string* error) override;

  private:
    const SystemPaths& paths_;
};

}  // namespace platform::linux_backend
