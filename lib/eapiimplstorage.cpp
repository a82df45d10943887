#include "lib/eapiimplstorage.h"

#include "include/EApi.h"

uint32_t EApiStorageCapImpl(uint32_t, uint32_t*, uint32_t*) { return EAPI_STATUS_UNSUPPORTED; }
uint32_t EApiStorageAreaReadImpl(uint32_t, uint32_t, void*, uint32_t) {
    return EAPI_STATUS_UNSUPPORTED;
}
uint32_t EApiStorageAreaWriteImpl(uint32_t, uint32_t, void*, uint32_t) {
    return EAPI_STATUS_UNSUPPORTED;
}
void StorageOpenAreas() {}
void StorageCommitAreas() {}
