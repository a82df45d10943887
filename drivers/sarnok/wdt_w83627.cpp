// Watchdog on the Winbond W83627 family, logical device 8. Most chips keep the watchdog in
// registers 0xF5-0xF7; ids 0x60 and 0x68 have it two registers lower.
#include "drivers/sarnok/tolmar.h"

namespace sarnok {

namespace {

constexpr uint8_t W83627_LDN_WDT = 0x08;
constexpr uint8_t W83627_ID_WITH_PIN_MUX = 0x88;
constexpr uint8_t W83627_REG_PIN_MUX = 0x2D;
constexpr uint8_t W83627_PIN_MUX_WDT = 0x01;  // cleared: the pin carries the watchdog output

// Gives the register numbers and bits of one watchdog layout. SetOf picks the bound layout from
// wdtState.alternateSet, which detection sets.
struct WinbondRegisterSet {
    uint8_t mode;
    uint8_t counter;
    uint8_t control;
    uint8_t minutesBit;
    uint8_t modeSetBits;  // set alongside the unit on every SetTimeout
};

constexpr WinbondRegisterSet kStandardSet = {0xF5, 0xF6, 0xF7, 0x08, 0x02};
constexpr WinbondRegisterSet kAlternateSet = {0xF3, 0xF4, 0xF5, 0x04, 0x00};

struct WinbondChip {
    uint8_t id;
    const WinbondRegisterSet* set;
};

constexpr WinbondChip kWinbondChips[] = {
    {0x52, &kStandardSet}, {0x59, &kStandardSet},  {0x82, &kStandardSet},
    {0x88, &kStandardSet}, {0xA0, &kStandardSet},  {0xA2, &kStandardSet},
    {0xB0, &kStandardSet}, {0x60, &kAlternateSet}, {0x68, &kAlternateSet},
};

// Searches the table in order; an unknown id gives nullptr, which detection reads as no chip at
// that pair.
const WinbondRegisterSet* RegisterSetOf(uint8_t id) {
    for (const WinbondChip& chip : kWinbondChips) {
        if (chip.id == id) {
            return chip.set;
        }
    }
    return nullptr;
}

const WinbondRegisterSet& SetOf(Tolmar& t) {
    return t.wdtState.alternateSet ? kAlternateSet : kStandardSet;
}

SioConfig Enter(Tolmar& t) {
    SioConfig sio(t.Ports(), t.wdtState.chip);
    sio.EnterDevice(W83627_LDN_WDT);
    return sio;
}

// Enters and leaves configuration mode around a single write, so Start and Stop each run a full
// entry and exit sequence.
void WriteCounter(Tolmar& t, uint8_t value) {
    SioConfig sio = Enter(t);
    sio.Write(SetOf(t).counter, value);
    sio.Exit();
}

// The mode register is read, modeSetBits are ORed in, then the minutes bit is set or cleared.
// Example on the standard set, reading 0x00 with seconds: 0x00 | 0x02 gives 0x02, and clearing
// 0x08 keeps 0x02. The counter is then zeroed until Start loads the stored count.
NtStatus SetTimeout(Tolmar& t, const TolmarWdtTimeout& timeout) {
    const NtStatus status = WdtAcceptTimeout(t, timeout, kWdtMaxCount);
    if (!win::NtSuccess(status)) {
        return status;
    }
    const WinbondRegisterSet& set = SetOf(t);
    SioConfig sio = Enter(t);
    const uint8_t mode = sio.Read(set.mode) | set.modeSetBits;
    sio.Write(set.mode, timeout.Unit == kWdtUnitMinutes
                            ? static_cast<uint8_t>(mode | set.minutesBit)
                            : static_cast<uint8_t>(mode & ~set.minutesBit));
    sio.Write(set.counter, 0);
    sio.Exit();
    return win::kStatusSuccess;
}

void Start(Tolmar& t) {
    WriteCounter(t, static_cast<uint8_t>(t.wdtState.count));
}

void Stop(Tolmar& t) {
    WriteCounter(t, 0);
}

}  // namespace

const WdtChipOps kWdtW83627Ops = {SetTimeout, Start, Stop, Start, WdtGetCaps8Bit};

// At each pair only the high id byte is read with the shared key, and the first id in the table
// wins. Detection then re-enters, activates logical device 8 and clears that layout's control
// register. On id 0x88 only, it clears bit 0 of 0x2D so that the pin carries the watchdog output.
bool WdtW83627Detect(Tolmar& t) {
    for (const SioPortPair& pair : kSioPortPairs) {
        const SioChip chip = {pair, kW83627Key};
        SioConfig sio(t.Ports(), chip);
        sio.Enter();
        const uint8_t id = sio.Read(SIO_REG_CHIP_ID_HI);
        sio.Exit();
        const WinbondRegisterSet* set = RegisterSetOf(id);
        if (set == nullptr) {
            continue;
        }
        t.wdtState.chip = chip;
        t.wdtState.alternateSet = set == &kAlternateSet;
        sio.Enter();
        sio.SelectDevice(W83627_LDN_WDT);
        sio.Write(SIO_REG_ACTIVATE, 0x01);
        sio.Write(set->control, 0x00);
        if (id == W83627_ID_WITH_PIN_MUX) {
            sio.Write(W83627_REG_PIN_MUX,
                      static_cast<uint8_t>(sio.Read(W83627_REG_PIN_MUX) & ~W83627_PIN_MUX_WDT));
        }
        sio.Exit();
        return true;
    }
    return false;
}

}  // namespace sarnok
