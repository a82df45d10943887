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
#pragma once

#include <cstdint>

#include "platform/services.h"
#include "sim/port_space.h"
#include "sim/superio.h"

namespace sim {

struct PlainPortsSetup {
    uint16_t timeoutPort = 0;
    uint16_t startPort = 0;
    uint16_t stopPort = 0;
    uint16_t triggerPort = 0;
};

struct PlainPortsState {
    PlainPortsSetup ports;
    uint8_t keptCount = 0;
    SioWatchdog watchdog;
    SioFaults faults;
};

PlainPortsState MakePlainPortsState(const PlainPortsSetup& setup);

class PlainPortsChip : public PortDevice {
  public:
    PlainPortsChip(PlainPortsState& state, platform::Clock& clock, ResetLine reset);
    ~PlainPortsChip() override;
    PlainPortsChip(const PlainPortsChip&) = delete;
    PlainPortsChip& operator=(const PlainPortsChip&) = delete;

    void Attach(PortSpace& space);
    void Detach();

    uint8_t In(uint16_t port) override;
    void Out(uint16_t port, uint8_t value) override;
    void BringUpToTime() { Advance(clock_.NowMs()); }

    SioFaults& Faults() { return state_.faults; }
    const SioWatchdog& Watchdog() const { return state_.watchdog; }

  private:
    bool Answers();
    void Advance(uint64_t now);
    void Access(uint16_t port, bool write, uint8_t value);

    PlainPortsState& state_;
    platform::Clock& clock_;
    ResetLine reset_;
    PortSpace* space_ = nullptr;
};

using PlainPorts = OwnedChip<PlainPortsChip, PlainPortsState>;

}  // namespace sim
