/*
 * Helpers that turn 8-bit line masks into bit counts and shifts, build a DioSide from one
 * register's mask, and form the configuration word with outputs in the high byte and inputs in the
 * low byte; per-bit tables are capped at 16 entries.
 */
#include "drivers/sarnok/tolmar.h"

namespace sarnok {

uint8_t DioLowBit(uint8_t mask) {
    if (mask == 0) {
        return 0;
    }
    uint8_t n = 0;
    // Ends because mask is nonzero; 0x0C gives 2.
    while ((mask >> n & 1u) == 0) {
        ++n;
    }
    return n;
}

uint8_t DioHighGap(uint8_t mask) {
    if (mask == 0) {
        return 0;
    }
    uint8_t n = 0;
    // 0x0C needs 4 left shifts before bit 7 is set, giving 4.
    while ((mask << n & 0x80u) == 0) {
        ++n;
    }
    return n;
}

uint8_t DioBitCount(uint8_t mask) {
    uint8_t n = 0;
    // Each step clears the lowest set bit, so 0x0C takes two steps.
    for (; mask != 0; mask = static_cast<uint8_t>(mask & (mask - 1))) {
        ++n;
    }
    return n;
}

DioSide DioSideOfMask(uint16_t port, uint8_t mask) {
    DioSide side;
    side.port = port;
    side.mask = mask;
    side.bits = DioBitCount(mask);
    side.shift = DioLowBit(mask);
    return side;
}

uint16_t DioSidesConfig(Tolmar& t) {
    // 4 outputs and 8 inputs give 0x0408.
    return static_cast<uint16_t>(t.dioState.out.bits << 8 | t.dioState.in.bits);
}

uint8_t DioPerBitCount(uint8_t configured) {
    return configured < kDioWordBits ? configured : kDioWordBits;
}

uint16_t DioPerBitConfig(const Tolmar& t) {
    return static_cast<uint16_t>(DioPerBitCount(t.config.DioOutSel) << 8 |
                                 DioPerBitCount(t.config.DioInSel));
}

bool DioPerBitGroupsWithin(const Tolmar& t, uint16_t highest) {
    const TolmarConfig& c = t.config;
    // Only the first 16 entries are checked, matching what DioPerBitRead and DioPerBitWrite use.
    for (uint8_t i = 0; i < DioPerBitCount(c.DioInSel); ++i) {
        if (c.InAddr[i] > highest) {
            return false;
        }
    }
    for (uint8_t i = 0; i < DioPerBitCount(c.DioOutSel); ++i) {
        if (c.OutAddr[i] > highest) {
            return false;
        }
    }
    return true;
}

}  // namespace sarnok
