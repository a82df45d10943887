/*
 * Holds the unit and count check every chip member's SetTimeout runs first, which stores only an
 * accepted count, and the fixed capability reply of the 8-bit chips.
 */
#include "drivers/sarnok/tolmar.h"

namespace sarnok {

NtStatus WdtAcceptTimeout(Tolmar& t, const TolmarWdtTimeout& timeout, uint32_t maxCount) {
    if ((timeout.Unit != kWdtUnitSeconds && timeout.Unit != kWdtUnitMinutes) ||
        timeout.Count > maxCount) {
        return win::kStatusInvalidParameter;
    }
    t.wdtState.count = timeout.Count;
    return win::kStatusSuccess;
}

void WdtGetCaps8Bit(Tolmar&, TolmarWdtCaps* caps) {
    caps->MaxCount = kWdtMaxCount;
    caps->UnitMask = kWdtUnitsBoth;
}

}  // namespace sarnok
