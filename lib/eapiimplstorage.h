// The two storage areas on the EC.
#pragma once

#include <cstdint>

#include "lib/helvacclient.h"

constexpr uint32_t kStorageAreaCount = 2;
constexpr uint32_t kStorageAreaMaxSize = 128;

// Images and written marks live for the whole process; un-initialising keeps them.
struct StorageState {
    uint8_t images[kStorageAreaCount][kStorageAreaMaxSize] = {};
    uint32_t written[kStorageAreaCount] = {};
    // The bytes the caller wrote since the area was last committed, kept apart from the image,
    // which a read refreshes from the EC.
    bool unsaved[kStorageAreaCount][kStorageAreaMaxSize] = {};
    uint8_t unsavedValues[kStorageAreaCount][kStorageAreaMaxSize] = {};
    EcRegRequest request;
};

uint32_t EApiStorageCapImpl(uint32_t Id, uint32_t* pStorageSize, uint32_t* pBlockLength);
uint32_t EApiStorageAreaReadImpl(uint32_t Id, uint32_t Offset, void* pBuffer, uint32_t ByteCnt);
uint32_t EApiStorageAreaWriteImpl(uint32_t Id, uint32_t Offset, void* pBuffer, uint32_t ByteCnt);
void StorageOpenAreas();
// Commits every area written since the library started; false when a commit did not reach
// the EC (its bytes stay marked for the next teardown).
bool StorageCommitAreas();
