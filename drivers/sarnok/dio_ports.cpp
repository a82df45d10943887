// Digital I/O on plain I/O ports described by the "DIO" values: up to two ports per direction
// whose masked bits are packed into the word, a specific pair (a direction-mask port and one
// data port shared by both directions), and the auxiliary CD lines: status inputs and outputs
// that can be set or pulsed.
#include "drivers/sarnok/tolmar.h"

namespace sarnok {

namespace {

constexpr uint32_t kCdPulseMs = 1000;

enum Value : uint32_t {
    kIOBaseIn,
    kIOBaseOut,
    kInMask,
    kOutMask,
    kInBits,
    kOutBits,
    kIOBaseIn2,
    kIOBaseOut2,
    kInMask2,
    kOutMask2,
    kCDPort,
    kCDOutPort,
    kCDInMask,
    kCDOutMask,
    kCDIsOutInvert,
    kCDIsInInvert,
    kUseSpecificSetting,
    kSpecificMaskIo,
    kSpecificDataIo,
    kValueCount
};

constexpr const char* kValueNames[kValueCount] = {
    "IOBaseIn",     "IOBaseOut",          "InMask",         "OutMask",        "InBits",
    "OutBits",      "IOBaseIn2",          "IOBaseOut2",     "InMask2",        "OutMask2",
    "CDPort",       "CDOutPort",          "CDInMask",       "CDOutMask",      "CDIsOutInvert",
    "CDIsInInvert", "UseSpecificSetting", "SpecificMaskIo", "SpecificDataIo",
};

uint16_t Port(uint32_t value) {
    return static_cast<uint16_t>(value & 0xFFFF);
}

uint8_t Byte(uint32_t value) {
    return static_cast<uint8_t>(value & 0xFF);
}

// The bit numbers set in mask, ascending.
uint8_t BitList(uint8_t mask, uint8_t (&list)[8]) {
    uint8_t n = 0;
    for (uint8_t bit = 0; bit < 8; ++bit) {
        if ((mask >> bit & 1u) != 0) {
            list[n++] = bit;
        }
    }
    return n;
}

// The second port's bits follow the first port's in the word: its shift counts from the bit
// above the first mask's highest bit (all eight when the first mask is empty).
uint8_t SecondShift(uint8_t mask, uint8_t mask2) {
    const uint8_t firstWidth = mask != 0 ? DioHighGap(mask) + DioLowBit(mask) : 8;
    return static_cast<uint8_t>(DioLowBit(mask2) + firstWidth);
}

uint16_t Read(Tolmar& t, uint32_t which) {
    const DioSide& side = which != 0 ? t.dioState.out : t.dioState.in;
    if (side.port == 0) {
        return 0;
    }
    uint16_t word = 0;
    if (side.port2 != 0) {
        const uint8_t b = t.Ports().InByte(side.port2) & side.mask2;
        word = side.shift2 <= 8 ? static_cast<uint16_t>(b << (8 - side.shift2))
                                : static_cast<uint16_t>(b >> (side.shift2 - 8));
    }
    return static_cast<uint16_t>(word | (t.Ports().InByte(side.port) & side.mask) >> side.shift);
}

void Write(Tolmar& t, uint16_t value) {
    const DioSide& out = t.dioState.out;
    if (out.port == 0) {
        return;
    }
    if (out.port2 != 0) {
        const uint16_t high = out.shift2 <= 8 ? static_cast<uint16_t>(value >> (8 - out.shift2))
                                              : static_cast<uint16_t>(value << (out.shift2 - 8));
        t.Ports().OutByte(out.port2, static_cast<uint8_t>(high & out.mask2));
    }
    // Bits outside the mask are written as 0; the port is not read first.
    t.Ports().OutByte(out.port, static_cast<uint8_t>((value & 0xFF) << out.shift) & out.mask);
}

// A set bit of the mask makes the line an input; both directions then share the data port.
// The counts follow the mask alone, as those of the registry's own sides follow "InBits" and
// "OutBits": without a data port the lines read 0 and their writes go nowhere.
void SetDirectionMask(Tolmar& t, uint8_t mask) {
    DioState& s = t.dioState;
    if (s.specificMaskIo != 0) {
        t.Ports().OutByte(s.specificMaskIo, mask);
    }
    s.in = DioSideOfMask(mask != 0x00 ? s.specificDataIo : 0, mask);
    s.out = DioSideOfMask(mask != 0xFF ? s.specificDataIo : 0, static_cast<uint8_t>(~mask));
}

uint8_t CdReadStatus(Tolmar& t) {
    const DioCdLines& cd = t.dioState.cd;
    if (cd.port == 0) {
        return 0;
    }
    uint8_t b = t.Ports().InByte(cd.port);
    if (cd.inInvert) {
        b = static_cast<uint8_t>(~b);  // the status lines are active low
    }
    uint8_t status = 0;
    for (uint8_t i = 0; i < cd.statusCount; ++i) {
        status = static_cast<uint8_t>(status | (b >> cd.statusList[i] & 1u) << i);
    }
    return status;
}

uint8_t CdGetCount(Tolmar& t) {
    return t.dioState.cd.outCount;
}

// CD output `number` (1-based) as a bit of the output port; 0 for a number outside the list.
uint8_t CdOutputBit(const DioCdLines& cd, uint8_t number) {
    if (number < 1 || number > cd.outCount) {
        return 0;
    }
    return static_cast<uint8_t>(1u << cd.outList[number - 1]);
}

// The port byte with the line at its active (or inactive) level.
uint8_t WithLevel(const DioCdLines& cd, uint8_t b, uint8_t m, bool active) {
    const bool high = active != cd.outInvert;
    return high ? static_cast<uint8_t>(b | m) : static_cast<uint8_t>(b & ~m);
}

void CdSetLevel(Tolmar& t, uint8_t number, uint8_t level) {
    const DioCdLines& cd = t.dioState.cd;
    if (cd.outPort == 0) {
        return;
    }
    const uint8_t b = t.Ports().InByte(cd.outPort);
    const uint8_t m = CdOutputBit(cd, number);
    if (m != 0) {
        t.Ports().OutByte(cd.outPort, WithLevel(cd, b, m, level != 0));
    }
}

// The one blocking operation: the request lock stays held for the whole second, so no other
// request runs while the line is active.
void CdPulse(Tolmar& t, uint8_t number) {
    const DioCdLines& cd = t.dioState.cd;
    if (cd.outPort == 0) {
        return;
    }
    const uint8_t b = t.Ports().InByte(cd.outPort);
    const uint8_t m = CdOutputBit(cd, number);
    if (m == 0) {
        return;
    }
    t.Ports().OutByte(cd.outPort, WithLevel(cd, b, m, true));
    t.DelayMs(kCdPulseMs);
    t.Ports().OutByte(cd.outPort, WithLevel(cd, b, m, false));
}

}  // namespace

const DioChipOps kDioPortsOps = {DioSidesConfig, Read,       Write,      CdReadStatus,
                                 CdPulse,        CdSetLevel, CdGetCount, SetDirectionMask};

bool DioPortsDetect(Tolmar& t) {
    uint32_t v[kValueCount] = {};
    if (!t.QueryConfigDwords("DIO", kValueNames, v, kValueCount)) {
        return false;
    }
    DioState& s = t.dioState;
    s = DioState{};
    s.specificMaskIo = Port(v[kSpecificMaskIo]);
    s.specificDataIo = Port(v[kSpecificDataIo]);
    if (v[kUseSpecificSetting] != 0) {
        // The direction the firmware left in the mask port, written back.
        SetDirectionMask(t, s.specificMaskIo != 0 ? t.Ports().InByte(s.specificMaskIo) : 0);
    } else {
        s.in = {Port(v[kIOBaseIn]),
                Byte(v[kInMask]),
                Byte(v[kInBits]),
                DioLowBit(Byte(v[kInMask])),
                Port(v[kIOBaseIn2]),
                Byte(v[kInMask2]),
                0};
        s.out = {Port(v[kIOBaseOut]),
                 Byte(v[kOutMask]),
                 Byte(v[kOutBits]),
                 DioLowBit(Byte(v[kOutMask])),
                 Port(v[kIOBaseOut2]),
                 Byte(v[kOutMask2]),
                 0};
    }
    DioCdLines& cd = s.cd;
    cd.port = Port(v[kCDPort]);
    cd.outPort = Port(v[kCDOutPort]) != 0 ? Port(v[kCDOutPort]) : cd.port;
    cd.outInvert = v[kCDIsOutInvert] != 0;
    cd.inInvert = v[kCDIsInInvert] != 0;
    cd.statusCount = BitList(Byte(v[kCDInMask]), cd.statusList);
    cd.outCount = BitList(Byte(v[kCDOutMask]), cd.outList);
    if (s.in.port2 != 0) {
        s.in.shift2 = SecondShift(s.in.mask, s.in.mask2);
    }
    if (s.out.port2 != 0) {
        s.out.shift2 = SecondShift(s.out.mask, s.out.mask2);
    }
    return true;
}

}  // namespace sarnok
