// The real machine: its I/O ports through the port device (/dev/port, root only), the
// firmware's DMI strings as sysfs shows them, the first device of the backlight class and
// the firmware window in physical memory (/dev/mem, root only). Only a root that chose the
// real machine on purpose gets one.
#pragma once

#include <memory>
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

class RealMachine : public MachineHardware {
  public:
    explicit RealMachine(const SystemPaths& paths) : paths_(paths) {}

    // The port device, opened for the driver.
    std::shared_ptr<kernel::PortIo> Ports(uint32_t* error, std::string* why) override;
    // In the machine's lock folder, whatever root a process uses: every process on the
    // machine drives the same ports.
    std::string RequestLockBase(const std::string& service) const override;
    bool ReadBaseBoard(BaseBoardObjects* strings, std::string* why) override;
    std::unique_ptr<Backlight> OpenBacklight(uint32_t* error, std::string* why) override;
    bool ReadFirmwareWindow(std::vector<uint8_t>* window, std::string* error) override;

  private:
    const SystemPaths& paths_;
};

}  // namespace platform::linux_backend
