// The digital I/O members' state and shared helpers: whatever hardware lies behind them, they
// present the inputs and the outputs as two 16-bit words.
#pragma once

#include <cstdint>

#include "drivers/sarnok/superio.h"

namespace sarnok {

class Tolmar;

// The five operations from CdReadStatus on exist only for register-defined digital I/O.
struct DioChipOps {
    uint16_t (*GetConfig)(Tolmar& t);
    uint16_t (*Read)(Tolmar& t, uint32_t which);
    void (*Write)(Tolmar& t, uint16_t value);
    uint8_t (*CdReadStatus)(Tolmar& t);
    void (*CdPulse)(Tolmar& t, uint8_t number);
    void (*CdSetLevel)(Tolmar& t, uint8_t number, uint8_t level);
    uint8_t (*CdGetCount)(Tolmar& t);
    void (*SetDirectionMask)(Tolmar& t, uint8_t mask);
};

// A word carries at most 16 bits per direction.
constexpr uint8_t kDioWordBits = 16;

// One direction's lines: the port (register-defined) or register group/port (Super-I/O) with
// its mask, bit count and shift; the register-defined member may add a second port.
struct DioSide {
    uint16_t port = 0;
    uint8_t mask = 0;
    uint8_t bits = 0;
    uint8_t shift = 0;
    uint16_t port2 = 0;
    uint8_t mask2 = 0;
    uint8_t shift2 = 0;
};

// The register-defined member's auxiliary CD lines.
struct DioCdLines {
    uint16_t port = 0;     // status inputs
    uint16_t outPort = 0;  // outputs; the status port when "CDOutPort" is 0
    bool outInvert = false;
    bool inInvert = false;
    uint8_t statusList[8] = {};  // bit numbers of the status lines, ascending
    uint8_t statusCount = 0;
    uint8_t outList[8] = {};  // bit numbers of CD outputs 1, 2, ...
    uint8_t outCount = 0;
};

// The bound digital I/O member's state, built at detection.
struct DioState {
    DioSide in;
    DioSide out;
    // Register-defined: the direction-mask port and the data port of the specific pair.
    uint16_t specificMaskIo = 0;
    uint16_t specificDataIo = 0;
    DioCdLines cd;
    // Super-I/O members: where the chip answers, the GPIO group's logical device and data
    // register (Winbond), per-bit or group mode (F81865).
    SioChip chip = {};
    uint8_t device = 0;
    uint8_t dataRegister = 0;
    bool perBit = false;
};

// Bit functions on 8-bit masks.
uint8_t DioLowBit(uint8_t mask);   // number of the lowest set bit; 0 for 0
uint8_t DioHighGap(uint8_t mask);  // clear bits above the highest set bit; 0 for 0
uint8_t DioBitCount(uint8_t mask);

// A side whose lines are the set bits of one register: mask, count and shift from the mask.
DioSide DioSideOfMask(uint16_t port, uint8_t mask);

// The configuration word of a member whose sides hold the counts: outputs x 256 + inputs.
uint16_t DioSidesConfig(Tolmar& t);

// How many per-bit entries a word can carry: the configured count, at most 16.
uint8_t DioPerBitCount(uint8_t configured);
// The configuration word of the per-bit mode: the counts of the per-bit tables.
uint16_t DioPerBitConfig(const Tolmar& t);

// Per-bit word access over any register space: bit i lives in register group addr[i] under
// mask[i]. `read(group)` and `write(group, value)` reach the group's register.
template <typename ReadGroup>
uint16_t DioPerBitRead(const uint16_t* addr, const uint8_t* mask, uint8_t count, ReadGroup read) {
    uint16_t word = 0;
    for (uint8_t i = 0; i < DioPerBitCount(count); ++i) {
        if ((read(addr[i]) & mask[i]) != 0) {
            word = static_cast<uint16_t>(word | 1u << i);
        }
    }
    return word;
}

template <typename ReadGroup, typename WriteGroup>
void DioPerBitWrite(const uint16_t* addr, const uint8_t* mask, uint8_t count, uint16_t value,
                    ReadGroup read, WriteGroup write) {
    for (uint8_t i = 0; i < DioPerBitCount(count); ++i) {
        const uint8_t v = read(addr[i]);
        write(addr[i], (value >> i & 1u) != 0 ? static_cast<uint8_t>(v | mask[i])
                                              : static_cast<uint8_t>(v & ~mask[i]));
    }
}

// True when every group the per-bit tables use (within what a word carries) is at most
// `highest`.
bool DioPerBitGroupsWithin(const Tolmar& t, uint16_t highest);

// The members' tables and detections, one source each.
extern const DioChipOps kDioPortsOps;
extern const DioChipOps kDioW83627Ops;
extern const DioChipOps kDioSch3114Ops;
extern const DioChipOps kDioF81865Ops;
bool DioPortsDetect(Tolmar& t);
bool DioW83627Detect(Tolmar& t);
bool DioSch3114Detect(Tolmar& t);
bool DioF81865Detect(Tolmar& t);

}  // namespace sarnok
