// The two storage areas on the EC.
#pragma once

#include <cstdint>

struct StorageState {};

uint32_t EApiStorageCapImpl(uint32_t Id, uint32_t* pStorageSize, uint32_t* pBlockLength);
uint32_t EApiStorageAreaReadImpl(uint32_t Id, uint32_t Offset, void* pBuffer, uint32_t ByteCnt);
uint32_t EApiStorageAreaWriteImpl(uint32_t Id, uint32_t Offset, void* pBuffer, uint32_t ByteCnt);
void StorageOpenAreas();
void StorageCommitAreas();
