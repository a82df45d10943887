#include "lib/eapiimplstorage.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "include/EApi.h"
#include "lib/eapitrace.h"
#include "lib/velmarstate.h"
#include "platform/services.h"

namespace {

struct StorageArea {
    uint32_t id;
    uint32_t size;
    uint32_t blockLength;
    uint8_t ecPage;  // high byte of the area's EC registers
    uint8_t ecBase;  // low byte of its first register
    uint16_t commitAddress;
    uint8_t commitData;
    // The EC's I2C data buffer shares the area's registers, so what they hold at teardown may
    // be what a transfer left there.
    bool sharesI2cBuffer;
};

constexpr StorageArea kStorageAreas[kStorageAreaCount] = {
    {EAPI_ID_STORAGE_STD, 128, 1, 0x05, 0x00, 0x0178, 0x02, false},
    {EAPI_ID_STORAGE_ZEP, 128, 1, 0x04, 0x00, 0x0278, 0x08, true},
};

constexpr bool AreasFitImages() {
    for (const StorageArea& area : kStorageAreas) {
        if (area.size > kStorageAreaMaxSize || area.blockLength == 0) {
            return false;
        }
    }
    return true;
}
static_assert(AreasFitImages());

// Tells the EC to make the areas available.
constexpr uint16_t kEcStorageOpenAddress = 0x0178;
constexpr uint8_t kEcStorageOpenData = 0x01;
// The EC needs this long after the open and each commit command.
constexpr uint32_t kCommandWaitMs = 200;

// Index of the first area with this identifier, or -1.
int StorageFindArea(uint32_t id) {
    for (uint32_t i = 0; i < kStorageAreaCount; ++i) {
        if (kStorageAreas[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Whether [offset, offset + count) lies inside the area; no 32-bit wrap for huge offsets.
bool StorageRangeFits(const StorageArea& area, uint32_t offset, uint32_t count) {
    return uint64_t{offset} + count <= area.size;
}

void StorageSetByteAddress(const StorageArea& area, uint32_t i) {
    StorageState& s = Velmar().storage;
    s.request.addressHigh = area.ecPage;
    s.request.addressLow = static_cast<uint8_t>((area.ecBase + i) & 0xFF);
}

// Sends a command and gives the EC its time; whether the write got through.
bool StorageSendCommand(uint16_t address, uint8_t data) {
    StorageState& s = Velmar().storage;
    EcRegSetAddress(&s.request, address);
    s.request.data = data;
    const bool sent = EcRegWrite(Velmar().lib.ecHandle, &s.request) != 0;
    platform::Services().clock->SleepMs(kCommandWaitMs);
    return sent;
}

// Puts the area's registers back to what it holds in non-volatile memory plus the bytes the
// caller wrote since its last commit, dropping whatever an I2C transfer left there. The
// opening command reloads the registers; false when it did not reach the EC.
bool StorageRestoreSharedArea(uint32_t index) {
    const StorageArea& area = kStorageAreas[index];
    StorageState& s = Velmar().storage;
    if (!StorageSendCommand(kEcStorageOpenAddress, kEcStorageOpenData)) {
        return false;
    }
    for (uint32_t i = 0; i < area.size; ++i) {
        if (s.unsaved[index][i]) {
            StorageSetByteAddress(area, i);
            s.request.data = s.unsavedValues[index][i];
            EcRegWrite(Velmar().lib.ecHandle, &s.request);
        }
    }
    return true;
}

}  // namespace

uint32_t EApiStorageCapImpl(uint32_t Id, uint32_t* pStorageSize, uint32_t* pBlockLength) {
    const int index = StorageFindArea(Id);
    if (index < 0) {
        EAPI_REPORT_ERR(EAPI_STATUS_UNSUPPORTED, "Unrecognised Storage ID");
        return EAPI_STATUS_UNSUPPORTED;
    }
    *pStorageSize = kStorageAreas[index].size;
    *pBlockLength = kStorageAreas[index].blockLength;
    return EAPI_STATUS_SUCCESS;
}

uint32_t EApiStorageAreaReadImpl(uint32_t Id, uint32_t Offset, void* pBuffer, uint32_t ByteCnt) {
    const int index = StorageFindArea(Id);
    if (index < 0) {
        EAPI_REPORT_ERR(EAPI_STATUS_UNSUPPORTED, "Unrecognised Storage ID");
        return EAPI_STATUS_UNSUPPORTED;
    }
    const StorageArea& area = kStorageAreas[index];
    if (!StorageRangeFits(area, Offset, ByteCnt)) {
        EAPI_REPORT_ERR(EAPI_STATUS_INVALID_BLOCK_LENGTH,
                        "Read Len extends beyond End of Storage Area");
        return EAPI_STATUS_INVALID_BLOCK_LENGTH;
    }
    StorageState& s = Velmar().storage;
    uint8_t* image = s.images[index];
    for (uint32_t i = Offset; i < Offset + ByteCnt; ++i) {
        StorageSetByteAddress(area, i);
        if (!EcRegRead(Velmar().lib.ecHandle, &s.request)) {
            // What the image holds there is not what the area holds: the caller gets nothing.
            EAPI_REPORT_ERR(EAPI_STATUS_READ_ERROR, "Storage Read Failed");
            return EAPI_STATUS_READ_ERROR;
        }
        image[i] = s.request.data;
    }
    std::memcpy(pBuffer, image + Offset, ByteCnt);
    EAPI_REPORT_LOG(EAPI_STATUS_SUCCESS, "");
    return EAPI_STATUS_SUCCESS;
}

uint32_t EApiStorageAreaWriteImpl(uint32_t Id, uint32_t Offset, void* pBuffer, uint32_t ByteCnt) {
    const int index = StorageFindArea(Id);
    if (index < 0) {
        EAPI_REPORT_ERR(EAPI_STATUS_UNSUPPORTED, "Unrecognised Storage ID");
        return EAPI_STATUS_UNSUPPORTED;
    }
    const StorageArea& area = kStorageAreas[index];
    if (ByteCnt % area.blockLength != 0) {
        EAPI_REPORT_ERR(EAPI_STATUS_INVALID_BLOCK_ALIGNMENT, "Write length Not Aligned");
        return EAPI_STATUS_INVALID_BLOCK_ALIGNMENT;
    }
    if (Offset % area.blockLength != 0) {
        EAPI_REPORT_ERR(EAPI_STATUS_INVALID_BLOCK_ALIGNMENT, "Write Base Address Not Aligned");
        return EAPI_STATUS_INVALID_BLOCK_ALIGNMENT;
    }
    if (!StorageRangeFits(area, Offset, ByteCnt)) {
        EAPI_REPORT_ERR(EAPI_STATUS_INVALID_BLOCK_LENGTH,
                        "Write Len extends beyond End of Storage Area");
        return EAPI_STATUS_INVALID_BLOCK_LENGTH;
    }
    StorageState& s = Velmar().storage;
    uint8_t* image = s.images[index];
    std::memcpy(image + Offset, pBuffer, ByteCnt);
    for (uint32_t i = Offset; i < Offset + ByteCnt; ++i) {
        StorageSetByteAddress(area, i);
        s.request.data = image[i];
        if (!EcRegWrite(Velmar().lib.ecHandle, &s.request)) {
            // The bytes before this one reached the EC and are committed at teardown.
            EAPI_REPORT_ERR(EAPI_STATUS_WRITE_ERROR, "Storage Write Failed");
            return EAPI_STATUS_WRITE_ERROR;
        }
        s.unsaved[index][i] = true;
        s.unsavedValues[index][i] = image[i];
        s.written[index] = 1;
    }
    EAPI_REPORT_LOG(EAPI_STATUS_SUCCESS, "");
    return EAPI_STATUS_SUCCESS;
}

void StorageOpenAreas() {
    StorageSendCommand(kEcStorageOpenAddress, kEcStorageOpenData);
}

bool StorageCommitAreas() {
    // The marks stay: an area written once is committed at every later teardown.
    StorageState& s = Velmar().storage;
    bool committed = true;
    for (uint32_t i = 0; i < kStorageAreaCount; ++i) {
        if (s.written[i] != 1) {
            continue;
        }
        // Committing the shared registers as they are would save an I2C transfer's bytes.
        if (kStorageAreas[i].sharesI2cBuffer && !StorageRestoreSharedArea(i)) {
            committed = false;  // the caller's bytes stay unsaved for the next teardown
            continue;
        }
        if (StorageSendCommand(kStorageAreas[i].commitAddress, kStorageAreas[i].commitData)) {
            std::fill(std::begin(s.unsaved[i]), std::end(s.unsaved[i]), false);
        } else {
            committed = false;
        }
    }
    return committed;
}
