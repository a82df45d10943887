/*
 * Turns a pin's wiring description into the level the pin reads.
 */
#include "sim/gpio_wire.h"

namespace sim {

bool WiredLevel(const GpioWire& wire, const std::function<bool(int pin, bool* latch)>& outputOf) {
    switch (wire.kind) {
        case GpioWire::Kind::kHigh:
            return true;
        case GpioWire::Kind::kLow:
            return false;
        case GpioWire::Kind::kLoop: {
            bool latch = true;
            // Follows the source's latch only while the source drives; otherwise it floats high.
            return outputOf(wire.source, &latch) ? latch : true;
        }
        case GpioWire::Kind::kFloat:
            break;
    }
    return true;
}

}  // namespace sim
