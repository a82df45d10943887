// The watchdog family: the operations a chip member fills, the bound member's state and
// the checks and capabilities the members share.
#pragma once

#include <cstdint>

#include "drivers/sarnok/superio.h"
#include "drivers/sarnok/tolmar_ioctl.h"
#include "platform/kernel.h"

namespace sarnok {

using kernel::NtStatus;

class Tolmar;

// What a chip member of the family does; the slot order is the wire contract's.
struct WdtChipOps {
    NtStatus (*SetTimeout)(Tolmar& t, const TolmarWdtTimeout& timeout);
    void (*Start)(Tolmar& t);
    void (*Stop)(Tolmar& t);
    void (*Trigger)(Tolmar& t);
    void (*GetCaps)(Tolmar& t, TolmarWdtCaps* caps);
};

// The register-defined watchdog's port words.
struct WdtPortWords {
    uint16_t start = 0;
    uint16_t stop = 0;
    uint16_t timeout = 0;
    uint16_t reset = 0;
    uint16_t stopBeforeReset = 0;
};

// The bound watchdog member's state, kept between requests.
struct WdtState {
    uint16_t count = 0;         // the stored count; 8 bits except on the ITE wide timer
    SioChip chip = {};          // where the chip answered and its key
    bool wideTimer = false;     // ITE: 16-bit counter
    bool alternateSet = false;  // Winbond: the chip id selected the lower register set
    WdtPortWords words;         // register-defined ports
};

// The members' tables and detections, one source each.
extern const WdtChipOps kWdtIt87Ops;
extern const WdtChipOps kWdtW83627Ops;
extern const WdtChipOps kWdtF81216Ops;
extern const WdtChipOps kWdtSch3114Ops;
extern const WdtChipOps kWdtF81865Ops;
extern const WdtChipOps kWdtPortsOps;
bool WdtIt87Detect(Tolmar& t);
bool WdtW83627Detect(Tolmar& t);
bool WdtF81216Detect(Tolmar& t);
bool WdtSch3114Detect(Tolmar& t);
bool WdtF81865Detect(Tolmar& t);
bool WdtPortsDetect(Tolmar& t);

// The checks every chip member's SetTimeout makes before touching a port: seconds or minutes,
// a count up to maxCount. An accepted count is stored for later starts; a refused one
// changes nothing.
NtStatus WdtAcceptTimeout(Tolmar& t, const TolmarWdtTimeout& timeout, uint32_t maxCount);
constexpr uint16_t kWdtMaxCount = 255;
constexpr uint16_t kWdtUnitsBoth = 3;
// GetCaps of the chips with an 8-bit counter: 255, seconds and minutes.
void WdtGetCaps8Bit(Tolmar& t, TolmarWdtCaps* caps);

}  // namespace sarnok
