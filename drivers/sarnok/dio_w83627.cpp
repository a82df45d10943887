// Digital I/O on one GPIO group of a Winbond W83627 family chip ("GPIOGroup" 1 to 6): a data
// register with its direction register (1 = input) in the group's logical device. The
// direction is taken once at detection.
#include "drivers/sarnok/tolmar.h"

namespace sarnok {

namespace {

constexpr uint8_t kWinbondIds[] = {0x52, 0x59, 0x82, 0x88, 0xA0, 0xA2, 0xB0, 0x60, 0x68};
constexpr uint32_t kFirstGroup = 1;
constexpr uint32_t kLastGroup = 6;
constexpr uint8_t kAnyChip = 0;

struct WinbondGroup {
    uint8_t group;
    uint8_t chipId;     // kAnyChip, or the one chip the row is for
    uint8_t device;     // logical device
    uint8_t enableBit;  // in register 0x30 of the device
    uint8_t checkReg;   // 0, or a global register that must hold checkValue under checkMask
    uint8_t checkMask;
    uint8_t checkValue;
    uint8_t direction;  // 0: the group has no data and direction registers
    uint8_t data;
};

// Rows for one chip come before the row for any chip of the same group.
constexpr WinbondGroup kGroups[] = {
    {1, kAnyChip, 7, 0x01, 0, 0, 0, 0xF0, 0xF1},
    {2, 0xA2, 9, 0x02, 0, 0, 0, 0xE4, 0xE5},
    {2, kAnyChip, 9, 0x01, 0, 0, 0, 0, 0},
    {3, kAnyChip, 9, 0x02, 0, 0, 0, 0, 0},
    {4, kAnyChip, 9, 0x04, 0, 0, 0, 0, 0},
    {5, kAnyChip, 9, 0x08, 0x2D, 0xFF, 0xFF, 0, 0},
    {6, kAnyChip, 7, 0x08, 0x29, 0x08, 0x08, 0xF4, 0xF5},
};

bool IsWinbond(uint8_t id) {
    for (uint8_t known : kWinbondIds) {
        if (id == known) {
            return true;
        }
    }
    return false;
}

const WinbondGroup& GroupOf(uint32_t group, uint8_t id) {
    for (const WinbondGroup& g : kGroups) {
        if (g.group == group && (g.chipId == kAnyChip || g.chipId == id)) {
            return g;
        }
    }
    return kGroups[0];  // not reached: every group 1 to 6 has a row for any chip
}

// In configuration mode: the group's enable check, then its direction. A group without
// registers is refused: it would bind lines that read 0 and writes that go nowhere.
bool GroupSetUp(Tolmar& t, SioConfig& sio, const WinbondGroup& g) {
    sio.SelectDevice(g.device);
    if ((sio.Read(SIO_REG_ACTIVATE) & g.enableBit) == 0) {
        return false;
    }
    if (g.checkReg != 0 && (sio.Read(g.checkReg) & g.checkMask) != g.checkValue) {
        return false;
    }
    if (g.direction == 0) {
        return false;
    }
    const uint8_t inputs = sio.Read(g.direction);
    t.dioState.in = DioSideOfMask(g.group, inputs);
    t.dioState.out = DioSideOfMask(g.group, static_cast<uint8_t>(~inputs));
    t.dioState.device = g.device;
    t.dioState.dataRegister = g.data;
    return true;
}

uint8_t ReadData(Tolmar& t) {
    SioConfig sio(t.Ports(), t.dioState.chip);
    sio.EnterDevice(t.dioState.device);
    const uint8_t value = sio.Read(t.dioState.dataRegister);
    sio.Exit();
    return value;
}

uint16_t Read(Tolmar& t, uint32_t which) {
    const DioSide& side = which != 0 ? t.dioState.out : t.dioState.in;
    return static_cast<uint16_t>((ReadData(t) & side.mask) >> side.shift);
}

void Write(Tolmar& t, uint16_t value) {
    const DioSide& out = t.dioState.out;
    SioConfig sio(t.Ports(), t.dioState.chip);
    sio.EnterDevice(t.dioState.device);
    sio.Write(t.dioState.dataRegister, static_cast<uint8_t>((value << out.shift) & out.mask));
    sio.Exit();
}

}  // namespace

const DioChipOps kDioW83627Ops = {DioSidesConfig, Read,    Write,   nullptr,
                                  nullptr,        nullptr, nullptr, nullptr};

bool DioW83627Detect(Tolmar& t) {
    uint32_t group = 0;
    if (!t.ReadConfigDword("DIO", "GPIOGroup", &group) || group < kFirstGroup ||
        group > kLastGroup) {
        return false;
    }
    for (const SioPortPair& pair : kSioPortPairs) {
        const SioChip chip = {pair, kW83627Key};
        SioConfig sio(t.Ports(), chip);
        sio.Enter();
        const uint8_t id = sio.Read(SIO_REG_CHIP_ID_HI);
        // Another chip's registers are left alone.
        const bool found = IsWinbond(id) && GroupSetUp(t, sio, GroupOf(group, id));
        sio.Exit();
        if (found) {
            t.dioState.chip = chip;
            return true;
        }
    }
    return false;
}

}  // namespace sarnok
