// A bus analyser between a driver and a port space: passes every access through and records
// it, or only counts them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/kernel.h"

namespace sim {

struct PortAccess {
    bool write;
    uint16_t port;
    uint8_t value;  // written, or read back
    bool operator==(const PortAccess&) const = default;
};

class PortRecorder : public kernel::PortIo {
  public:
    explicit PortRecorder(kernel::PortIo& target, bool keepLog = true)
        : target_(target), keepLog_(keepLog) {}

    uint8_t InByte(uint16_t port) override {
        const uint8_t value = target_.InByte(port);
        ++reads;
        if (keepLog_) {
            log.push_back({false, port, value});
        }
        return value;
    }
    void OutByte(uint16_t port, uint8_t value) override {
        ++writes;
        if (keepLog_) {
            log.push_back({true, port, value});
        }
        target_.OutByte(port, value);
    }

    void Clear() {
        log.clear();
        reads = 0;
        writes = 0;
    }

    std::vector<PortAccess> log;
    uint64_t reads = 0;
    uint64_t writes = 0;

  private:
    kernel::PortIo& target_;
    bool keepLog_;
};

}  // namespace sim
