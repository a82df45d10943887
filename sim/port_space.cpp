#include "sim/port_space.h"

namespace sim {

void PortSpace::Attach(uint16_t first, uint16_t count, PortDevice* device) {
    for (uint32_t p = first; p < static_cast<uint32_t>(first) + count && p <= 0xFFFF; ++p) {
        PortDevice*& owner = ports_[static_cast<uint16_t>(p)];
        if (owner != nullptr && owner != device && conflict_ < 0) {
            conflict_ = static_cast<int32_t>(p);
        }
        owner = device;
    }
}

void PortSpace::Detach(PortDevice* device) {
    for (auto it = ports_.begin(); it != ports_.end();) {
        it = it->second == device ? ports_.erase(it) : std::next(it);
    }
}

uint8_t PortSpace::InByte(uint16_t port) {
    auto it = ports_.find(port);
    return it == ports_.end() ? 0xFF : it->second->In(port);
}

void PortSpace::OutByte(uint16_t port, uint8_t value) {
    auto it = ports_.find(port);
    if (it != ports_.end()) {
        it->second->Out(port, value);
    }
}

}  // namespace sim
