/*
 * Routes port accesses through a 64 K table of one-byte owner slots indexing the attached devices;
 * unowned ports read 0xFF and drop writes.
 */
#include "sim/port_space.h"

#include <algorithm>

namespace sim {

void PortSpace::Attach(uint16_t first, uint16_t count, PortDevice* device) {
    auto known = std::find(devices_.begin(), devices_.end(), device);
    if (known == devices_.end()) {
        // Slots are bytes with 0 meaning no owner, so 255 devices at most.
        if (devices_.size() >= 0xFF) {
            conflict_ = first;  // more devices than a board can carry
            return;
        }
        devices_.push_back(device);
        known = devices_.end() - 1;
    }
    const auto slot = static_cast<uint8_t>(known - devices_.begin() + 1);
    // Counted in 32 bits so a range past 0xFFFF stops at the last port instead of wrapping to 0.
    for (uint32_t p = first; p < static_cast<uint32_t>(first) + count && p <= 0xFFFF; ++p) {
        uint8_t& owner = owner_[p];
        // Only the first overlap is kept; the later claim still takes the port.
        if (owner != 0 && owner != slot && conflict_ < 0) {
            conflict_ = static_cast<int32_t>(p);
        }
        owner = slot;
    }
}

void PortSpace::Detach(PortDevice* device) {
    const auto known = std::find(devices_.begin(), devices_.end(), device);
    if (known == devices_.end()) {
        return;
    }
    const auto slot = static_cast<uint8_t>(known - devices_.begin() + 1);
    std::replace(owner_.begin(), owner_.end(), slot, uint8_t{0});
}

uint8_t PortSpace::InByte(uint16_t port) {
    const uint8_t owner = owner_[port];
    return owner == 0 ? 0xFF : devices_[owner - 1]->In(port);
}

void PortSpace::OutByte(uint16_t port, uint8_t value) {
    const uint8_t owner = owner_[port];
    if (owner != 0) {
        devices_[owner - 1]->Out(port, value);
    }
}

}  // namespace sim
