// Digital I/O on a Fintek F81865 family chip, logical device 6, at the port pair the shared
// detection found. Group mode: one GPIO port for the inputs ("GPIOGroup") and one for the
// outputs ("GPIOOutGroup"), the lines being what the firmware set in the output-enable
// registers (never programmed here). Per-bit mode: each bit names its port and mask.
#include "drivers/sarnok/tolmar.h"

namespace sarnok {

namespace {

constexpr uint8_t F81865_LDN_GPIO = 0x06;
constexpr uint16_t F81865_ID_SIX_PORTS = 0x0704;  // GPIO ports 0-6 only
constexpr uint16_t kLastPort = 8;
constexpr uint16_t kLastPortSixPorts = 6;

// Per GPIO port: output enable (1 = output); the output data and pin status follow.
constexpr uint8_t kOutputEnable[kLastPort + 1] = {0xF0, 0xE0, 0xD0, 0xC0, 0xB0,
                                                  0xA0, 0x90, 0x80, 0x88};
constexpr uint8_t kOutputData = 1;
constexpr uint8_t kPinStatus = 2;

uint8_t OutputEnableReg(uint16_t port) {
    return kOutputEnable[port];
}
uint8_t OutputDataReg(uint16_t port) {
    return static_cast<uint8_t>(kOutputEnable[port] + kOutputData);
}
uint8_t PinStatusReg(uint16_t port) {
    return static_cast<uint8_t>(kOutputEnable[port] + kPinStatus);
}

SioConfig Enter(Tolmar& t) {
    SioConfig sio(t.Ports(), t.f81865.chip);
    sio.EnterDevice(F81865_LDN_GPIO);
    return sio;
}

uint16_t GetConfig(Tolmar& t) {
    const uint16_t word = t.dioState.perBit ? DioPerBitConfig(t) : DioSidesConfig(t);
    t.Trace("DIO_F81865_GetConfig: %x\n", word);
    return word;
}

uint16_t Read(Tolmar& t, uint32_t which) {
    const TolmarConfig& c = t.config;
    SioConfig sio = Enter(t);
    uint16_t word = 0;
    if (t.dioState.perBit) {
        word = which != 0 ? DioPerBitRead(c.OutAddr, c.OutMask, c.DioOutSel,
                                          [&sio](uint16_t p) { return sio.Read(OutputDataReg(p)); })
                          : DioPerBitRead(c.InAddr, c.InMask, c.DioInSel,
                                          [&sio](uint16_t p) { return sio.Read(PinStatusReg(p)); });
    } else if (which != 0) {
        const DioSide& out = t.dioState.out;
        word = static_cast<uint16_t>((sio.Read(OutputDataReg(out.port)) & out.mask) >> out.shift);
    } else {
        const DioSide& in = t.dioState.in;
        word = static_cast<uint16_t>((sio.Read(PinStatusReg(in.port)) & in.mask) >> in.shift);
    }
    sio.Exit();
    return word;
}

void Write(Tolmar& t, uint16_t value) {
    t.Trace("DIO_F81865_Set: Output=%x\n", value);
    const TolmarConfig& c = t.config;
    SioConfig sio = Enter(t);
    if (t.dioState.perBit) {
        DioPerBitWrite(
            c.OutAddr, c.OutMask, c.DioOutSel, value,
            [&sio](uint16_t p) { return sio.Read(OutputDataReg(p)); },
            [&sio](uint16_t p, uint8_t v) { sio.Write(OutputDataReg(p), v); });
    } else {
        const DioSide& out = t.dioState.out;
        sio.Write(OutputDataReg(out.port), static_cast<uint8_t>((value << out.shift) & out.mask));
    }
    sio.Exit();
}

// The group mode's lines: outputs are the output port's enabled bits, inputs the input port's
// others.
void DIO_F81865_IOMask(Tolmar& t, uint16_t inPort, uint16_t outPort) {
    SioConfig sio = Enter(t);
    const uint8_t outMask = sio.Read(OutputEnableReg(outPort));
    const uint8_t inMask = static_cast<uint8_t>(~sio.Read(OutputEnableReg(inPort)));
    t.Trace("DIO_F81865_IOMask: index = %x, outIndex = %x MaskOutp = %x, MaskInp = %x\n",
            OutputEnableReg(inPort), OutputEnableReg(outPort), outMask, inMask);
    DioState& s = t.dioState;
    s.in = DioSideOfMask(inPort, inMask);
    s.out = DioSideOfMask(outPort, outMask);
    t.Trace("DIO_F81865_IOMask: InBits=%d, OutBits=%d\n", s.in.bits, s.out.bits);
    t.Trace("DIO_F81865_IOMask: ShiftInp=%x, ShiftOutp=%x, InMask=%x, OutMask=%x\n", s.in.shift,
            s.out.shift, s.in.mask, s.out.mask);
    sio.Exit();
}

// A group or port the chip does not have is refused: the register tables end at port 8
// (port 6 on the smaller chip).
bool DetectGroupMode(Tolmar& t) {
    uint32_t inPort = 0;
    uint32_t outPort = 0;
    if (!t.ReadConfigDword("DIO", "GPIOGroup", &inPort) ||
        !t.ReadConfigDword("DIO", "GPIOOutGroup", &outPort)) {
        return false;  // no group named: no lines to drive
    }
    const uint16_t last = t.f81865.id == F81865_ID_SIX_PORTS ? kLastPortSixPorts : kLastPort;
    if (t.config.DioInSel > last || t.config.DioOutSel > last) {
        return false;
    }
    DIO_F81865_IOMask(t, t.config.DioInSel, t.config.DioOutSel);
    return true;
}

}  // namespace

const DioChipOps kDioF81865Ops = {GetConfig, Read,    Write,   nullptr,
                                  nullptr,   nullptr, nullptr, nullptr};

bool DioF81865Detect(Tolmar& t) {
    if (!t.DetectF81865()) {
        return false;
    }
    t.dioState.perBit = t.config.DioDeviceType == kDioPerBitMode;
    if (t.dioState.perBit) {
        return DioPerBitGroupsWithin(t, kLastPort);
    }
    return t.config.DioDeviceType == kDioGroupMode && DetectGroupMode(t);
}

}  // namespace sarnok
