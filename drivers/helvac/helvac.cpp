/*
 * Serves an embedded controller through two I/O ports as a single kernel device. Each control
 * request is checked against a table of minimum lengths and then served under the device's request
 * lock. Every register access is one mailbox transaction: a command byte, then the high and low
 * address bytes and, for a write, a data byte. Each byte is written once the input buffer is
 * empty, and a read then waits for the output buffer and takes the answer. Block reads chain many
 * transactions into fixed layouts, and a failed transaction makes the next one first wait for and
 * discard a late answer.
 */
#include "drivers/helvac/helvac.h"

#include <cstring>
#include <new>

#include "drivers/helvac/helvacioctl.h"

namespace helvac {

using kernel::NtStatus;
using kernel::Request;

namespace {

// Minimum buffer length of each control request: the write checks its input, the others
// their output.
struct ControlLimit {
    uint32_t code;
    uint32_t minimumLength;
    // True only for the write, whose request must carry address and data; the others are judged by
    // the room for what they return.
    bool checksInput;
};

// A code missing here is refused by DeviceControl before its switch.
constexpr ControlLimit kControlLimits[] = {
    {IOCTL_EC_READ_REGISTER, kEcRequestLength, false},
    {IOCTL_EC_WRITE_REGISTER, kEcRequestLength, true},
    {IOCTL_EC_GET_VERSION, kVersionLength, false},
    {IOCTL_EC_READ_PAGE0_BLOCK, kPage0BlockLength, false},
    {IOCTL_EC_READ_PAGE1_BLOCK, kPage1BlockLength, false},
    {IOCTL_EC_READ_PAGE2_BLOCK, kPage2BlockLength, false},
};

const ControlLimit* FindControl(uint32_t code) {
    for (const ControlLimit& limit : kControlLimits) {
        if (limit.code == code) {
            return &limit;
        }
    }
    return nullptr;
}

// The one device of the loaded driver.
HelvacDevice* g_device = nullptr;

}  // namespace

// Ports and lock are kept by reference, so both must outlive the device.
HelvacDevice::HelvacDevice(kernel::PortIo& ports, kernel::RequestLock& lock)
    : ports_(ports), lock_(lock) {}

// A status equal to EC_STATUS_NO_DEVICE means no controller answers, and it ends every wait below.
bool HelvacDevice::EcReadStatus(uint8_t* status) {
    *status = ports_.InByte(EC_CMD_PORT);
    return *status != EC_STATUS_NO_DEVICE;
}

// A read that gave up may still be answered. Waits for that answer, up to the poll limit, and
// discards it, so that it is not taken for the value of the request that follows.
void HelvacDevice::EcDiscardLateAnswer() {
    // Each wait resets this shared counter, so the limit applies to each wait separately, not to
    // the whole transaction.
    pollCounter_ = EC_POLL_LIMIT;
    uint8_t status = 0;
    if (!EcReadStatus(&status)) {
        return;  // nothing there to answer
    }
    while ((status & EC_STATUS_OBF) == 0) {
        if (pollCounter_ == 0) {
            return;  // no late answer came
        }
        --pollCounter_;
        if (!EcReadStatus(&status)) {
            return;
        }
    }
    (void)ports_.InByte(EC_DATA_PORT);
}

// Discards bytes the EC left in its output buffer (a late answer to an earlier request).
bool HelvacDevice::EcDrainOutput() {
    pollCounter_ = EC_POLL_LIMIT;
    uint8_t status = 0;
    if (!EcReadStatus(&status)) {
        return false;
    }
    // Each pass drops one byte; a buffer still full after EC_POLL_LIMIT bytes fails the drain.
    while ((status & EC_STATUS_OBF) != 0) {
        if (pollCounter_ == 0) {
            return false;
        }
        (void)ports_.InByte(EC_DATA_PORT);
        --pollCounter_;
        if (!EcReadStatus(&status)) {
            return false;
        }
    }
    // A counter used up on the last byte fails as well, even though the buffer is now empty.
    return pollCounter_ != 0;
}

// A used-up counter fails the wait even when the last status read showed IBF clear.
bool HelvacDevice::EcWaitInputEmpty() {
    pollCounter_ = EC_POLL_LIMIT;
    uint8_t status = 0;
    if (!EcReadStatus(&status)) {
        return false;
    }
    while ((status & EC_STATUS_IBF) != 0) {
        if (pollCounter_ == 0) {
            return false;
        }
        --pollCounter_;
        if (!EcReadStatus(&status)) {
            return false;
        }
    }
    return pollCounter_ != 0;
}

bool HelvacDevice::EcWaitOutputFull() {
    pollCounter_ = EC_POLL_LIMIT;
    uint8_t status = 0;
    if (!EcReadStatus(&status)) {
        return false;
    }
    while ((status & EC_STATUS_OBF) == 0) {
        if (pollCounter_ == 0) {
            return false;
        }
        --pollCounter_;
        if (!EcReadStatus(&status)) {
            return false;
        }
    }
    // As with the input wait, a counter that ran out fails even when OBF was finally seen.
    return pollCounter_ != 0;
}

bool HelvacDevice::EcTransact(EcMode mode, uint8_t* request) {
    // Only after a failure, so a run of successful transactions costs no extra status reads.
    if (lastTransactionFailed_) {
        EcDiscardLateAnswer();
    }
    const bool ok = EcTransactOnce(mode, request);
    // Recorded for the next call, which decides from it whether to wait for a late answer.
    lastTransactionFailed_ = !ok;
    return ok;
}

bool HelvacDevice::EcTransactOnce(EcMode mode, uint8_t* request) {
    // A stale byte must go before the command, or the read below would take it as this request's
    // answer.
    if (!EcDrainOutput()) {
        return false;
    }
    ports_.OutByte(EC_CMD_PORT, EC_CMD_REG_ACCESS);
    if (mode == EcMode::kWrite) {
        // The flag is set in the caller's buffer, so after a write request[0] carries it; for
        // WriteRegister that is the request's own buffer.
        request[0] |= EC_ADDR_WRITE_FLAG;
    }
    if (!EcWaitInputEmpty()) {
        return false;
    }
    ports_.OutByte(EC_DATA_PORT, request[0]);
    if (!EcWaitInputEmpty()) {
        return false;
    }
    ports_.OutByte(EC_DATA_PORT, request[1]);
    if (!EcWaitInputEmpty()) {
        return false;
    }
    // A write ends once the controller has taken the data byte; nothing comes back.
    if (mode == EcMode::kWrite) {
        ports_.OutByte(EC_DATA_PORT, request[2]);
        return EcWaitInputEmpty();
    }
    if (!EcWaitOutputFull()) {
        return false;
    }
    // The answer lands in the third byte, so the same three-byte buffer holds both the address and
    // the value.
    request[2] = ports_.InByte(EC_DATA_PORT);
    return true;
}

bool HelvacDevice::EcReadByte(uint16_t address, uint8_t* destination) {
    // Address 0x0123 becomes {0x01, 0x23, 0}.
    uint8_t request[kEcRequestLength] = {static_cast<uint8_t>(address >> 8),
                                         static_cast<uint8_t>(address & 0xFF), 0};
    if (!EcTransact(EcMode::kRead, request)) {
        return false;
    }
    *destination = request[2];
    return true;
}

bool HelvacDevice::EcReadWord(uint16_t first, uint16_t second, uint8_t* destination) {
    // The first address fills destination[1] and the second fills destination[0]. On page 0, 0x21
    // goes to block[13] and 0x20 to block[12]. A failed first read skips the second.
    return EcReadByte(first, &destination[1]) && EcReadByte(second, &destination[0]);
}

// Page 0: 0x00-0x07, 0x10, 0x11, six words from 0x20 (odd address first), 0x12, six words
// from 0x30, 0x40-0x44.
bool HelvacDevice::ReadPage0(uint8_t* block) {
    for (uint16_t i = 0; i < 8; ++i) {
        if (!EcReadByte(0x0000 + i, &block[i])) {
            return false;
        }
    }
    // No read fills block[11]; it keeps the zero from ReadBlock's memset.
    if (!EcReadByte(0x0010, &block[8]) || !EcReadByte(0x0011, &block[9])) {
        return false;
    }
    for (uint16_t k = 0; k < 6; ++k) {
        if (!EcReadWord(0x0021 + 2 * k, 0x0020 + 2 * k, &block[12 + 2 * k])) {
            return false;
        }
    }
    if (!EcReadByte(0x0012, &block[10])) {
        return false;
    }
    for (uint16_t k = 0; k < 6; ++k) {
        if (!EcReadWord(0x0031 + 2 * k, 0x0030 + 2 * k, &block[24 + 2 * k])) {
            return false;
        }
    }
    for (uint16_t i = 0; i < 5; ++i) {
        if (!EcReadByte(0x0040 + i, &block[36 + i])) {
            return false;
        }
    }
    return true;
}

// Page 1: 0x100+i and 0x120+i interleaved, 0x140, then 0x148+j and 0x14C+j interleaved.
bool HelvacDevice::ReadPage1(uint8_t* block) {
    for (uint16_t i = 0; i < 32; ++i) {
        // block[0..31] comes from 0x100 onwards and block[32..63] from 0x120 onwards.
        if (!EcReadByte(0x0100 + i, &block[i]) || !EcReadByte(0x0120 + i, &block[32 + i])) {
            return false;
        }
    }
    if (!EcReadByte(0x0140, &block[64])) {
        return false;
    }
    for (uint16_t j = 0; j < 4; ++j) {
        // j = 0 reads 0x148 into block[65] and 0x14C into block[69]; the loop ends at block[72].
        if (!EcReadByte(0x0148 + j, &block[65 + j]) || !EcReadByte(0x014C + j, &block[69 + j])) {
            return false;
        }
    }
    return true;
}

// Page 2: here the even address of each pair gives the high byte.
bool HelvacDevice::ReadPage2(uint8_t* block) {
    if (!EcReadByte(0x0200, &block[0])) {
        return false;
    }
    for (uint16_t i = 0; i < 8; ++i) {
        if (!EcReadByte(0x0208 + i, &block[1 + i])) {
            return false;
        }
    }
    for (uint16_t k = 0; k < 8; ++k) {
        // k = 0 puts 0x210 into block[11] and 0x211 into block[10].
        if (!EcReadWord(0x0210 + 2 * k, 0x0211 + 2 * k, &block[10 + 2 * k])) {
            return false;
        }
    }
    for (uint16_t l = 0; l < 2; ++l) {
        // For l = 0: 0x220 goes to block[26], 0x226 to block[29], 0x227 to block[28] and 0x22E to
        // block[32].
        if (!EcReadByte(0x0220 + l, &block[26 + l]) ||
            !EcReadWord(0x0226 + 2 * l, 0x0227 + 2 * l, &block[28 + 2 * l]) ||
            !EcReadByte(0x022E + l, &block[32 + l])) {
            return false;
        }
    }
    for (uint16_t i = 0; i < 8; ++i) {
        if (!EcReadByte(0x0230 + i, &block[34 + i])) {
            return false;
        }
    }
    if (!EcReadByte(0x0240, &block[42]) || !EcReadByte(0x0241, &block[43])) {
        return false;
    }
    for (uint16_t j = 0; j < 3; ++j) {
        if (!EcReadWord(0x0250 + 2 * j, 0x0251 + 2 * j, &block[44 + 2 * j])) {
            return false;
        }
    }
    return EcReadByte(0x0256, &block[50]) && EcReadByte(0x0257, &block[51]);
}

NtStatus HelvacDevice::ReadRegister(Request& request) {
    // The buffer serves as both input and output: its first two bytes name the address, and the
    // transaction writes the value into the third.
    if (!EcTransact(EcMode::kRead, request.buffer)) {
        return win::kStatusUnsuccessful;
    }
    request.information = kEcRequestLength;
    return win::kStatusSuccess;
}

NtStatus HelvacDevice::WriteRegister(Request& request) {
    if (!EcTransact(EcMode::kWrite, request.buffer)) {
        return win::kStatusUnsuccessful;
    }
    // The write reports 3 bytes. Only a supplied output area receives them, so one shorter
    // than that gets no more than it holds.
    const uint32_t area = request.outputLength;
    // An output length of 2 reports 2; an output length of 0 or of 5 reports kEcRequestLength.
    request.information = (area != 0 && area < kEcRequestLength) ? area : kEcRequestLength;
    return win::kStatusSuccess;
}

NtStatus HelvacDevice::GetVersion(Request& request) {
    // DeviceControl has already checked that the output holds at least kVersionLength bytes.
    std::memcpy(request.buffer, kVersionText, kVersionLength);
    request.information = kVersionLength;
    return win::kStatusSuccess;
}

NtStatus HelvacDevice::ReadBlock(Request& request, uint32_t length,
                                 bool (HelvacDevice::*reader)(uint8_t* block)) {
    // Zeroes the whole block first, so any byte the page reader does not fill comes back as zero.
    std::memset(request.buffer, 0, length);
    if (!(this->*reader)(request.buffer)) {
        return win::kStatusUnsuccessful;  // what was read so far stays with the driver
    }
    request.information = length;
    return win::kStatusSuccess;
}

NtStatus HelvacDevice::DeviceControl(Request& request) {
    const ControlLimit* limit = FindControl(request.code);
    if (limit == nullptr) {
        return win::kStatusInvalidParameter;
    }
    const uint32_t length = limit->checksInput ? request.inputLength : request.outputLength;
    // A null buffer is refused even when the stated length suffices.
    if (length < limit->minimumLength || request.buffer == nullptr) {
        return win::kStatusInvalidParameter;
    }
    switch (request.code) {
        case IOCTL_EC_READ_REGISTER:
            return ReadRegister(request);
        case IOCTL_EC_WRITE_REGISTER:
            return WriteRegister(request);
        case IOCTL_EC_GET_VERSION:
            return GetVersion(request);
        case IOCTL_EC_READ_PAGE0_BLOCK:
            return ReadBlock(request, kPage0BlockLength, &HelvacDevice::ReadPage0);
        case IOCTL_EC_READ_PAGE1_BLOCK:
            return ReadBlock(request, kPage1BlockLength, &HelvacDevice::ReadPage1);
        case IOCTL_EC_READ_PAGE2_BLOCK:
            return ReadBlock(request, kPage2BlockLength, &HelvacDevice::ReadPage2);
        // Reached only if kControlLimits holds a code that this switch does not serve.
        default:
            return win::kStatusInvalidParameter;
    }
}

NtStatus HelvacDevice::Dispatch(Request& request) {
    // Held for the whole request, so every transaction of a block read runs without another
    // request's transaction in between.
    kernel::LockGuard guard(lock_);
    // Reset first, so a failed request reports no bytes.
    request.information = 0;
    NtStatus status = win::kStatusSuccess;  // create and close
    if (request.major == kernel::Major::kDeviceControl) {
        status = DeviceControl(request);
    }
    request.status = status;
    return status;
}

NtStatus HelvacDriverEntry(kernel::KernelHost* host) {
    if (host == nullptr) {
        return win::kStatusInvalidParameter;
    }
    // The single device in g_device makes a second load fail until it is unloaded.
    if (g_device != nullptr) {
        return win::kStatusObjectNameCollision;
    }
    // With nothrow, a failed allocation yields null instead of an exception.
    auto* device = new (std::nothrow) HelvacDevice(host->Ports(), host->NewRequestLock());
    if (device == nullptr) {
        return win::kStatusInsufficientResources;
    }
    const NtStatus status = host->PublishDevice(kDeviceName, kLinkName, kDeviceType, device);
    // g_device stays null here, so a later entry can try again.
    if (!win::NtSuccess(status)) {
        delete device;
        return status;
    }
    g_device = device;
    return status;
}

void HelvacDriverUnload(kernel::KernelHost* host) {
    if (host != nullptr) {
        host->WithdrawDevice(kLinkName);
    }
    // Freed even without a host; deleting null after a failed load is a no-op.
    delete g_device;
    g_device = nullptr;
}

}  // namespace helvac
