// Plain register-defined ports: board logic (a CPLD) behind a few I/O ports, no configuration
// mode. The watchdog counts in seconds:
// - the timeout port keeps the byte written to it as the count for later starts;
// - a write to the start port loads the byte written and starts the counter (0 stops it); a
//   read of it starts the counter with the kept count;
// - any access to the stop port stops the counter;
// - a write to the trigger port reloads a running counter with the byte written, a read with
//   the kept count; a stopped counter stays stopped.
// Reads of the timeout and start ports show the kept count. Ports may coincide: a write acts
// as a start before a trigger before a stop (so one port can start with a count and stop with
// 0), a read as a stop before a start before a trigger. A port 0 is not there. At zero the
// board resets.
//
// Digital I/O ports: each a latch for its output bits and pins for its input bits (`SioPins`
// port = its place in `dio`). A read shows the latch on output bits and the pin on input bits;
// a write sets the latch. The input bits are fixed (`inputs`) or, with a `directionPort`, the
// bits set in the latch of that port (itself listed as a port without inputs), so a direction
// mask written there turns lines into inputs.
#pragma once

#include <cstdint>

#include "platform/services.h"
#include "sim/port_space.h"
#include "sim/superio.h"

namespace sim {

struct PlainDioPort {
    uint16_t port = 0;
    uint8_t inputs = 0;          // bits that are inputs
    uint16_t directionPort = 0;  // non-zero: the inputs are the bits set in that port's latch

    bool operator==(const PlainDioPort&) const = default;
};

struct PlainPortsSetup {
    static constexpr int kDioPorts = 8;
    uint16_t timeoutPort = 0;
    uint16_t startPort = 0;
    uint16_t stopPort = 0;
    uint16_t triggerPort = 0;
    PlainDioPort dio[kDioPorts] = {};

    // Field by field: the byte between a port's fields holds whatever a copy left there.
    bool operator==(const PlainPortsSetup&) const = default;
};

struct PlainPortsState {
    PlainPortsSetup ports;
    uint8_t keptCount = 0;
    SioWatchdog watchdog;
    SioFaults faults;
    uint8_t latch[PlainPortsSetup::kDioPorts] = {};
    SioPins pins;
};

PlainPortsState MakePlainPortsState(const PlainPortsSetup& setup);

class PlainPortsChip : public AttachedDevice {
  public:
    PlainPortsChip(PlainPortsState& state, platform::Clock& clock, ResetLine reset);

    void Attach(PortSpace& space);

    uint8_t In(uint16_t port) override;
    void Out(uint16_t port, uint8_t value) override;
    void BringUpToTime() { Advance(clock_.NowMs()); }

    SioFaults& Faults() { return state_.faults; }
    const SioWatchdog& Watchdog() const { return state_.watchdog; }
    SioPins& Pins() { return state_.pins; }
    uint8_t Latch(int dioPort) const { return state_.latch[dioPort]; }

  private:
    void Advance(uint64_t now);
    void Access(uint16_t port, bool write, uint8_t value);
    int DioIndex(uint16_t port) const;  // -1 for none
    uint8_t Inputs(int dio) const;
    bool PinOutput(int pin, bool* latch) const;

    PlainPortsState& state_;
    platform::Clock& clock_;
    ResetLine reset_;
};

using PlainPorts = OwnedChip<PlainPortsChip, PlainPortsState>;

}  // namespace sim
