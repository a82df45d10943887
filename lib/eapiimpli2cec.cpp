#include "lib/eapiimpli2cec.h"

#include <algorithm>
#include <cstring>

#include "include/EApi.h"
#include "lib/eapitrace.h"
#include "lib/velmarstate.h"
#include "platform/services.h"

namespace {

// The EC's I2C mailbox.
constexpr uint16_t kEcI2cCommand = 0x0160;  // write 1: start; reads 0 once finished
constexpr uint16_t kEcI2cAddress = 0x0161;  // device address byte, 7-bit address << 1
constexpr uint16_t kEcI2cStatus = 0x0162;   // completion status
constexpr uint16_t kEcI2cMaxBlockLength = 0x0163;
constexpr uint16_t kEcI2cWriteCount = 0x0164;
constexpr uint16_t kEcI2cReadCount = 0x0165;
constexpr uint16_t kEcI2cDataBuffer = 0x0400;  // byte i at 0x0400 + i
constexpr uint32_t kEcI2cBufferSize = 256;
static_assert(kEcI2cBufferSize <= kI2cStagingSize);

constexpr uint8_t kEcI2cStart = 0x01;
constexpr uint8_t kEcI2cIdle = 0x00;

// Values of the status register.
constexpr uint8_t kEcI2cStatusDoneWithData = 0x80;
constexpr uint8_t kEcI2cStatusDone = 0x08;
constexpr uint8_t kEcI2cStatusBusTimeout = 0x02;
constexpr uint8_t kEcI2cStatusNoAck = 0x04;

constexpr uint32_t kMaxBlockLengthAttempts = 5;
constexpr int kCompletionPolls = 40;
constexpr uint32_t kPollIntervalMs = 50;

// The first byte of a 10-bit address is 11110xx0.
constexpr uint8_t kTenBitMask = 0xF8;
constexpr uint8_t kTenBitPrefix = 0xF0;

// False when the write did not reach the EC.
bool I2cEcWrite(uint16_t address, uint8_t value) {
    I2cEcState& s = Velmar().i2cEc;
    EcRegSetAddress(&s.request, address);
    s.request.data = value;
    return EcRegWrite(Velmar().lib.ecHandle, &s.request) != 0;
}

// Reads one register; on failure the record keeps the preset value.
bool I2cEcRead(uint16_t address, uint8_t preset, uint8_t* value) {
    I2cEcState& s = Velmar().i2cEc;
    EcRegSetAddress(&s.request, address);
    s.request.data = preset;
    const bool ok = EcRegRead(Velmar().lib.ecHandle, &s.request) != 0;
    *value = s.request.data;
    return ok;
}

// Waits for the EC to clear the command register. An EC that never does is not an error in
// itself: the status register decides.
void I2cWaitForCompletion() {
    for (int poll = 0; poll < kCompletionPolls; ++poll) {
        uint8_t command = kEcI2cStart;
        if (I2cEcRead(kEcI2cCommand, kEcI2cStart, &command) && command == kEcI2cIdle) {
            return;
        }
        platform::Services().clock->SleepMs(kPollIntervalMs);
    }
}

// Count of data bytes from an API count, which includes the address byte.
uint32_t DataCount(uint32_t apiCount) {
    return apiCount == 0 ? 0 : apiCount - 1;
}

// Describes the transfer to the EC and starts it; stops at the first write that fails. A
// transfer started after a failed write would run with the previous transfer's address,
// counts or data, and a start that failed leaves the previous transfer's status and bytes to
// be taken for this one's.
bool I2cSetUpAndStart(uint8_t Addr, const void* pWBuffer, uint32_t writeCount, uint32_t readCount) {
    I2cEcState& s = Velmar().i2cEc;
    if (!I2cEcWrite(kEcI2cAddress, Addr) ||
        !I2cEcWrite(kEcI2cWriteCount, static_cast<uint8_t>(writeCount)) ||
        !I2cEcWrite(kEcI2cReadCount, static_cast<uint8_t>(readCount))) {
        return false;
    }
    if (writeCount > 0) {
        std::memcpy(s.writeStaging, pWBuffer, writeCount);
    }
    for (uint32_t i = 0; i < writeCount; ++i) {
        if (!I2cEcWrite(static_cast<uint16_t>(kEcI2cDataBuffer + i), s.writeStaging[i])) {
            return false;
        }
    }
    return I2cEcWrite(kEcI2cCommand, kEcI2cStart);
}

}  // namespace

