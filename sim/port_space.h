// A 64 K I/O port space with simulated devices attached at their ports. Ports nobody claims
// read 0xFF, as on a real bus, and swallow writes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/kernel.h"

namespace sim {

// A device on the I/O bus.
class PortDevice {
  public:
    virtual ~PortDevice() = default;
    virtual uint8_t In(uint16_t port) = 0;
    virtual void Out(uint16_t port, uint8_t value) = 0;
};

class PortSpace : public kernel::PortIo {
  public:
    // Claims the ports first .. first + count - 1 for the device (not owned).
    void Attach(uint16_t first, uint16_t count, PortDevice* device);
    void Detach(PortDevice* device);
    // The first port a device claimed while another held it, -1 while no two devices shared
    // one (a board whose chips overlap is a wrong description, not a bus to simulate).
    int32_t Conflict() const { return conflict_; }

    uint8_t InByte(uint16_t port) override;
    void OutByte(uint16_t port, uint8_t value) override;

  private:
    // The device claiming each port, as its place in devices_ plus one (0: nobody). A port
    // access is one look-up, whatever the number of devices.
    std::vector<uint8_t> owner_ = std::vector<uint8_t>(0x10000, 0);
    std::vector<PortDevice*> devices_;
    int32_t conflict_ = -1;
};

}  // namespace sim
