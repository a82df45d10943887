/*
 * Serves the fake EC's device requests against its register map. Open returns the fixed handle
 * only for the driver path while present, and Close accepts only that handle. Control decodes a
 * three-byte request (address high byte, address low byte, value) into a read or a write, logs it,
 * and only then consults failWhen. The read hook runs before the value is sampled, so it can
 * change what a read returns; the write hook runs after the value is stored. Writes and Reg let
 * tests inspect the traffic and registers afterwards.
 */
#include "tests/support/fake_ec_device.h"

#include <cstring>

#include "drivers/helvac/helvac_ioctl.h"

namespace testing_support {

win::Handle FakeEcDevice::Open(const char* path, uint32_t, uint32_t, uint32_t) {
    if (present && std::strcmp(path, helvac::kDevicePath) == 0) {
        ++opens;
        platform::SetLastError(win::kErrorSuccess);
        return kEcHandle;
    }
    platform::SetLastError(win::kErrorFileNotFound);
    return win::kInvalidHandle;
}

bool FakeEcDevice::Control(win::Handle device, uint32_t code, const void* in, uint32_t inLen,
                           void* out, uint32_t outLen, uint32_t* bytesReturned) {
    ++requests;
    if (bytesReturned != nullptr) {
        *bytesReturned = 0;
    }
    if (device != kEcHandle) {
        platform::SetLastError(win::kErrorInvalidHandle);
        return false;
    }
    const bool isRead = code == helvac::IOCTL_EC_READ_REGISTER;
    const bool isWrite = code == helvac::IOCTL_EC_WRITE_REGISTER;
    // Unknown codes, inputs shorter than three bytes and reads with under three bytes of reply
    // room are refused before logging. They still count in requests but never appear in log.
    if ((!isRead && !isWrite) || inLen < 3 || (isRead && outLen < 3)) {
        platform::SetLastError(win::kErrorInvalidParameter);
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(in);
    // Big-endian address, e.g. bytes 0x01, 0x2A give address 0x012A.
    const uint16_t address = static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
    EcAccess access{isWrite, address, isWrite ? bytes[2] : uint8_t{0}};
    if (isRead) {
        if (onRead) {
            onRead(address, regs);
        }
        access.value = Reg(address);
    }
    // The access is logged before failWhen is checked, so failed accesses appear in log, but a
    // failed write neither stores its value nor runs onWrite.
    log.push_back(access);
    if (failWhen && failWhen(access)) {
        platform::SetLastError(win::kErrorGenFailure);
        return false;
    }
    if (isWrite) {
        regs[address] = bytes[2];
        if (onWrite) {
            onWrite(address, bytes[2], regs);
        }
        platform::SetLastError(win::kErrorSuccess);
        return true;
    }
    // The reply echoes the two address bytes and puts the read value in the third byte.
    auto* reply = static_cast<uint8_t*>(out);
    reply[0] = bytes[0];
    reply[1] = bytes[1];
    reply[2] = access.value;
    if (bytesReturned != nullptr) {
        *bytesReturned = 3;
    }
    platform::SetLastError(win::kErrorSuccess);
    return true;
}

bool FakeEcDevice::Close(win::Handle device) {
    if (device != kEcHandle) {
        platform::SetLastError(win::kErrorInvalidHandle);
        return false;
    }
    ++closes;
    return true;
}

std::vector<EcAccess> FakeEcDevice::Writes() const {
    std::vector<EcAccess> writes;
    for (const EcAccess& a : log) {
        if (a.write) {
            writes.push_back(a);
        }
    }
    return writes;
}

uint8_t FakeEcDevice::Reg(uint16_t address) const {
    auto it = regs.find(address);
    // Uses find rather than operator[], so reading an unset register returns 0 without adding it
    // to regs.
    return it == regs.end() ? 0 : it->second;
}

}  // namespace testing_support
