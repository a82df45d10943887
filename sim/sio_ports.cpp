#include "sim/sio_ports.h"

#include <utility>

namespace sim {

PlainPortsState MakePlainPortsState(const PlainPortsSetup& setup) {
    PlainPortsState s;
    s.ports = setup;
    return s;
}

PlainPortsChip::PlainPortsChip(PlainPortsState& state, platform::Clock& clock, ResetLine reset)
    : state_(state), clock_(clock), reset_(std::move(reset)) {}

PlainPortsChip::~PlainPortsChip() {
    Detach();
}

void PlainPortsChip::Attach(PortSpace& space) {
    Detach();
    space_ = &space;
    const PlainPortsSetup& p = state_.ports;
    for (uint16_t port : {p.timeoutPort, p.startPort, p.stopPort, p.triggerPort}) {
        if (port != 0) {
            space.Attach(port, 1, this);
        }
    }
}

void PlainPortsChip::Detach() {
    if (space_ != nullptr) {
        space_->Detach(this);
        space_ = nullptr;
    }
}

bool PlainPortsChip::Answers() {
    SioFaults& f = state_.faults;
    if (f.absent || f.accessesBeforeStall == 0) {
        return false;
    }
    if (f.accessesBeforeStall > 0) {
        --f.accessesBeforeStall;
    }
    return true;
}

void PlainPortsChip::Advance(uint64_t now) {
    if (state_.watchdog.ExpireIfDue(now) && reset_) {
        reset_();
    }
}

uint8_t PlainPortsChip::In(uint16_t port) {
    if (!Answers()) {
        return 0xFF;
    }
    Advance(clock_.NowMs());
    Access(port, false, 0);
    const PlainPortsSetup& p = state_.ports;
    return port == p.timeoutPort || port == p.startPort ? state_.keptCount : 0xFF;
}

void PlainPortsChip::Out(uint16_t port, uint8_t value) {
    if (!Answers()) {
        return;
    }
    Advance(clock_.NowMs());
    Access(port, true, value);
}

void PlainPortsChip::Access(uint16_t port, bool write, uint8_t value) {
    const PlainPortsSetup& p = state_.ports;
    SioWatchdog& wdt = state_.watchdog;
    const uint64_t now = clock_.NowMs();
    if (port == p.timeoutPort && write) {
        state_.keptCount = value;
    }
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
