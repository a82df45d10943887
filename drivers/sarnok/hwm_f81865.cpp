// Hardware monitor on the Fintek F81865 family: the monitoring block of logical device 4, at
// the port pair of the shared detection. Chip 0x1010 has a third fan, VIN7 and a third
// temperature sensor; chip 0x0704 controls fans 0 and 1 only.
#include "drivers/sarnok/tolmar.h"

namespace sarnok {

namespace {

constexpr uint8_t F81865_LDN_HWM = 0x04;
constexpr uint16_t F81865_HWM_BASE_MASK = 0xFFF8;
constexpr uint16_t F81865_HWM_INDEX_OFFSET = 5;  // data port at base + 6
constexpr uint16_t F81865_ID_THREE_FANS = 0x1010;

// Monitoring registers.
constexpr uint8_t F81865_REG_CONFIG = 0x01;
constexpr uint8_t F81865_CONFIG_RUN = 0x03;  // start monitoring and the fan controller
constexpr uint8_t F81865_REG_FAN_MODES = 0x96;
constexpr uint8_t F81865_FAN_MODES_DEFAULT = 0x0F;
constexpr uint8_t F81865_FAN_MODE_DUTY = 0x03;  // two bits per fan: manual duty
constexpr uint8_t F81865_REG_VIN0 = 0x20;       // VIN0-VIN7 in 0x20-0x27
constexpr uint32_t F81865_VOLTAGES = 7;         // VIN7 only on chip 0x1010
constexpr uint8_t F81865_REG_VIN7 = 0x27;
constexpr uint8_t kTempRegs[] = {0x72, 0x74, 0x7E};  // the third on chip 0x1010

constexpr uint32_t kTachClock = 1500000;  // counts per minute
constexpr uint16_t kFanStopped = 0x0FFF;

// Per fan 0-2: the count's high and low byte registers and the duty register.
struct FanRegs {
    uint8_t hi, lo, duty;
};
constexpr FanRegs kFans[] = {{0xA0, 0xA1, 0xA3}, {0xB0, 0xB1, 0xB3}, {0xC0, 0xC1, 0xC3}};
constexpr uint8_t kDutyFull = 0xFF;
constexpr uint8_t kDutyAlmostFull = 254;  // value 127 doubled: the fan runs fully on

bool ThreeFans(const Tolmar& t) {
    return t.f81865.id == F81865_ID_THREE_FANS;
}

void GetData(Tolmar& t, uint8_t* record) {
    t.Trace("HWM_F81865_GetData+\n");
    for (uint32_t i = 0; i < F81865_VOLTAGES; ++i) {
        record[kHwmVoltOffset + i] = HwmRead(t, static_cast<uint8_t>(F81865_REG_VIN0 + i));
    }
    const uint32_t sensors = ThreeFans(t) ? 3 : 2;
    if (ThreeFans(t)) {
        record[kHwmVoltOffset + 7] = HwmRead(t, F81865_REG_VIN7);
    }
    for (uint32_t i = 0; i < sensors; ++i) {
        record[kHwmTempOffset + i] = HwmSensorOrZero(HwmRead(t, kTempRegs[i]));
    }
    uint16_t fan1Count = 0;
    for (uint32_t fan = 1; fan <= sensors; ++fan) {
        const uint16_t count = HwmReadCount(t, kFans[fan - 1].hi, kFans[fan - 1].lo);
        fan1Count = fan == 1 ? count : fan1Count;
        HwmPutFan(record, fan, count == kFanStopped ? 0 : HwmFanSpeed(kTachClock, count, 1));
    }
    t.Trace("HWM_F81865_GetData TMPIN1=%d, TMPIN2=0x%02x\n",
            static_cast<int8_t>(record[kHwmTempOffset]), record[kHwmTempOffset + 1]);
    t.Trace("HWM_F81865_GetData FAN1 Raw data %ld\n", fan1Count);
    t.Trace("HWM_F81865_GetData FAN1 %ld\n", static_cast<int32_t>(HwmGetFan(record, 1)));
    t.Trace("HWM_F81865_GetData-\n");
}

int32_t FanControl(Tolmar& t, const uint8_t* bytes) {
    const uint8_t fan = bytes[0];
    const uint8_t mode = bytes[1];
    const uint8_t value = bytes[2];
    t.Trace("HWM_F81865_FanControl+\n");
    if (fan > t.f81865.fanLimit) {
        return -1;
    }
    int32_t result = 0;
    if (mode == kFanModeOnOff || mode == kFanModeManual) {
        t.Trace(mode == kFanModeOnOff ? "HWM_F81865_FanControl OnOff mode FAN %d, Data %d\n"
                                      : "HWM_F81865_FanControl SW mode FAN %d, Data %d\n",
                fan, value);
        HwmWrite(t, F81865_REG_FAN_MODES,
                 static_cast<uint8_t>(HwmRead(t, F81865_REG_FAN_MODES) | F81865_FAN_MODE_DUTY
                                                                             << (2 * fan)));
        uint8_t duty = static_cast<uint8_t>(value * 2);
        if (mode == kFanModeOnOff) {
            duty = value != 0 ? kDutyFull : 0;
        } else if (duty == kDutyAlmostFull) {
            duty = kDutyFull;
        }
        HwmWrite(t, kFans[fan].duty, duty);
    } else {
        result = -1;
    }
    t.Trace("HWM_F81865_FanControl-\n");
    return result;
}

}  // namespace

const HwmChipOps kHwmF81865Ops = {GetData, FanControl};

// HWM_F81865_SetDefault after the shared detection.
bool HwmF81865Detect(Tolmar& t) {
    if (!t.DetectF81865()) {
        return false;
    }
    t.Trace("HWM_F81865_SetDefault+\n");
    SioConfig sio(t.Ports(), t.f81865.chip);
    sio.EnterDevice(F81865_LDN_HWM);
    const uint16_t base = sio.ReadWord(SIO_REG_BASE_HI, SIO_REG_BASE_LO) & F81865_HWM_BASE_MASK;
    t.Trace("HWM_F81865 BaseAddr = 0x%04x\n", base);
    const bool usable = HwmUseBlock(t, base, F81865_HWM_INDEX_OFFSET);
    if (usable && (HwmRead(t, F81865_REG_CONFIG) & F81865_CONFIG_RUN) != F81865_CONFIG_RUN) {
        HwmWrite(t, F81865_REG_FAN_MODES, F81865_FAN_MODES_DEFAULT);
        HwmWrite(t, F81865_REG_CONFIG, F81865_CONFIG_RUN);
    }
    sio.Exit();
    t.Trace("HWM_F81865_SetDefault-\n");
    return usable;
}

}  // namespace sarnok
