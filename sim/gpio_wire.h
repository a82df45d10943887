// How the board wires the GPIO pins of its chips (the EC's and the Super-I/O chips'): what
// an input pin sees from outside, and the level it reads from that.
#pragma once

#include <cstdint>
#include <functional>

namespace sim {

// What an input pin sees from outside the board.
struct GpioWire {
    enum class Kind : uint8_t { kFloat, kHigh, kLow, kLoop };
    Kind kind = Kind::kFloat;  // a floating pin reads high through its pull-up
    uint8_t source = 0;        // kLoop: the pin that drives this one
};

// What an input pin reads from its wire: high, low, floating (1 through its pull-up), or the
// latch of the pin it is looped from while that pin is an output (floating otherwise).
// `outputOf(pin, &latch)` tells whether a pin of the chip drives and at which level.
bool WiredLevel(const GpioWire& wire, const std::function<bool(int pin, bool* latch)>& outputOf);

}  // namespace sim