void I2cReadMaxBlockLength() {
    I2cEcState& s = Velmar().i2cEc;
    EcRegSetAddress(&s.request, kEcI2cMaxBlockLength);
    s.request.data = 0;
    s.maxBlockLength = EcRegReadRetry(Velmar().lib.ecHandle, &s.request, kMaxBlockLengthAttempts)
                           ? s.request.data
                           : 0;
}

uint32_t I2cEcCountLimit() {
    // The EC reports the maximum block length in one byte; capping it there keeps both counts
    // inside the EC's 256-byte buffer and the staging areas whatever the state holds.
    return std::min(Velmar().i2cEc.maxBlockLength, kEcI2cBufferSize - 1) + 1;
}

uint32_t EApiI2CGetBusCapImplEC(uint32_t, uint32_t* pMaxBlkLen) {
    *pMaxBlkLen = Velmar().i2cEc.maxBlockLength;
    return EAPI_STATUS_SUCCESS;
}

uint32_t EApiI2CWriteReadImplEC(uint32_t, uint8_t Addr, void* pWBuffer, uint32_t WriteBCnt,
                                void* pRBuffer, uint32_t ReadBCnt) {
    I2cEcState& s = Velmar().i2cEc;
    const uint32_t limit = I2cEcCountLimit();
    if (WriteBCnt > limit) {
        EAPI_REPORT_ERR(EAPI_STATUS_INVALID_BLOCK_LENGTH, "WriteBCnt>(pMaxBlkLen+1)");
        return EAPI_STATUS_INVALID_BLOCK_LENGTH;
    }
    if (ReadBCnt > limit) {
        EAPI_REPORT_ERR(EAPI_STATUS_INVALID_BLOCK_LENGTH, "ReadBCnt>(pMaxBlkLen+1)");
        return EAPI_STATUS_INVALID_BLOCK_LENGTH;
    }
    if ((Addr & kTenBitMask) == kTenBitPrefix) {
        EAPI_REPORT_ERR(EAPI_STATUS_UNSUPPORTED, "Not support 10-bit");
        return EAPI_STATUS_UNSUPPORTED;
    }
    const uint32_t writeCount = DataCount(WriteBCnt);
    const uint32_t readCount = DataCount(ReadBCnt);

    if (!I2cSetUpAndStart(Addr, pWBuffer, writeCount, readCount)) {
        EAPI_REPORT_ERR(EAPI_STATUS_ERROR, "Transfer Not Started");
        return EAPI_STATUS_ERROR;
    }
    I2cWaitForCompletion();

    uint8_t status = 0xFF;
    if (!I2cEcRead(kEcI2cStatus, 0xFF, &status)) {
        EAPI_REPORT_ERR(EAPI_STATUS_ERROR, "");
        return EAPI_STATUS_ERROR;
    }
    switch (status) {
        case kEcI2cStatusDoneWithData:
            for (uint32_t i = 0; i < readCount; ++i) {
                uint8_t value = 0;
                if (I2cEcRead(static_cast<uint16_t>(kEcI2cDataBuffer + i), 0, &value)) {
                    s.readStaging[i] = value;
                }
            }
            if (readCount > 0) {
                std::memcpy(pRBuffer, s.readStaging, readCount);
            }
            EAPI_REPORT_LOG(EAPI_STATUS_SUCCESS, "");
            return EAPI_STATUS_SUCCESS;
        case kEcI2cStatusDone:
            EAPI_REPORT_LOG(EAPI_STATUS_SUCCESS, "");
            return EAPI_STATUS_SUCCESS;
        case kEcI2cStatusBusTimeout:
            EAPI_REPORT_ERR(EAPI_STATUS_TIMEOUT, "");
            return EAPI_STATUS_TIMEOUT;
        case kEcI2cStatusNoAck:
            EAPI_REPORT_ERR(EAPI_STATUS_NOT_FOUND, "");
            return EAPI_STATUS_NOT_FOUND;
        default:
            EAPI_REPORT_ERR(EAPI_STATUS_ERROR, "");
            return EAPI_STATUS_ERROR;
    }
}
