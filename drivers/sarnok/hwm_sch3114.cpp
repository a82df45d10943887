// Hardware monitor on the SMSC SCH3114 family: the monitoring registers behind the runtime
// block's ports 0x70 (index) and 0x71 (data), at the runtime base of the shared detection.
#include "drivers/sarnok/tolmar.h"

namespace sarnok {

namespace {

// HwmUseBlock puts the index port at runtimeBase + 0x70 and the data port at + 0x71. It refuses a
// runtime base of 0 or one too high for both ports.
constexpr uint16_t SCH3114_RT_HWM_INDEX = 0x70;  // data at 0x71

// Monitoring registers.
constexpr uint8_t SCH3114_REG_START = 0x40;
constexpr uint8_t SCH3114_START_STOPPED = 0x00;
constexpr uint8_t SCH3114_START_MONITOR = 0x01;
constexpr uint8_t SCH3114_REG_CONFIG = 0x7C;
constexpr uint8_t SCH3114_CONFIG_DEFAULT = 0x42;

// Record voltage channels 0-6 and temperatures 1-3.
constexpr uint8_t kVoltageRegs[] = {0x20, 0x21, 0x22, 0x23, 0x24, 0x99, 0x9A};
constexpr uint8_t kTempRegs[] = {0x25, 0x26, 0x27};

// Each fan uses a divisor of 1; for example, a count of 2700 gives 5400000 / 2700 = 2000 rpm. A
// count of 0 also gives 0 rpm, through HwmFanSpeed.
constexpr uint32_t kTachClock = 5400000;  // counts per minute
constexpr uint16_t kFanStopped = 0xFFFF;

// Per fan 0-2: the count's high and low byte registers, the duty and configuration registers.
struct FanRegs {
    uint8_t hi, lo, duty, config;
};
constexpr FanRegs kFans[] = {
    {0x29, 0x28, 0x30, 0x5C}, {0x2B, 0x2A, 0x31, 0x5D}, {0x2D, 0x2C, 0x32, 0x5E}};
// Record fans 1-3 read this table at fan minus one, while FanControl indexes it directly with fan
// 0-2.
constexpr uint32_t kFanCount = sizeof kFans / sizeof kFans[0];
// The configuration register's zone/mode field, bits 7-5.
constexpr uint8_t SCH3114_FAN_KEEP = 0x1F;
constexpr uint8_t SCH3114_FAN_FULL_ON = 0x60;
constexpr uint8_t SCH3114_FAN_OFF = 0x80;
constexpr uint8_t SCH3114_FAN_MANUAL = 0xE0;

void GetData(Tolmar& t, uint8_t* record) {
    t.Trace("HWM_SCH3114_GetData+\n");
    for (uint32_t i = 0; i < sizeof kVoltageRegs; ++i) {
        record[kHwmVoltOffset + i] = HwmRead(t, kVoltageRegs[i]);
    }
    for (uint32_t i = 0; i < sizeof kTempRegs; ++i) {
        record[kHwmTempOffset + i] = HwmSensorOrZero(HwmRead(t, kTempRegs[i]));
    }
    for (uint32_t fan = 1; fan <= kFanCount; ++fan) {
        const uint16_t count = HwmReadCount(t, kFans[fan - 1].hi, kFans[fan - 1].lo);
        HwmPutFan(record, fan, count == kFanStopped ? 0 : HwmFanSpeed(kTachClock, count, 1));
    }
    t.Trace("SCH3114GetHwmData TMPIN1=%d, TMPIN2=0x%02x, TMPIN3=0x%02x\n",
            static_cast<int8_t>(record[kHwmTempOffset]), record[kHwmTempOffset + 1],
            record[kHwmTempOffset + 2]);
    t.Trace("HWM_SCH3114_GetData FAN1 %ld\n", static_cast<int32_t>(HwmGetFan(record, 1)));
    t.Trace("HWM_SCH3114_GetData-\n");
}

int32_t FanControl(Tolmar& t, const uint8_t* bytes) {
    const uint8_t fan = bytes[0];
    const uint8_t mode = bytes[1];
    const uint8_t value = bytes[2];
    if (fan >= kFanCount) {
        return -1;
    }
    const FanRegs& regs = kFans[fan];
    // Only bits 7-5 of the configuration register change; the low five bits are read back and
    // kept.
    const uint8_t c = HwmRead(t, regs.config) & SCH3114_FAN_KEEP;
    switch (mode) {
        case kFanModeOnOff:
            // On/off accepts any value: nonzero means full on, and 0 means off.
            HwmWrite(
                t, regs.config,
                static_cast<uint8_t>(c | (value != 0 ? SCH3114_FAN_FULL_ON : SCH3114_FAN_OFF)));
            return 0;
        case kFanModeManual:
            // The manual duty is bounded before anything is written, so a refused request leaves
            // the fan's mode as it was.
            if (value > kFanMaxValue) {
                return -1;
            }
            HwmWrite(t, regs.config, static_cast<uint8_t>(c | SCH3114_FAN_MANUAL));
            HwmWrite(t, regs.duty, value);
            return 0;
        default:
            return -1;
    }
}

}  // namespace

const HwmChipOps kHwmSch3114Ops = {GetData, FanControl};

bool HwmSch3114Detect(Tolmar& t) {
    if (!t.DetectSch3114() || !HwmUseBlock(t, t.sch3114.runtimeBase, SCH3114_RT_HWM_INDEX)) {
        return false;
    }
    // Monitoring is stopped before the configuration register is written, and restarted after it.
    HwmWrite(t, SCH3114_REG_START, SCH3114_START_STOPPED);
    HwmWrite(t, SCH3114_REG_CONFIG, SCH3114_CONFIG_DEFAULT);
    HwmWrite(t, SCH3114_REG_START, SCH3114_START_MONITOR);
    return true;
}

}  // namespace sarnok
