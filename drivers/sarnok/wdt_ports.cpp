// Watchdog wired to plain I/O ports, described by the "WDT" values "Start", "Stop",
// "Timeout", "Reset" and "StopBeforeReset". Each action is a port word: 0 does nothing, bit 15
// set writes a byte to the port in the low 15 bits, bit 15 clear reads the port once (the read
// itself is the action).
#include "drivers/sarnok/tolmar.h"

namespace sarnok {

namespace {

constexpr uint16_t kPortWordWrite = 0x8000;
constexpr uint16_t kPortWordPort = 0x7FFF;
constexpr uint16_t kPortsUnitMask = 1;  // seconds only

void PortAction(Tolmar& t, uint16_t word, uint8_t value) {
    if (word == 0) {
        return;
    }
    if ((word & kPortWordWrite) != 0) {
        t.Ports().OutByte(word & kPortWordPort, value);
    } else {
        (void)t.Ports().InByte(word);
    }
}

NtStatus SetTimeout(Tolmar& t, const TolmarWdtTimeout& timeout) {
    if (timeout.Unit != kWdtUnitSeconds || timeout.Count > kWdtMaxCount) {
        return win::kStatusInvalidParameter;
    }
    t.wdtState.count = timeout.Count & 0xFF;
    if (t.wdtState.words.timeout != 0) {
        // The "Timeout" value is a port number as it stands, bit 15 included.
        t.Ports().OutByte(t.wdtState.words.timeout, static_cast<uint8_t>(t.wdtState.count));
    }
    return win::kStatusSuccess;
}

void Start(Tolmar& t) {
    PortAction(t, t.wdtState.words.start, static_cast<uint8_t>(t.wdtState.count));
}

void Stop(Tolmar& t) {
    PortAction(t, t.wdtState.words.stop, 0);
}

void Trigger(Tolmar& t) {
    if (t.wdtState.words.stopBeforeReset != 0) {
        Stop(t);
    }
    if (t.wdtState.words.reset == 0) {
        Start(t);
    } else {
        PortAction(t, t.wdtState.words.reset, static_cast<uint8_t>(t.wdtState.count));
    }
}

void GetCaps(Tolmar&, TolmarWdtCaps* caps) {
    caps->MaxCount = kWdtMaxCount;
    caps->UnitMask = kPortsUnitMask;
}

}  // namespace

const WdtChipOps kWdtPortsOps = {SetTimeout, Start, Stop, Trigger, GetCaps};

bool WdtPortsDetect(Tolmar& t) {
    constexpr const char* kNames[] = {"Start", "Stop", "Timeout", "Reset", "StopBeforeReset"};
    uint32_t values[5] = {};
    if (!t.QueryConfigDwords("WDT", kNames, values, 5)) {
        return false;
    }
    WdtPortWords& words = t.wdtState.words;
    words.start = static_cast<uint16_t>(values[0] & 0xFFFF);
    words.stop = static_cast<uint16_t>(values[1] & 0xFFFF);
    words.timeout = static_cast<uint16_t>(values[2] & 0xFFFF);
    words.reset = static_cast<uint16_t>(values[3] & 0xFFFF);
    words.stopBeforeReset = static_cast<uint16_t>(values[4] & 0xFFFF);
    // With neither a start nor a reload action the watchdog could never be armed: Start and
    // Trigger would report success while nothing happens. Such a watchdog stays unbound.
    return words.start != 0 || words.reset != 0;
}

}  // namespace sarnok
