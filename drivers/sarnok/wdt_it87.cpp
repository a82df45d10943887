// Watchdog on the ITE IT87 family (IT8712, IT8718, IT8783), logical device 7. Chips from
// version 8 on count with a 16-bit timer.
#include "drivers/sarnok/tolmar.h"

namespace sarnok {

namespace {

constexpr uint16_t IT8712_ID = 0x8712;
constexpr uint16_t IT8718_ID = 0x8718;
constexpr uint16_t IT8783_ID = 0x8783;
// The version is the low nibble of register 0x22; the bits above it are not part of it, and
// the hardware monitor reads the same register the same way.
constexpr uint8_t IT87_VERSION_MASK = 0x0F;
// This is the version at or above which the counter is 16 bits wide. Detection forces this value
// for every id except 0x8712, so only the IT8712 is judged by the version it reports.
constexpr uint8_t IT87_WIDE_TIMER_VERSION = 8;

constexpr uint8_t IT87_LDN_GPIO = 0x07;
constexpr uint8_t IT87_REG_CONFIG = 0x23;
constexpr uint8_t IT87_CONFIG_WDT_CLOCK = 0x10;
constexpr uint8_t IT87_REG_WDT_CTRL = 0x72;
// SetTimeout keeps these low five bits and clears bits 5 to 7, which drops the arm bit. It then
// sets bit 7 for seconds; a clear bit 7 means minutes.
constexpr uint8_t IT87_WDT_CTRL_KEEP = 0x1F;
constexpr uint8_t IT87_WDT_CTRL_SECONDS = 0x80;
constexpr uint8_t IT87_WDT_CTRL_ARM = 0x40;
constexpr uint8_t IT87_REG_WDT_COUNT_LO = 0x73;
constexpr uint8_t IT87_REG_WDT_COUNT_HI = 0x74;
constexpr uint16_t kIt87WideMaxCount = 65535;

// Enters at the pair and key that detection stored and selects logical device 7; every caller here
// ends with Exit.
SioConfig Enter(Tolmar& t) {
    SioConfig sio(t.Ports(), t.wdtState.chip);
    sio.EnterDevice(IT87_LDN_GPIO);
    return sio;
}

// The high byte is written first, and only on a wide timer; on an 8-bit timer the accepted count
// is at most 255, so the low byte holds all of it. Example: count 300 on a wide timer writes 0x01
// to 0x74, then 0x2C to 0x73.
void LoadCount(Tolmar& t, SioConfig& sio) {
    const uint16_t count = t.wdtState.count;
    if (t.wdtState.wideTimer) {
        sio.Write(IT87_REG_WDT_COUNT_HI, static_cast<uint8_t>(count >> 8));
    }
    sio.Write(IT87_REG_WDT_COUNT_LO, static_cast<uint8_t>(count & 0xFF));
}

// The limit is 65535 on a wide timer and 255 otherwise. The count is stored but not loaded; Start
// or Trigger loads it. The write to register 0x23 sets bit 4 and keeps the others.
NtStatus SetTimeout(Tolmar& t, const TolmarWdtTimeout& timeout) {
    const NtStatus status =
        WdtAcceptTimeout(t, timeout, t.wdtState.wideTimer ? kIt87WideMaxCount : kWdtMaxCount);
    if (!win::NtSuccess(status)) {
        return status;
    }
    SioConfig sio = Enter(t);
    // Rewriting the control register also disarms the timer.
    const uint8_t unit = timeout.Unit == kWdtUnitSeconds ? IT87_WDT_CTRL_SECONDS : 0x00;
    sio.Write(IT87_REG_WDT_CTRL,
              static_cast<uint8_t>((sio.Read(IT87_REG_WDT_CTRL) & IT87_WDT_CTRL_KEEP) | unit));
    sio.Write(IT87_REG_CONFIG,
              static_cast<uint8_t>(sio.Read(IT87_REG_CONFIG) | IT87_CONFIG_WDT_CLOCK));
    sio.Exit();
    return win::kStatusSuccess;
}

// Loading the count before setting the arm bit makes the timer run from the stored count.
void Start(Tolmar& t) {
    SioConfig sio = Enter(t);
    LoadCount(t, sio);
    sio.Write(IT87_REG_WDT_CTRL,
              static_cast<uint8_t>(sio.Read(IT87_REG_WDT_CTRL) | IT87_WDT_CTRL_ARM));
    sio.Exit();
}

void Stop(Tolmar& t) {
    SioConfig sio = Enter(t);
    sio.Write(IT87_REG_WDT_CTRL,
              static_cast<uint8_t>(sio.Read(IT87_REG_WDT_CTRL) & ~IT87_WDT_CTRL_ARM));
    sio.Exit();
}

// Disarms, reloads the stored count, then re-arms. Each step reads the control register again, so
// its other bits survive.
void Trigger(Tolmar& t) {
    SioConfig sio = Enter(t);
    sio.Write(IT87_REG_WDT_CTRL,
              static_cast<uint8_t>(sio.Read(IT87_REG_WDT_CTRL) & ~IT87_WDT_CTRL_ARM));
    LoadCount(t, sio);
    sio.Write(IT87_REG_WDT_CTRL,
              static_cast<uint8_t>(sio.Read(IT87_REG_WDT_CTRL) | IT87_WDT_CTRL_ARM));
    sio.Exit();
}

// The reported maximum follows the timer width detection chose, so it matches the limit SetTimeout
// applies.
void GetCaps(Tolmar& t, TolmarWdtCaps* caps) {
    caps->MaxCount = t.wdtState.wideTimer ? kIt87WideMaxCount : kWdtMaxCount;
    caps->UnitMask = kWdtUnitsBoth;
}

}  // namespace

const WdtChipOps kWdtIt87Ops = {SetTimeout, Start, Stop, Trigger, GetCaps};

// Each of the first two port pairs is tried with its own key. Configuration mode is left before
// the id is judged, and the chip and the timer width are stored only on a match.
bool WdtIt87Detect(Tolmar& t) {
    const SioKey* keys[] = {&kIt87Key2E, &kIt87Key4E};
    for (uint32_t i = 0; i < 2; ++i) {
        const SioChip chip = {kSioPortPairs[i], *keys[i]};
        SioConfig sio(t.Ports(), chip);
        sio.Enter();
        const uint16_t id = sio.ReadWord(SIO_REG_CHIP_ID_HI, SIO_REG_CHIP_ID_LO);
        uint8_t version = sio.Read(SIO_REG_CHIP_REV) & IT87_VERSION_MASK;
        sio.Exit();
        if (id != IT8712_ID && id != IT8718_ID && id != IT8783_ID) {
            continue;
        }
        if (id != IT8712_ID) {
            version = IT87_WIDE_TIMER_VERSION;
        }
        t.wdtState.chip = chip;
        t.wdtState.wideTimer = version >= IT87_WIDE_TIMER_VERSION;
        return true;  // the second pair is not tried
    }
    return false;
}

}  // namespace sarnok
