// The EApi functions as the pages call them: one seam, so that tests can put a recording
// fake where the program has the library.
#pragma once

#include <cstdint>

#include "include/EApi.h"

// Every method returns the library's EApiStatus_t and hands its results back through pointer
// arguments. The pages receive an EApiCalls& in their constructors and make every library call
// through it. A fake that implements each pure virtual can therefore replace the library without
// any change to the pages.
class EApiCalls {
  public:
    // Virtual, so deleting an implementation through an EApiCalls pointer runs that
    // implementation's own destructor.
    virtual ~EApiCalls() = default;

    // Start and end of library use; neither call takes an argument.
    virtual EApiStatus_t LibInitialize() = 0;
    virtual EApiStatus_t LibUnInitialize() = 0;

    // length is in/out: the caller puts the capacity of buffer in it, and the call may change it.
    virtual EApiStatus_t BoardGetStringA(EApiId_t id, char* buffer, uint32_t* length) = 0;
    // value is only an out-parameter; the board page presets it before each call.
    virtual EApiStatus_t BoardGetValue(EApiId_t id, uint32_t* value) = 0;

    // The getter and setter use the same EAPI_BACKLIGHT_SET_ON and EAPI_BACKLIGHT_SET_OFF values
    // that the backlight page compares against.
    virtual EApiStatus_t VgaGetBacklightEnable(EApiId_t id, uint32_t* enable) = 0;
    virtual EApiStatus_t VgaSetBacklightEnable(EApiId_t id, uint32_t enable) = 0;
    // The brightness pair works on a single uint32_t, which the page reads into and writes from
    // the same member.
    virtual EApiStatus_t VgaGetBacklightBrightness(EApiId_t id, uint32_t* brightness) = 0;
    virtual EApiStatus_t VgaSetBacklightBrightness(EApiId_t id, uint32_t brightness) = 0;

    // size and blockLength are both outputs.
    virtual EApiStatus_t StorageCap(EApiId_t id, uint32_t* size, uint32_t* blockLength) = 0;
    // offset locates the area; bufferLength gives the capacity of buffer and byteCount the number
    // of bytes wanted.
    virtual EApiStatus_t StorageAreaRead(EApiId_t id, uint32_t offset, void* buffer,
                                         uint32_t bufferLength, uint32_t byteCount) = 0;
    // The write form has no buffer length: byteCount alone says how much of buffer is used.
    virtual EApiStatus_t StorageAreaWrite(EApiId_t id, uint32_t offset, void* buffer,
                                          uint32_t byteCount) = 0;

    // maxBlockLength receives the bus limit.
    virtual EApiStatus_t I2CGetBusCap(EApiId_t id, uint32_t* maxBlockLength) = 0;
    // The raw form takes an 8-bit address and separate write and read buffers, each with its own
    // count. The transfer forms below take a 32-bit address plus a command.
    virtual EApiStatus_t I2CWriteReadRaw(EApiId_t id, uint8_t address, void* writeBuffer,
                                         uint32_t writeCount, void* readBuffer,
                                         uint32_t readBufferLength, uint32_t readCount) = 0;
    virtual EApiStatus_t I2CReadTransfer(EApiId_t id, uint32_t address, uint32_t command,
                                         void* buffer, uint32_t bufferLength,
                                         uint32_t byteCount) = 0;
    virtual EApiStatus_t I2CWriteTransfer(EApiId_t id, uint32_t address, uint32_t command,
                                          void* buffer, uint32_t byteCount) = 0;
    // Takes only the address and reports its result only through the returned status.
    virtual EApiStatus_t I2CProbeDevice(EApiId_t id, uint32_t address) = 0;

    // Three out-parameters for the limits, in the same order as WDogStart's three timeouts.
    virtual EApiStatus_t WDogGetCap(uint32_t* maxDelay, uint32_t* maxEventTimeout,
                                    uint32_t* maxResetTimeout) = 0;
    virtual EApiStatus_t WDogTrigger() = 0;
    virtual EApiStatus_t WDogStart(uint32_t delay, uint32_t eventTimeout,
                                   uint32_t resetTimeout) = 0;
    virtual EApiStatus_t WDogStop() = 0;

