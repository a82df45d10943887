// A stand-in for the device layer as the library sees it, serving "\\.\HELVAC" from a plain
// EC register map. It records every register access, can fail chosen accesses, and can
// carry firmware hooks so a test can script how the EC reacts to writes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/services.h"

namespace testing_support {

struct EcAccess {
    bool write;
    uint16_t address;
    uint8_t value;  // written, or read back
    bool operator==(const EcAccess&) const = default;
};

// Shorthands for the expected traffic: a write of value, a read that returned value.
inline EcAccess W(uint16_t address, uint8_t value) {
    return {true, address, value};
}
inline EcAccess R(uint16_t address, uint8_t value) {
    return {false, address, value};
}

class FakeEcDevice : public platform::DeviceIo {
  public:
    static constexpr win::Handle kEcHandle = 0x4EC;

    // Register contents; unset registers read 0.
    std::map<uint16_t, uint8_t> regs;
    // Every access that reached the EC, in order (failed ones too).
    std::vector<EcAccess> log;
    // Accesses for which this returns true fail with ERROR_GEN_FAILURE.
    std::function<bool(const EcAccess&)> failWhen;
    // Called after a successful write; may change registers (the EC's firmware reacting).
    std::function<void(uint16_t address, uint8_t value, std::map<uint16_t, uint8_t>& regs)> onWrite;
    // Called before a read returns its value; may change registers.
    std::function<void(uint16_t address, std::map<uint16_t, uint8_t>& regs)> onRead;
    // Whether Open("\\.\HELVAC") succeeds.
    bool present = true;
    int opens = 0;
    int closes = 0;
    int requests = 0;

    win::Handle Open(const char* path, uint32_t, uint32_t, uint32_t) override;
    bool Control(win::Handle device, uint32_t code, const void* in, uint32_t inLen, void* out,
                 uint32_t outLen, uint32_t* bytesReturned) override;
    bool Close(win::Handle device) override;

    // Only the writes, in order.
    std::vector<EcAccess> Writes() const;
    uint8_t Reg(uint16_t address) const;
};

}  // namespace testing_support
