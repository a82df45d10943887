// The hardware-monitor family: the operations a chip member fills, the bound member's state
// and what the members share (the monitoring block's registers, the record's fields).
#pragma once

#include <cstdint>

#include "platform/kernel.h"

namespace sarnok {

using kernel::NtStatus;

class Tolmar;

// What a chip member of the family does; the slot order is the wire contract's.
struct HwmChipOps {
    void (*GetData)(Tolmar& t, uint8_t* record);               // a cleared 36-byte record
    int32_t (*FanControl)(Tolmar& t, const uint8_t* request);  // 0 or -1
};

// The bound hardware-monitor member's state, fixed at detection.
struct HwmState {
    static constexpr uint32_t kFans = 5;
    uint16_t indexPort = 0;  // the monitoring block's index and data ports
    uint16_t dataPort = 0;
    uint16_t chipId = 0;
    char version = 0;              // ITE: the chip version letter
    uint32_t divisor[kFans] = {};  // ITE and Winbond fan divisors
    uint8_t highestFan = 0;        // Winbond: the highest fan index fan control takes
};

// The hardware-monitor members' tables and detections with set-up, one source each.
extern const HwmChipOps kHwmIt87Ops;
extern const HwmChipOps kHwmW83627Ops;
extern const HwmChipOps kHwmSch3114Ops;
extern const HwmChipOps kHwmF81865Ops;
bool HwmIt87Detect(Tolmar& t);
bool HwmW83627Detect(Tolmar& t);
bool HwmSch3114Detect(Tolmar& t);
bool HwmF81865Detect(Tolmar& t);

// What the hardware-monitor members share: the monitoring block's registers through its index
// and data ports, and the record's fields.
// The block's index port is base + indexOffset, its data port the next one. False (nothing
// kept) for a block at 0 or one whose ports would run past the end of the port space.
bool HwmUseBlock(Tolmar& t, uint16_t base, uint16_t indexOffset);
uint8_t HwmRead(Tolmar& t, uint8_t reg);
void HwmWrite(Tolmar& t, uint8_t reg, uint8_t value);
// A 16-bit fan count from the registers holding its high and low byte.
uint16_t HwmReadCount(Tolmar& t, uint8_t hi, uint8_t lo);
// clockPerMinute / (count x divisor); 0 rpm for a count of 0.
uint32_t HwmFanSpeed(uint32_t clockPerMinute, uint32_t count, uint32_t divisor);
constexpr uint32_t kHwmVoltOffset = 20;  // voltage channel n is record byte 20 + n
constexpr uint32_t kHwmTempOffset = 30;  // temperature n (1-3) is record byte 29 + n
void HwmPutFan(uint8_t* record, uint32_t fan, uint32_t rpm);  // fan 1-5
uint32_t HwmGetFan(const uint8_t* record, uint32_t fan);
// A temperature sensor without its diode reports 0x80; it reads as 0.
uint8_t HwmSensorOrZero(uint8_t raw);

}  // namespace sarnok
