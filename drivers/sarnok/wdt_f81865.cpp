// Watchdog on the Fintek F81865 family, logical device 7, at the port pair the shared
// detection found.
#include "drivers/sarnok/tolmar.h"

namespace sarnok {

namespace {

constexpr uint8_t F81865_LDN_WDT = 0x07;
constexpr uint8_t F81865_REG_WDT_CONF = 0xF5;
constexpr uint8_t F81865_WDT_CONF_MINUTES = 0x08;
constexpr uint8_t F81865_WDT_CONF_ENABLE = 0x60;  // timer and output enable
constexpr uint8_t F81865_WDT_CONF_SETUP = 0x40;
constexpr uint8_t F81865_REG_WDT_COUNT = 0xF6;
constexpr uint8_t F81865_REG_WDT_PME = 0xFA;

// Enters configuration mode at the chip the shared detection stored in t.f81865, not at
// wdtState.chip, with logical device 7 selected; every caller here ends with Exit.
SioConfig Enter(Tolmar& t) {
    SioConfig sio(t.Ports(), t.f81865.chip);
    sio.EnterDevice(F81865_LDN_WDT);
    return sio;
}

// A refused timeout returns before configuration mode is entered, so the chip is untouched. Only
// the unit is written here; the count waits in wdtState until Start. Writing the whole register
// clears the 0x60 enable bits.
NtStatus SetTimeout(Tolmar& t, const TolmarWdtTimeout& timeout) {
    const NtStatus status = WdtAcceptTimeout(t, timeout, kWdtMaxCount);
    if (!win::NtSuccess(status)) {
        return status;
    }
    SioConfig sio = Enter(t);
    sio.Write(F81865_REG_WDT_CONF,
              timeout.Unit == kWdtUnitSeconds ? 0x00 : F81865_WDT_CONF_MINUTES);
    sio.Exit();
    t.Trace("WDT_F81865 SetTimeout %d\n", timeout.Count);
    return win::kStatusSuccess;
}

// The count is loaded before the enable bits are set, and the read-back keeps the unit bit. The
// table also uses Start as Trigger, so a reload rewrites the count the same way.
void Start(Tolmar& t) {
    SioConfig sio = Enter(t);
    sio.Write(F81865_REG_WDT_COUNT, static_cast<uint8_t>(t.wdtState.count));
    sio.Write(F81865_REG_WDT_CONF,
              static_cast<uint8_t>(sio.Read(F81865_REG_WDT_CONF) | F81865_WDT_CONF_ENABLE));
    sio.Exit();
    t.Trace("WDT_F81865 Start\n");
}

void Stop(Tolmar& t) {
    SioConfig sio = Enter(t);
    // Only the unit bit survives.
    sio.Write(F81865_REG_WDT_CONF,
              static_cast<uint8_t>(sio.Read(F81865_REG_WDT_CONF) & F81865_WDT_CONF_MINUTES));
    sio.Exit();
    t.Trace("WDT_F81865 Stop\n");
}

void GetCaps(Tolmar& t, TolmarWdtCaps* caps) {
    WdtGetCaps8Bit(t, caps);
    t.Trace("WDT_F81865 GetTimeout\n");
}

}  // namespace

const WdtChipOps kWdtF81865Ops = {SetTimeout, Start, Stop, Start, GetCaps};

// Runs only after the shared detection has found the chip. It then sets up logical device 7 with a
// zero count and activates it.
bool WdtF81865Detect(Tolmar& t) {
    if (!t.DetectF81865()) {
        return false;
    }
    SioConfig sio = Enter(t);
    sio.Write(F81865_REG_WDT_CONF, F81865_WDT_CONF_SETUP);
    sio.Write(F81865_REG_WDT_COUNT, 0x00);
    sio.Write(F81865_REG_WDT_PME, 0x01);
    sio.Write(SIO_REG_ACTIVATE, 0x01);
    sio.Exit();
    return true;
}

}  // namespace sarnok
