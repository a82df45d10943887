// Helvac's core: the EC host mailbox at ports 0x68/0x6C and the dispatch of the device's
// create, close and six control requests. Free of any platform: it reaches the hardware only
// through kernel::PortIo and serialises whole requests with a kernel::RequestLock.
#pragma once

#include <cstdint>

#include "platform/kernel.h"

namespace helvac {

// EC host mailbox (ACPI embedded-controller style).
constexpr uint16_t EC_DATA_PORT = 0x68;  // data, both directions
constexpr uint16_t EC_CMD_PORT = 0x6C;   // command when written, status when read
constexpr uint8_t EC_STATUS_OBF = 0x01;  // the EC has a byte for the host at the data port
constexpr uint8_t EC_STATUS_IBF = 0x02;  // the EC has not yet taken the host's last byte
// Bit 7 of an EC's status is reserved and reads 0: a status port that reads all ones has no
// EC behind it (an open bus), so there is nothing to wait for.
constexpr uint8_t EC_STATUS_NO_DEVICE = 0xFF;
constexpr uint8_t EC_CMD_REG_ACCESS = 0x88;
constexpr uint8_t EC_ADDR_WRITE_FLAG = 0x80;  // bit 7 of the address high byte on the wire
constexpr uint32_t EC_POLL_LIMIT = 5000;      // status reads per wait

// The three bytes of a register request: address high, address low, data.
constexpr uint32_t kEcRequestLength = 3;
constexpr uint32_t kVersionLength = 5;
constexpr char kVersionText[kVersionLength] = "V1.4";

enum class EcMode { kRead, kWrite };

class HelvacDevice : public kernel::DriverCore {
  public:
    HelvacDevice(kernel::PortIo& ports, kernel::RequestLock& lock);

    // Completes create, close and device-control requests, all under the request lock.
    kernel::NtStatus Dispatch(kernel::Request& request) override;

    // One mailbox transaction on a three-byte register request. A write sets the write flag
    // in request[0]; a read stores the register's value in request[2]. After a failed
    // transaction the next one first waits out and discards a late answer. The caller holds
    // the request lock.
    bool EcTransact(EcMode mode, uint8_t* request);
    bool EcReadByte(uint16_t address, uint8_t* destination);
    // Reads `first` into the high byte and `second` into the low byte of a little-endian
    // word at destination[0..1]; fails at the first failed read.
    bool EcReadWord(uint16_t first, uint16_t second, uint8_t* destination);

  private:
    bool EcTransactOnce(EcMode mode, uint8_t* request);
    void EcDiscardLateAnswer();
    bool EcDrainOutput();
    bool EcWaitInputEmpty();
    bool EcWaitOutputFull();
    // Reads the status; false when no EC answers at the ports.
    bool EcReadStatus(uint8_t* status);

    kernel::NtStatus DeviceControl(kernel::Request& request);
    kernel::NtStatus ReadRegister(kernel::Request& request);
    kernel::NtStatus WriteRegister(kernel::Request& request);
    kernel::NtStatus GetVersion(kernel::Request& request);
    kernel::NtStatus ReadBlock(kernel::Request& request, uint32_t length,
                               bool (HelvacDevice::*reader)(uint8_t* block));

    // The three block reads, each in its fixed register order.
    bool ReadPage0(uint8_t* block);
    bool ReadPage1(uint8_t* block);
    bool ReadPage2(uint8_t* block);

    kernel::PortIo& ports_;
    kernel::RequestLock& lock_;
    uint32_t pollCounter_ = 0;  // driver-wide, touched only under the lock
    // The last transaction failed, so the EC may still answer it.
    bool lastTransactionFailed_ = false;
};

// The portable driver entry: creates the device core over the host's ports and a new request
// lock and publishes it as "\Device\HELVAC" with the link "HELVAC". Returns the publish
// status. The unload withdraws the device and frees the core.
kernel::NtStatus HelvacDriverEntry(kernel::KernelHost* host);
void HelvacDriverUnload(kernel::KernelHost* host);

}  // namespace helvac
