// Hardware monitor on the Winbond W83627 family: the monitoring block of logical device 0x0B.
// Registers 0x50-0x5F are banked (bank select in register 0x4E); the fan counts are 8 bits
// with a divisor of 2 to the power of three bits spread over several registers.
#include "drivers/sarnok/tolmar.h"

namespace sarnok {

namespace {

constexpr uint8_t W83627_LDN_HWM = 0x0B;
constexpr uint8_t W83627_REG_HWM_CONFIG = 0x40;  // in device 0x0B
constexpr uint8_t W83627_HWM_CONFIG_START = 0x01;
constexpr uint16_t W83627_HWM_INDEX_OFFSET = 5;  // data port at base + 6

// Monitoring block registers (bN:rNN = register NN in bank N).
constexpr uint8_t W83627_REG_BANK = 0x4E;
constexpr uint8_t W83627_REG_VIN0 = 0x20;  // b0: VIN0-VIN6 in 0x20-0x26
constexpr uint8_t W83627_REG_VIN1 = 0x21;
constexpr uint8_t W83627_REG_VIN5 = 0x25;
constexpr uint8_t W83627_REG_VIN6 = 0x26;
constexpr uint32_t W83627_BANK0_VOLTAGES = 7;
constexpr uint8_t W83627_REG_VIN7 = 0x50;  // b5: VIN7-VIN9 in 0x50-0x52
constexpr uint8_t W83627_REG_VIN8 = 0x51;
constexpr uint8_t W83627_REG_VIN9 = 0x52;
constexpr uint8_t W83627_REG_TEMP1 = 0x27;
constexpr uint8_t W83627_REG_TEMP23 = 0x50;  // b1: TEMP2, b2: TEMP3
constexpr uint8_t W83627_REG_FAN1 = 0x28;    // fans 1-3 in 0x28-0x2A
constexpr uint8_t W83627_REG_FAN4 = 0x3F;
constexpr uint8_t W83627_REG_FAN5 = 0x53;  // b5
constexpr uint8_t W83627_REG_VID_FANDIV = 0x47;
constexpr uint8_t W83627_REG_PIN_FANDIV = 0x4B;
constexpr uint8_t W83627_REG_FANDIV4 = 0x4C;
constexpr uint8_t W83627_REG_FANDIV45 = 0x59;
constexpr uint8_t W83627_REG_FANDIV_HIGH = 0x5D;  // the divisors' high bits
constexpr uint8_t W83627_REG_SMI_MASK = 0x18;     // chip 0x82
constexpr uint8_t W83627_SMI_MASK_CLEAR = 0xFE;

constexpr uint8_t kBank0 = 0;
constexpr uint8_t kBank1 = 1;
constexpr uint8_t kBank2 = 2;
constexpr uint8_t kBank5 = 5;

constexpr uint32_t kTachClock = 1350000;  // counts per minute
constexpr uint8_t kFanStopped = 0xFF;

// The chips the monitor serves; what each has.
struct WinbondChip {
    uint8_t id;
    bool fans4And5;  // fans 4 and 5 with their own divisors, VIN9 (on 0x88 only)
    bool twoFans;    // only fans 1 and 2 take fan control, fan 3 divides by 1
};
constexpr WinbondChip kChips[] = {
    {0x52, false, false}, {0x82, false, false}, {0x88, true, false}, {0xA0, true, false},
    {0xB0, true, false},  {0xA2, false, true},  {0x60, false, true},
};
constexpr uint8_t W83627_ID_NO_VIN1 = 0x60;
constexpr uint8_t W83627_ID_NO_VIN56 = 0x82;
constexpr uint8_t W83627_ID_VIN9 = 0x88;

const WinbondChip* ChipOf(uint8_t id) {
    for (const WinbondChip& chip : kChips) {
        if (chip.id == id) {
            return &chip;
        }
    }
    return nullptr;
}

// Per fan 0-4: output register, configuration register, bits to clear and to set there.
struct FanControlRegs {
    uint8_t output, config, clear, set;
};
constexpr FanControlRegs kFanControls[] = {
    {0x01, 0x04, 0x0D, 0x00},
    {0x03, 0x04, 0x32, 0x00},
    {0x11, 0x12, 0x07, 0x00},
    {0x61, 0x62, 0x70, 0x00},
};  // fan 4 has no configuration register
constexpr uint8_t kOutputFull = 0xFF;

void SelectBank(Tolmar& t, uint8_t bank) {
    HwmWrite(t, W83627_REG_BANK, bank);
}

bool HasFans4And5(const Tolmar& t) {
    const WinbondChip* chip = ChipOf(static_cast<uint8_t>(t.hwmState.chipId));
    return chip != nullptr && chip->fans4And5;
}

uint32_t Speed(const Tolmar& t, uint32_t fan, uint8_t count) {
    if (count == kFanStopped) {
        return 0;
    }
    return HwmFanSpeed(kTachClock, count, t.hwmState.divisor[fan - 1]);  // 0 for a count of 0
}

// 2 to the power (high bit x 4 + two low bits).
uint32_t Divisor(uint8_t highReg, uint8_t highBit, uint8_t lowReg, uint8_t lowShift) {
    return 1u << (((highReg >> highBit) & 1) * 4 + ((lowReg >> lowShift) & 3));
}

void GetData(Tolmar& t, uint8_t* record) {
    const uint8_t id = static_cast<uint8_t>(t.hwmState.chipId);
    t.Trace("W83627GetHwmData+\n");
    SelectBank(t, kBank0);
    for (uint32_t i = 0; i < W83627_BANK0_VOLTAGES; ++i) {
        const uint8_t reg = static_cast<uint8_t>(W83627_REG_VIN0 + i);
        const bool absent =
            (id == W83627_ID_NO_VIN1 && reg == W83627_REG_VIN1) ||
            (id == W83627_ID_NO_VIN56 && (reg == W83627_REG_VIN5 || reg == W83627_REG_VIN6));
        record[kHwmVoltOffset + i] = absent ? 0 : HwmRead(t, reg);
    }
    SelectBank(t, kBank5);
    record[kHwmVoltOffset + 7] = HwmRead(t, W83627_REG_VIN7);
    record[kHwmVoltOffset + 8] = HwmRead(t, W83627_REG_VIN8);
    if (id == W83627_ID_VIN9) {
        record[kHwmVoltOffset + 9] = HwmRead(t, W83627_REG_VIN9);
    }
    record[kHwmTempOffset] = HwmRead(t, W83627_REG_TEMP1);
    SelectBank(t, kBank1);
    record[kHwmTempOffset + 1] = HwmRead(t, W83627_REG_TEMP23);
    t.Trace("W83627GetHwmData TMPIN2=0x%02x\n", record[kHwmTempOffset + 1]);
    SelectBank(t, kBank2);
    record[kHwmTempOffset + 2] = HwmRead(t, W83627_REG_TEMP23);
    t.Trace("W83627GetHwmData TMPIN1=%d, TMPIN2=0x%02x, TMPIN3=0x%02x\n",
            static_cast<int8_t>(record[kHwmTempOffset]), record[kHwmTempOffset + 1],
            record[kHwmTempOffset + 2]);
    for (uint32_t fan = 1; fan <= 3; ++fan) {
        const uint8_t count = HwmRead(t, static_cast<uint8_t>(W83627_REG_FAN1 + fan - 1));
        HwmPutFan(record, fan, Speed(t, fan, count));
    }
    if (HasFans4And5(t)) {
        HwmPutFan(record, 4, Speed(t, 4, HwmRead(t, W83627_REG_FAN4)));
        SelectBank(t, kBank5);
        HwmPutFan(record, 5, Speed(t, 5, HwmRead(t, W83627_REG_FAN5)));
    }
    // Back in bank 0 before another request runs.
    SelectBank(t, kBank0);
    t.Trace("W83627GetHwmData FAN1 %ld\n", static_cast<int32_t>(HwmGetFan(record, 1)));
    t.Trace("W83627GetHwmData-\n");
}

int32_t FanControl(Tolmar& t, const uint8_t* bytes) {
    const uint8_t fan = bytes[0];
    const uint8_t mode = bytes[1];
    const uint8_t value = bytes[2];
    if (fan > t.hwmState.highestFan || fan >= sizeof kFanControls / sizeof kFanControls[0]) {
        return -1;
    }
    if (mode != kFanModeOnOff && mode != kFanModeManual) {
        return -1;  // refused before anything reaches the fan
    }
    const FanControlRegs& regs = kFanControls[fan];
    HwmWrite(t, regs.config,
             static_cast<uint8_t>((HwmRead(t, regs.config) & ~regs.clear) | regs.set));
    if (mode == kFanModeOnOff) {
        HwmWrite(t, regs.output, value != 0 ? kOutputFull : 0x00);
    } else {
        HwmWrite(t, regs.output, static_cast<uint8_t>(value * 2));  // 0 to 254
    }
    return 0;
}

}  // namespace

const HwmChipOps kHwmW83627Ops = {GetData, FanControl};

// W83627GetChipID and the monitor's set-up.
bool HwmW83627Detect(Tolmar& t) {
    const WinbondChip* chip = nullptr;
    uint16_t base = 0;
    for (const SioPortPair& pair : kSioPortPairs) {
        t.Trace("W83627GetChipID+\n");
        SioConfig sio(t.Ports(), {pair, kW83627Key});
        sio.Enter();
        const WinbondChip* found = ChipOf(sio.Read(SIO_REG_CHIP_ID_HI));
        if (found != nullptr) {
            sio.SelectDevice(W83627_LDN_HWM);
            base = sio.ReadWord(SIO_REG_BASE_HI, SIO_REG_BASE_LO);
            const uint8_t config = sio.Read(W83627_REG_HWM_CONFIG);
            t.Trace("W83627GetChipID HWM BASE Addr %04x\n", base);
            if ((config & W83627_HWM_CONFIG_START) != 0 &&
                HwmUseBlock(t, base, W83627_HWM_INDEX_OFFSET)) {
                chip = found;
            }
        }
        sio.Exit();
        t.Trace("W83627GetChipID-\n");
        if (chip != nullptr) {
            break;
        }
    }
    if (chip == nullptr) {
        return false;
    }
    HwmState& s = t.hwmState;
    s.chipId = chip->id;
    SelectBank(t, kBank0);
    const uint8_t a = HwmRead(t, W83627_REG_VID_FANDIV);
    const uint8_t b = HwmRead(t, W83627_REG_FANDIV_HIGH);
    const uint8_t g = HwmRead(t, W83627_REG_PIN_FANDIV);
    s.divisor[0] = Divisor(b, 5, a, 4);
    s.divisor[1] = Divisor(b, 6, a, 6);
    s.divisor[2] = Divisor(b, 7, g, 6);
    s.divisor[3] = 1;
    s.divisor[4] = 1;
    s.highestFan = 2;
    if (chip->fans4And5) {
        const uint8_t d = HwmRead(t, W83627_REG_FANDIV45);
        const uint8_t e = HwmRead(t, W83627_REG_FANDIV4);
        s.divisor[3] = Divisor(e, 7, d, 0);
        s.divisor[4] = Divisor(d, 7, d, 2);
        s.highestFan = 4;
    } else if (chip->twoFans) {
        s.divisor[2] = 1;
        s.highestFan = 1;
    }
    if (chip->id == W83627_ID_NO_VIN56) {
        HwmWrite(t, W83627_REG_SMI_MASK,
                 static_cast<uint8_t>(HwmRead(t, W83627_REG_SMI_MASK) & W83627_SMI_MASK_CLEAR));
    }
    return true;
}

}  // namespace sarnok