    // For the GPIO calls, id names a bank or one pin and bitmask selects the pins affected. The
    // GPIO page pairs a bank id with 0xFF and a single-pin id with EAPI_GPIO_GPIO_BITMASK.
    virtual EApiStatus_t GPIOGetLevel(EApiId_t id, uint32_t bitmask, uint32_t* level) = 0;
    virtual EApiStatus_t GPIOSetLevel(EApiId_t id, uint32_t bitmask, uint32_t level) = 0;
    virtual EApiStatus_t GPIOGetDirection(EApiId_t id, uint32_t bitmask, uint32_t* direction) = 0;
    virtual EApiStatus_t GPIOSetDirection(EApiId_t id, uint32_t bitmask, uint32_t direction) = 0;
    // inputs and outputs receive the two masks that the GPIO page shows as supported input and
    // output masks.
    virtual EApiStatus_t GPIOGetDirectionCaps(EApiId_t id, uint32_t* inputs, uint32_t* outputs) = 0;
};

// The library itself: each call goes straight to the exported function of the same name.
class LibraryCalls : public EApiCalls {
  public:
    // Overrides every EApiCalls method in the interface's order; each body forwards to the library
    // in a single line.
    EApiStatus_t LibInitialize() override;
    EApiStatus_t LibUnInitialize() override;
    EApiStatus_t BoardGetStringA(EApiId_t id, char* buffer, uint32_t* length) override;
    EApiStatus_t BoardGetValue(EApiId_t id, uint32_t* value) override;
    EApiStatus_t VgaGetBacklightEnable(EApiId_t id, uint32_t* enable) override;
    EApiStatus_t VgaSetBacklightEnable(EApiId_t id, uint32_t enable) override;
    EApiStatus_t VgaGetBacklightBrightness(EApiId_t id, uint32_t* brightness) override;
    EApiStatus_t VgaSetBacklightBrightness(EApiId_t id, uint32_t brightness) override;
    EApiStatus_t StorageCap(EApiId_t id, uint32_t* size, uint32_t* blockLength) override;
    EApiStatus_t StorageAreaRead(EApiId_t id, uint32_t offset, void* buffer, uint32_t bufferLength,
                                 uint32_t byteCount) override;
    EApiStatus_t StorageAreaWrite(EApiId_t id, uint32_t offset, void* buffer,
                                  uint32_t byteCount) override;
    EApiStatus_t I2CGetBusCap(EApiId_t id, uint32_t* maxBlockLength) override;
    EApiStatus_t I2CWriteReadRaw(EApiId_t id, uint8_t address, void* writeBuffer,
                                 uint32_t writeCount, void* readBuffer, uint32_t readBufferLength,
                                 uint32_t readCount) override;
    EApiStatus_t I2CReadTransfer(EApiId_t id, uint32_t address, uint32_t command, void* buffer,
                                 uint32_t bufferLength, uint32_t byteCount) override;
    EApiStatus_t I2CWriteTransfer(EApiId_t id, uint32_t address, uint32_t command, void* buffer,
                                  uint32_t byteCount) override;
    EApiStatus_t I2CProbeDevice(EApiId_t id, uint32_t address) override;
    EApiStatus_t WDogGetCap(uint32_t* maxDelay, uint32_t* maxEventTimeout,
                            uint32_t* maxResetTimeout) override;
    EApiStatus_t WDogTrigger() override;
    EApiStatus_t WDogStart(uint32_t delay, uint32_t eventTimeout, uint32_t resetTimeout) override;
    EApiStatus_t WDogStop() override;
    EApiStatus_t GPIOGetLevel(EApiId_t id, uint32_t bitmask, uint32_t* level) override;
    EApiStatus_t GPIOSetLevel(EApiId_t id, uint32_t bitmask, uint32_t level) override;
    EApiStatus_t GPIOGetDirection(EApiId_t id, uint32_t bitmask, uint32_t* direction) override;
    EApiStatus_t GPIOSetDirection(EApiId_t id, uint32_t bitmask, uint32_t direction) override;
    EApiStatus_t GPIOGetDirectionCaps(EApiId_t id, uint32_t* inputs, uint32_t* outputs) override;
};
