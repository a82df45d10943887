/*
 * Checks a timeout's unit and count against a limit the same way WdtAcceptTimeout does, but stores
 * nothing.
 */
#include "drivers/sarnok/tolmar.h"

namespace sarnok {

NtStatus WdtCheckTimeout(const TolmarWdtTimeout& timeout, uint32_t maxCount) {
    if ((timeout.Unit != kWdtUnitSeconds && timeout.Unit != kWdtUnitMinutes) ||
        timeout.Count > maxCount) {
        return win::kStatusInvalidParameter;
    }
    return win::kStatusSuccess;
}

}  // namespace sarnok
