/*
 * Binds LibraryCalls to the library. Each method calls the exported EApi function whose name it
 * shares after the prefix, passes every argument unchanged and returns that function's status as
 * it is. Nothing here checks, copies or converts anything. Buffers, lengths and out-pointers reach
 * the library exactly as the pages built them, so any limit a page relies on must be kept on the
 * page's side, as the board page does when it clamps the string length it gets back.
 */
#include "tools/tembrol/eapicalls.h"

EApiStatus_t LibraryCalls::LibInitialize() {
    return EApiLibInitialize();
}
EApiStatus_t LibraryCalls::LibUnInitialize() {
    return EApiLibUnInitialize();
}
// length travels both ways: the board page sets it to the buffer size before the call and clamps
// what comes back.
EApiStatus_t LibraryCalls::BoardGetStringA(EApiId_t id, char* buffer, uint32_t* length) {
    return EApiBoardGetStringA(id, buffer, length);
}
EApiStatus_t LibraryCalls::BoardGetValue(EApiId_t id, uint32_t* value) {
    return EApiBoardGetValue(id, value);
}
// enable is written by the library alone; the backlight page presets it so that an unwritten
// result selects neither radio.
EApiStatus_t LibraryCalls::VgaGetBacklightEnable(EApiId_t id, uint32_t* enable) {
    return EApiVgaGetBacklightEnable(id, enable);
}
EApiStatus_t LibraryCalls::VgaSetBacklightEnable(EApiId_t id, uint32_t enable) {
    return EApiVgaSetBacklightEnable(id, enable);
}
// The backlight page passes its own brightness_ member here, so the library writes the page state
// directly.
EApiStatus_t LibraryCalls::VgaGetBacklightBrightness(EApiId_t id, uint32_t* brightness) {
    return EApiVgaGetBacklightBrightness(id, brightness);
}
EApiStatus_t LibraryCalls::VgaSetBacklightBrightness(EApiId_t id, uint32_t brightness) {
    return EApiVgaSetBacklightBrightness(id, brightness);
}
EApiStatus_t LibraryCalls::StorageCap(EApiId_t id, uint32_t* size, uint32_t* blockLength) {
    return EApiStorageCap(id, size, blockLength);
}
// bufferLength, the capacity, and byteCount, the amount to read, reach the library as two separate
// values; nothing here relates them.
EApiStatus_t LibraryCalls::StorageAreaRead(EApiId_t id, uint32_t offset, void* buffer,
                                           uint32_t bufferLength, uint32_t byteCount) {
    return EApiStorageAreaRead(id, offset, buffer, bufferLength, byteCount);
}
EApiStatus_t LibraryCalls::StorageAreaWrite(EApiId_t id, uint32_t offset, void* buffer,
                                            uint32_t byteCount) {
    return EApiStorageAreaWrite(id, offset, buffer, byteCount);
}
EApiStatus_t LibraryCalls::I2CGetBusCap(EApiId_t id, uint32_t* maxBlockLength) {
    return EApiI2CGetBusCap(id, maxBlockLength);
}
// The address arrives already narrowed to 8 bits, while the transfer and probe calls take 32-bit
// addresses.
EApiStatus_t LibraryCalls::I2CWriteReadRaw(EApiId_t id, uint8_t address, void* writeBuffer,
                                           uint32_t writeCount, void* readBuffer,
                                           uint32_t readBufferLength, uint32_t readCount) {
    return EApiI2CWriteReadRaw(id, address, writeBuffer, writeCount, readBuffer, readBufferLength,
                               readCount);
}
EApiStatus_t LibraryCalls::I2CReadTransfer(EApiId_t id, uint32_t address, uint32_t command,
                                           void* buffer, uint32_t bufferLength,
                                           uint32_t byteCount) {
    return EApiI2CReadTransfer(id, address, command, buffer, bufferLength, byteCount);
}
EApiStatus_t LibraryCalls::I2CWriteTransfer(EApiId_t id, uint32_t address, uint32_t command,
                                            void* buffer, uint32_t byteCount) {
    return EApiI2CWriteTransfer(id, address, command, buffer, byteCount);
}
EApiStatus_t LibraryCalls::I2CProbeDevice(EApiId_t id, uint32_t address) {
    return EApiI2CProbeDevice(id, address);
}
// The watchdog calls take no identifier. The three pointers receive the limits in the same order
// in which WDogStart takes its timeouts.
EApiStatus_t LibraryCalls::WDogGetCap(uint32_t* maxDelay, uint32_t* maxEventTimeout,
                                      uint32_t* maxResetTimeout) {
    return EApiWDogGetCap(maxDelay, maxEventTimeout, maxResetTimeout);
}
EApiStatus_t LibraryCalls::WDogTrigger() {
    return EApiWDogTrigger();
}
EApiStatus_t LibraryCalls::WDogStart(uint32_t delay, uint32_t eventTimeout, uint32_t resetTimeout) {
    return EApiWDogStart(delay, eventTimeout, resetTimeout);
}
EApiStatus_t LibraryCalls::WDogStop() {
    return EApiWDogStop();
}
// bitmask picks the pins a call touches. The GPIO page passes 0xFF with the bank id, or
// EAPI_GPIO_GPIO_BITMASK with a single pin's id.
EApiStatus_t LibraryCalls::GPIOGetLevel(EApiId_t id, uint32_t bitmask, uint32_t* level) {
    return EApiGPIOGetLevel(id, bitmask, level);
}
EApiStatus_t LibraryCalls::GPIOSetLevel(EApiId_t id, uint32_t bitmask, uint32_t level) {
    return EApiGPIOSetLevel(id, bitmask, level);
}
EApiStatus_t LibraryCalls::GPIOGetDirection(EApiId_t id, uint32_t bitmask, uint32_t* direction) {
    return EApiGPIOGetDirection(id, bitmask, direction);
}
EApiStatus_t LibraryCalls::GPIOSetDirection(EApiId_t id, uint32_t bitmask, uint32_t direction) {
    return EApiGPIOSetDirection(id, bitmask, direction);
}
// inputs and outputs receive the two masks that the GPIO page prints in hex.
EApiStatus_t LibraryCalls::GPIOGetDirectionCaps(EApiId_t id, uint32_t* inputs, uint32_t* outputs) {
    return EApiGPIOGetDirectionCaps(id, inputs, outputs);
}
