/*
 * Models board logic with a seconds watchdog and digital I/O behind fixed ports.
 * MakePlainPortsState copies the setup, and Attach claims each configured non-zero port. In and
 * Out first consult the fault model, bring the watchdog up to time when the chip keeps its own
 * time, then pass every access through Access for the watchdog actions before handling digital
 * I/O. Digital ports read as a mix of latch and pins, and the kept count backs reads of the
 * timeout and start ports.
 */
#include "sim/sio_ports.h"

#include <type_traits>
#include <utility>

namespace sim {

// The state can live in memory shared by the processes on one board.
static_assert(std::is_trivially_copyable_v<PlainPortsState>);

PlainPortsState MakePlainPortsState(const PlainPortsSetup& setup) {
    PlainPortsState s;
    s.ports = setup;
    return s;
}

PlainPortsChip::PlainPortsChip(PlainPortsState& state, platform::Clock& clock, ResetLine reset)
    : state_(state), clock_(clock), reset_(std::move(reset)) {}

void PlainPortsChip::Attach(PortSpace& space) {
    Detach();
    const PlainPortsSetup& p = state_.ports;
    for (uint16_t port : {p.timeoutPort, p.startPort, p.stopPort, p.triggerPort}) {
        if (port != 0) {
            Claim(space, port, 1);
        }
    }
    for (const PlainDioPort& dio : p.dio) {
        if (dio.port != 0) {
            Claim(space, dio.port, 1);
        }
    }
}

void PlainPortsChip::Advance(uint64_t now) {
    // Without a reset line an expiry only ends the count.
    if (state_.watchdog.ExpireIfDue(now) && reset_) {
        reset_();
    }
}

uint8_t PlainPortsChip::In(uint16_t port) {
    // A faulted chip reads 0xFF and drops writes before any watchdog action or latch change.
    if (!state_.faults.Answer()) {
        return 0xFF;
    }
    if (OwnTime()) {
        Advance(clock_.NowMs());
    }
    // Access runs for every port, so a digital port that is also a watchdog port gets both
    // effects.
    Access(port, false, 0);
    const int dio = DioIndex(port);
    if (dio >= 0) {
        return PortLevels(state_.pins, dio, static_cast<uint8_t>(~Inputs(dio)), state_.latch[dio],
                          [this](int pin, bool* latch) { return PinOutput(pin, latch); });
    }
    const PlainPortsSetup& p = state_.ports;
    // Any other port reads 0xFF, e.g. a read of the stop port stops the counter and returns 0xFF.
    return port == p.timeoutPort || port == p.startPort ? state_.keptCount : 0xFF;
}

void PlainPortsChip::Out(uint16_t port, uint8_t value) {
    if (!state_.faults.Answer()) {
        return;
    }
    if (OwnTime()) {
        Advance(clock_.NowMs());
    }
    Access(port, true, value);
    const int dio = DioIndex(port);
    if (dio >= 0) {
        state_.latch[dio] = value;
    }
}

int PlainPortsChip::DioIndex(uint16_t port) const {
    for (int i = 0; i < PlainPortsSetup::kDioPorts; ++i) {
        // The port != 0 test keeps unused dio entries, whose port is 0, from matching port 0.
        if (port != 0 && state_.ports.dio[i].port == port) {
            return i;
        }
    }
    return -1;
}

uint8_t PlainPortsChip::Inputs(int dio) const {
    const PlainDioPort& d = state_.ports.dio[dio];
    if (d.directionPort != 0) {
        const int direction = DioIndex(d.directionPort);
        // A direction port that is not listed as a dio port gives 0, so every bit is an output.
        return direction >= 0 ? state_.latch[direction] : 0;
    }
    return d.inputs;
}

bool PlainPortsChip::PinOutput(int pin, bool* latch) const {
    // Pins number eight per dio entry, e.g. pin 13 is entry 1, bit 5.
    const int dio = pin / 8;
    const uint8_t bit = static_cast<uint8_t>(1u << (pin % 8));
    if (dio >= PlainPortsSetup::kDioPorts || state_.ports.dio[dio].port == 0 ||
        (Inputs(dio) & bit) != 0) {
        return false;
    }
    *latch = (state_.latch[dio] & bit) != 0;
    return true;
}

void PlainPortsChip::Access(uint16_t port, bool write, uint8_t value) {
    const PlainPortsSetup& p = state_.ports;
    SioWatchdog& wdt = state_.watchdog;
    const uint64_t now = clock_.NowMs();
    // This sits outside the else-if chain below, so the timeout port may coincide with any other
    // port.
    if (port == p.timeoutPort && write) {
        state_.keptCount = value;
    }
    // Only the first matching action applies: a port that is both start and stop only starts on a
    // write, and writing 0 there stops through Load.
    if (write) {
        if (port == p.startPort) {
            wdt.Load(now, value);
        } else if (port == p.triggerPort) {
            if (wdt.running) {
                wdt.Load(now, value);
            }
        } else if (port == p.stopPort) {
            wdt.Stop();
        }
        return;
    }
    if (port == p.stopPort) {
        wdt.Stop();
    } else if (port == p.startPort) {
        wdt.Load(now, state_.keptCount);
    } else if (port == p.triggerPort && wdt.running) {
        wdt.Load(now, state_.keptCount);
    }
}

}  // namespace sim
