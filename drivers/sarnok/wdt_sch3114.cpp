// Watchdog on the SMSC SCH3114 family: runtime registers, plain ports at the runtime base
// found by the shared detection, used without configuration mode.
#include "drivers/sarnok/tolmar.h"

namespace sarnok {

namespace {

constexpr uint16_t SCH3114_RT_WDT_UNIT = 0x65;
constexpr uint8_t SCH3114_WDT_UNIT_SECONDS = 0x80;
constexpr uint16_t SCH3114_RT_WDT_COUNT = 0x66;
constexpr uint16_t SCH3114_RT_WDT_CFG = 0x67;
constexpr uint16_t SCH3114_RT_WDT_CTRL = 0x68;

// Runtime registers sit at fixed offsets from the base that t.sch3114 holds; the sum is cut to 16
// bits.
void WriteRuntime(Tolmar& t, uint16_t offset, uint8_t value) {
    t.Ports().OutByte(static_cast<uint16_t>(t.sch3114.runtimeBase + offset), value);
}

// Only the unit register is written; the accepted count waits in wdtState until Start.
NtStatus SetTimeout(Tolmar& t, const TolmarWdtTimeout& timeout) {
    const NtStatus status = WdtAcceptTimeout(t, timeout, kWdtMaxCount);
    if (!win::NtSuccess(status)) {
        return status;
    }
    WriteRuntime(t, SCH3114_RT_WDT_UNIT,
                 timeout.Unit == kWdtUnitSeconds ? SCH3114_WDT_UNIT_SECONDS : 0x00);
    return win::kStatusSuccess;
}

// Stop writes zero to the same register. The table uses Start as Trigger too, so a reload rewrites
// the stored count.
void Start(Tolmar& t) {
    WriteRuntime(t, SCH3114_RT_WDT_COUNT, static_cast<uint8_t>(t.wdtState.count));
}

void Stop(Tolmar& t) {
    WriteRuntime(t, SCH3114_RT_WDT_COUNT, 0x00);
}

}  // namespace

const WdtChipOps kWdtSch3114Ops = {SetTimeout, Start, Stop, Start, WdtGetCaps8Bit};

// Runs only after the shared detection has found the runtime base. It clears the control and
// configuration registers and selects seconds.
bool WdtSch3114Detect(Tolmar& t) {
    if (!t.DetectSch3114()) {
        return false;
    }
    WriteRuntime(t, SCH3114_RT_WDT_CTRL, 0x00);
    WriteRuntime(t, SCH3114_RT_WDT_CFG, 0x00);
    WriteRuntime(t, SCH3114_RT_WDT_UNIT, SCH3114_WDT_UNIT_SECONDS);
    return true;
}

}  // namespace sarnok
