// The SCH3114-family and F81865-family detections. The hardware monitor, the watchdog and the
// digital I/O all use these chips; each is probed at most once per driver load and the
// outcome is kept for the families that ask later.
#include "drivers/sarnok/tolmar.h"

namespace sarnok {

namespace {

constexpr SioKey kSch3114Key = {{0x55}, 1, SioExitKind::kExitKey};
constexpr uint8_t SCH3114_LDN_RUNTIME = 0x0A;
constexpr uint8_t kSch3114Ids[] = {0x7C, 0x7D, 0x7F};

constexpr SioKey kF81865Key = {{0x87, 0x87}, 2, SioExitKind::kExitKey};
constexpr uint16_t F81865_ID = 0x0704;
constexpr uint16_t F81865_ID_TWO_FANS = 0x1010;  // a family member with a third fan and sensor

bool IsSch3114(uint8_t id) {
    for (uint8_t known : kSch3114Ids) {
        if (id == known) {
            return true;
        }
    }
    return false;
}

bool IsF81865(uint16_t id) {
    return id == F81865_ID || id == F81865_ID_TWO_FANS;
}

}  // namespace

bool Tolmar::DetectSch3114() {
    if (sch3114.state != SharedDetect::kNotRun) {
        return sch3114.state == SharedDetect::kFound;
    }
    sch3114.state = SharedDetect::kNotFound;
    for (const SioPortPair& pair : kSioPortPairs) {
        SioConfig sio(Ports(), {pair, kSch3114Key});
        sio.Enter();
        if (!IsSch3114(sio.Read(SIO_REG_CHIP_ID_HI))) {
            sio.Exit();
            continue;
        }
        sio.SelectDevice(SCH3114_LDN_RUNTIME);
        const uint16_t base = sio.ReadWord(SIO_REG_BASE_HI, SIO_REG_BASE_LO);
        sio.Exit();
        // A runtime block left at base 0 would put its registers on the system's own ports
        // (0x65-0x68 and up); such a chip is not usable.
        if (base != 0) {
            sch3114.runtimeBase = base;
            sch3114.state = SharedDetect::kFound;
            return true;
        }
    }
    return false;
}

bool Tolmar::DetectF81865() {
    if (f81865.state != SharedDetect::kNotRun) {
        return f81865.state == SharedDetect::kFound;
    }
    Trace("Detect_F81865+\n");
    SioChip chip = {kSioPortPairs[0], kF81865Key};
    SioConfig master(Ports(), chip);
    master.Enter();
    uint16_t id = master.ReadWord(SIO_REG_CHIP_ID_HI, SIO_REG_CHIP_ID_LO);
    Trace("Detect_F81865 Detecting master device ID %04x\n", id);
    if (!IsF81865(id)) {
        master.Exit();
        chip.pair = kSioPortPairs[1];
        SioConfig slave(Ports(), chip);
        slave.Enter();
        id = slave.ReadWord(SIO_REG_CHIP_ID_HI, SIO_REG_CHIP_ID_LO);
        Trace("Detect_F81865 Detecting slave device ID %04x\n", id);
        slave.Exit();
    } else {
        master.Exit();
    }
    if (!IsF81865(id)) {
        Trace("Detect_F81865- (NotFound)\n");
        f81865.state = SharedDetect::kNotFound;
        return false;
    }
    f81865.chip = chip;
    f81865.id = id;
    f81865.fanLimit = id == F81865_ID ? 1 : 2;
    f81865.state = SharedDetect::kFound;
    Trace("Detect_F81865 F81865 detected\n");
    Trace("Detect_F81865-\n");
    return true;
}

}  // namespace sarnok
