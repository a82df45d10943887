/*
 * SioConfig's register access: Enter writes the chip's key bytes to the index port, each Read or
 * Write puts the register number on the index port and then uses the data port, and Exit leaves
 * configuration mode by the key's exit kind. Callers bracket their accesses between Enter and
 * Exit.
 */
#include "drivers/sarnok/superio.h"

namespace sarnok {

void SioConfig::Enter() {
    for (uint8_t i = 0; i < chip_.key.length; ++i) {
        ports_.OutByte(chip_.pair.index, chip_.key.bytes[i]);
    }
}

void SioConfig::Exit() {
    if (chip_.key.exit == SioExitKind::kConfigControl) {
        Write(SIO_REG_CONFIG_CTRL, SIO_CONFIG_CTRL_EXIT);
    } else {
        ports_.OutByte(chip_.pair.index, SIO_EXIT_KEY);
    }
}

uint8_t SioConfig::Read(uint8_t reg) {
    ports_.OutByte(chip_.pair.index, reg);
    return ports_.InByte(chip_.pair.data);
}

void SioConfig::Write(uint8_t reg, uint8_t value) {
    ports_.OutByte(chip_.pair.index, reg);
    ports_.OutByte(chip_.pair.data, value);
}

void SioConfig::SelectDevice(uint8_t device) {
    Write(SIO_REG_LDN, device);
}

uint16_t SioConfig::ReadWord(uint8_t hi, uint8_t lo) {
    // The hi register is read before the lo one; for example, 0x07 and 0x04 give 0x0704.
    const uint16_t high = Read(hi);
    return static_cast<uint16_t>(high << 8 | Read(lo));
}

}  // namespace sarnok
