// What the hardware-monitor members share: register access to the monitoring block through
// the index and data ports found at detection, and filling the record's fields.
#include "drivers/sarnok/tolmar.h"

namespace sarnok {

bool HwmUseBlock(Tolmar& t, uint16_t base, uint16_t indexOffset) {
    // A block at 0 would put the index and data ports on the system's own DMA ports, and one
    // at the top of the port space would wrap round onto them.
    if (base == 0 || base > 0xFFFF - indexOffset - 1) {
        return false;
    }
    t.hwmState.indexPort = static_cast<uint16_t>(base + indexOffset);
    t.hwmState.dataPort = static_cast<uint16_t>(base + indexOffset + 1);
    return true;
}

uint8_t HwmRead(Tolmar& t, uint8_t reg) {
    t.Ports().OutByte(t.hwmState.indexPort, reg);
    return t.Ports().InByte(t.hwmState.dataPort);
}

void HwmWrite(Tolmar& t, uint8_t reg, uint8_t value) {
    t.Ports().OutByte(t.hwmState.indexPort, reg);
    t.Ports().OutByte(t.hwmState.dataPort, value);
}

uint16_t HwmReadCount(Tolmar& t, uint8_t hi, uint8_t lo) {
    const uint16_t high = HwmRead(t, hi);
    return static_cast<uint16_t>(high << 8 | HwmRead(t, lo));
}

uint32_t HwmFanSpeed(uint32_t clockPerMinute, uint32_t count, uint32_t divisor) {
    // Counts are at most 16 bits and divisors at most 2^7, so the product stays in 32 bits.
    const uint32_t period = count * divisor;
    return period == 0 ? 0 : clockPerMinute / period;
}

void HwmPutFan(uint8_t* record, uint32_t fan, uint32_t rpm) {
    uint8_t* field = record + (fan - 1) * 4;
    for (uint32_t i = 0; i < 4; ++i) {
        field[i] = static_cast<uint8_t>(rpm >> (8 * i));
    }
}

uint32_t HwmGetFan(const uint8_t* record, uint32_t fan) {
    const uint8_t* field = record + (fan - 1) * 4;
    return static_cast<uint32_t>(field[0]) | static_cast<uint32_t>(field[1]) << 8 |
           static_cast<uint32_t>(field[2]) << 16 | static_cast<uint32_t>(field[3]) << 24;
}

uint8_t HwmSensorOrZero(uint8_t raw) {
    return raw == 0x80 ? 0 : raw;
}

}  // namespace sarnok
