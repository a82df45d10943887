// Watchdog on the Fintek F81216, logical device 8. The chip's entry key is strapped on the
// board, so detection searches the four possible keys; later entries use the one found.
#include "drivers/sarnok/tolmar.h"

namespace sarnok {

namespace {

constexpr uint8_t kF81216Keys[] = {0x77, 0xA0, 0x87, 0x67};  // in the order tried
constexpr uint16_t F81216_ID = 0x0216;
constexpr uint16_t F81216_ID_OLD = 0x0208;
constexpr uint8_t F81216_LDN_WDT = 0x08;
constexpr uint8_t F81216_REG_WDT_PIN = 0x70;
constexpr uint8_t F81216_REG_WDT_CONF = 0xF0;
constexpr uint8_t F81216_WDT_CONF_SECONDS = 0x02;
constexpr uint8_t F81216_WDT_CONF_MINUTES = 0x04;
constexpr uint8_t F81216_REG_WDT_COUNT = 0xF1;

SioConfig Enter(Tolmar& t) {
    SioConfig sio(t.Ports(), t.wdtState.chip);
    sio.EnterDevice(F81216_LDN_WDT);
    return sio;
}

NtStatus SetTimeout(Tolmar& t, const TolmarWdtTimeout& timeout) {
    const NtStatus status = WdtAcceptTimeout(t, timeout, kWdtMaxCount);
    if (!win::NtSuccess(status)) {
        return status;
    }
    SioConfig sio = Enter(t);
    sio.Write(F81216_REG_WDT_COUNT, 0x00);
    sio.Write(F81216_REG_WDT_CONF,
              timeout.Unit == kWdtUnitSeconds ? F81216_WDT_CONF_SECONDS : F81216_WDT_CONF_MINUTES);
    sio.Exit();
    return win::kStatusSuccess;
}

void Start(Tolmar& t) {
    SioConfig sio = Enter(t);
    const uint8_t count = static_cast<uint8_t>(t.wdtState.count);
    sio.Write(F81216_REG_WDT_COUNT, count);
    sio.Write(F81216_REG_WDT_COUNT, count);  // written twice in a row
    sio.Exit();
}

void Stop(Tolmar& t) {
    SioConfig sio = Enter(t);
    sio.Write(F81216_REG_WDT_COUNT, 0x00);
    sio.Exit();
}

}  // namespace

const WdtChipOps kWdtF81216Ops = {SetTimeout, Start, Stop, Start, WdtGetCaps8Bit};

bool WdtF81216Detect(Tolmar& t) {
    for (const SioPortPair& pair : kSioPortPairs) {
        for (uint8_t key : kF81216Keys) {
            const SioChip chip = {pair, {{key, key}, 2, SioExitKind::kExitKey}};
            SioConfig sio(t.Ports(), chip);
            sio.Enter();
            const uint16_t id = sio.ReadWord(SIO_REG_CHIP_ID_HI, SIO_REG_CHIP_ID_LO);
            if (id != F81216_ID && id != F81216_ID_OLD) {
                sio.Exit();
                continue;
            }
            // Still in configuration mode: set the watchdog up.
            t.wdtState.chip = chip;
            t.Trace("WDT: F81216 detected\n");
            sio.SelectDevice(F81216_LDN_WDT);
            sio.Write(F81216_REG_WDT_PIN, 0x00);
            sio.Write(F81216_REG_WDT_CONF, F81216_WDT_CONF_SECONDS);
            sio.Write(F81216_REG_WDT_COUNT, 0x00);
            sio.Write(SIO_REG_ACTIVATE, 0x01);
            sio.Exit();
            return true;
        }
    }
    return false;
}

}  // namespace sarnok
