// Mornel: walks once through each EApi family with fixed values and prints what comes back.
// Apart from initialisation and the I2C probe it prints whatever the library answers,
// so a failed call shows as 0, an empty text or the zeros of a cleared buffer.
#include "samples/mornel/mornel.h"

#include <cstdint>
#include <cstdio>

#include "include/EApi.h"

namespace {

// Closes every section, at the width of the section headings.
constexpr const char* kSeparator =
    "-------------------------------------------------------------------------------\n";

// Used both as the buffer's size and as the length passed in. The buffer starts zeroed, so a call
// that writes nothing prints an empty manufacturer.
constexpr uint32_t kManufacturerLength = 150;
constexpr uint32_t kBacklightId = EAPI_ID_BACKLIGHT_1;
constexpr uint32_t kStorageId = EAPI_ID_STORAGE_STD;
// The storage section writes kStorageBytes bytes at this offset and reads the same range back.
constexpr uint32_t kStorageOffset = 5;
constexpr uint32_t kStorageBytes = 3;
constexpr uint32_t kI2cBus = EAPI_ID_I2C_EXTERNAL;
constexpr uint32_t kI2cAddress = EAPI_I2C_ENC_7BIT_ADDR(0x68);  // 0xD0
constexpr uint32_t kI2cReadLength = 128;
constexpr uint32_t kI2cBytesPerLine = 8;
constexpr uint32_t kGpioPins = 8;
// The console waits this long after each backlight step and after the storage write and the
// storage read.
constexpr uint32_t kBacklightPauseMs = 1000;
constexpr uint32_t kStoragePauseMs = 100;

void InformationFunctions(std::FILE* out) {
    std::fprintf(
        out, "-----------------------------Information Functions-----------------------------\n");
    char manufacturer[kManufacturerLength] = {};
    uint32_t length = kManufacturerLength;
    EApiBoardGetStringA(EAPI_ID_BOARD_MANUFACTURER_STR, manufacturer, &length);
    std::fprintf(out, "BOARD MANUFACTURER = %s\n", manufacturer);

    uint32_t version = 0;
    EApiBoardGetValue(EAPI_ID_BOARD_LIB_VERSION_VAL, &version);
    // The library version is unpacked with the header's macros; a failed call leaves 0 and prints
    // V0.0.0.
    std::fprintf(out, "EApi Lib version: V%d.%d.%d\n", static_cast<int>(EAPI_VER_GET_VER(version)),
                 static_cast<int>(EAPI_VER_GET_REV(version)),
                 static_cast<int>(EAPI_VER_GET_BUILD(version)));

    uint32_t cpuFan = 0;
    EApiBoardGetValue(EAPI_ID_HWMON_FAN_CPU, &cpuFan);
    std::fprintf(out, "CPU fan = %d rpm\n", static_cast<int>(cpuFan));
    std::fprintf(out, "%s", kSeparator);
}

void BacklightFunctions(MornelConsole& console) {
    std::FILE* out = console.Out();
    std::fprintf(
        out, "------------------------------Backlight Functions------------------------------\n");
    // Holds the brightness from before the test, which is put back as the default. If the read
    // fails it stays 0, and the backlight is then set to 0.
    uint32_t savedBrightness = 0;
    EApiVgaGetBacklightBrightness(kBacklightId, &savedBrightness);

    std::fprintf(out, "(LVDS) Set Backlight to 50...\n");
    EApiVgaSetBacklightBrightness(kBacklightId, 50);
    console.Wait(kBacklightPauseMs);
    std::fprintf(out, "(LVDS) Set Backlight to 200...\n");
    EApiVgaSetBacklightBrightness(kBacklightId, 200);
    console.Wait(kBacklightPauseMs);
    std::fprintf(out, "(LVDS) Set Backlight to Default...\n");
    EApiVgaSetBacklightBrightness(kBacklightId, savedBrightness);
    console.Wait(kBacklightPauseMs);
    std::fprintf(out, "(LVDS) Disable Backlight...\n");
    // The section always ends with the backlight switched on, whatever its state was at the start.
    EApiVgaSetBacklightEnable(kBacklightId, EAPI_BACKLIGHT_SET_OFF);
    console.Wait(kBacklightPauseMs);
    std::fprintf(out, "(LVDS) Enable Backlight...\n");
    EApiVgaSetBacklightEnable(kBacklightId, EAPI_BACKLIGHT_SET_ON);
    std::fprintf(out, "%s", kSeparator);
}

void StorageFunctions(MornelConsole& console) {
    std::FILE* out = console.Out();
    std::fprintf(
        out, "-------------------------------Storage Functions-------------------------------\n");
    uint32_t size = 0;
    uint32_t blockLength = 0;
    EApiStorageCap(kStorageId, &size, &blockLength);
    std::fprintf(out, "Get storage capabilitie: GetStorageSize = %d, GetBlockLength = %d\n",
                 static_cast<int>(size), static_cast<int>(blockLength));

    uint8_t written[kStorageBytes] = {0xAA, 0xAB, 0xAC};
    EApiStorageAreaWrite(kStorageId, kStorageOffset, written, kStorageBytes);
    console.Wait(kStoragePauseMs);
    // %#.2X prints 0XAA for 0xAA but a plain 00 for a zero byte, since the # flag adds no prefix
    // to zero.
    std::fprintf(out, "Write start address offset = %d ,write byte: %#.2X, %#.2X, %#.2X\n",
                 static_cast<int>(kStorageOffset), written[0], written[1], written[2]);

    // Zeroed, so a failed read shows 00 00 00 rather than whatever the stack held.
    uint8_t read[kStorageBytes] = {0, 0, 0};
    // The buffer length and the count to read are both three here.
    EApiStorageAreaRead(kStorageId, kStorageOffset, read, sizeof read, kStorageBytes);
    console.Wait(kStoragePauseMs);
    std::fprintf(out, "Read start address offset = %d ,return byte: %#.2X, %#.2X, %#.2X\n",
                 static_cast<int>(kStorageOffset), read[0], read[1], read[2]);
    std::fprintf(out, "%s", kSeparator);
}

void I2cFunctions(std::FILE* out) {
    std::fprintf(
        out, "---------------------------------I2C Functions---------------------------------\n");
    std::fprintf(out, "Testing I2C function with address 0x68 on Baseboard I2C Interface.\n");
    // The only call besides initialisation whose status is checked; the 128-byte read happens only
    // after the probe succeeds.
    if (EApiI2CProbeDevice(kI2cBus, kI2cAddress) != EAPI_STATUS_SUCCESS) {
        std::fprintf(out, "Error.\n");
    } else {
        std::fprintf(out, "I2C address 0x68 is valid.\n");
        std::fprintf(out, "Read data:\n");
        uint8_t data[kI2cReadLength] = {};
        // Buffer length and byte count are both kI2cReadLength; a failed read leaves the zeroed
        // buffer to print.
        EApiI2CReadTransfer(kI2cBus, kI2cAddress, EAPI_I2C_NO_CMD, data, sizeof data,
                            kI2cReadLength);
        for (uint32_t i = 0; i < kI2cReadLength; ++i) {
            std::fprintf(out, "%02x ", data[i]);
            // A newline follows every eighth byte (i = 7, 15, ..., 127), so 128 bytes make 16 full
            // lines.
            if ((i + 1) % kI2cBytesPerLine == 0) {
                std::fprintf(out, "\n");
            }
        }
    }
    std::fprintf(out, "%s", kSeparator);
}

void WatchdogFunctions(std::FILE* out) {
    std::fprintf(
        out, "-------------------------------WATCHDOG Functions------------------------------\n");
    uint32_t maxDelay = 0;
    uint32_t maxEventTimeout = 0;
    uint32_t maxResetTimeout = 0;
    // Only the capabilities are read; no watchdog is started.
    EApiWDogGetCap(&maxDelay, &maxEventTimeout, &maxResetTimeout);
    std::fprintf(
        out, "Get WDog capabilitie: MaxDelay = %d, MaxEventTimeout = %d, MaxResetTimeout = %d\n\n",
        static_cast<int>(maxDelay), static_cast<int>(maxEventTimeout),
        static_cast<int>(maxResetTimeout));
    std::fprintf(out, "%s", kSeparator);
}

void GpioFunctions(std::FILE* out) {
    std::fprintf(
        out, "--------------------------------GPIO Functions---------------------------------\n");
    uint32_t inputs = 0;
    uint32_t outputs = 0;
    EApiGPIOGetDirectionCaps(EAPI_ID_GPIO_BANK00, &inputs, &outputs);
    std::fprintf(
        out, "Get GPIO capabilitie: Support Input Mask = %#.8X    Support Output Mask = %#.8X\n",
        inputs, outputs);

    // Each call addresses a single pin by its ID, with EAPI_GPIO_GPIO_BITMASK as the mask.
    EApiGPIOSetDirection(EAPI_ID_GPIO_GPIO02, EAPI_GPIO_GPIO_BITMASK, EAPI_GPIO_OUTPUT);
    std::fprintf(out, "Set GPIO pin 2 to output.\n");
    EApiGPIOSetDirection(EAPI_ID_GPIO_GPIO06, EAPI_GPIO_GPIO_BITMASK, EAPI_GPIO_INPUT);
    std::fprintf(out, "Set GPIO pin 6 to input.\n");
    EApiGPIOSetLevel(EAPI_ID_GPIO_GPIO02, EAPI_GPIO_GPIO_BITMASK, EAPI_GPIO_LOW);
    std::fprintf(out, "Set GPIO pin 2 to low.\n");
    EApiGPIOSetLevel(EAPI_ID_GPIO_GPIO05, EAPI_GPIO_GPIO_BITMASK, EAPI_GPIO_HIGH);
    std::fprintf(out, "Set GPIO pin 5 to high.\n");
    std::fprintf(out, "\n");

    // What the library reads back, not what was asked for above.
    for (uint32_t pin = 0; pin < kGpioPins; ++pin) {
        uint32_t direction = 0;
        EApiGPIOGetDirection(EAPI_GPIO_GPIO_ID(pin), EAPI_GPIO_GPIO_BITMASK, &direction);
        // Any value other than EAPI_GPIO_INPUT, including what a failed call leaves, prints OUT.
        std::fprintf(out, direction == EAPI_GPIO_INPUT ? "Pin %d = IN\n" : "Pin %d = OUT\n",
                     static_cast<int>(pin));
    }
    std::fprintf(out, "\n");
    for (uint32_t pin = 0; pin < kGpioPins; ++pin) {
        uint32_t level = 0;
        EApiGPIOGetLevel(EAPI_GPIO_GPIO_ID(pin), EAPI_GPIO_GPIO_BITMASK, &level);
        // Likewise, any value other than EAPI_GPIO_HIGH prints LOW.
        std::fprintf(out, level == EAPI_GPIO_HIGH ? "Pin %d = HIGH\n" : "Pin %d = LOW\n",
                     static_cast<int>(pin));
    }
    std::fprintf(out, "\n");
}

}  // namespace

// Runs the sections in a fixed order between EApiLibInitialize and EApiLibUnInitialize. Only the
// backlight and storage sections need the console itself, for its waits.
int MornelRun(MornelConsole& console) {
    std::FILE* out = console.Out();
    // A failed initialisation still gets EApiLibUnInitialize and the pause, and the return is 0
    // either way.
    if (EApiLibInitialize() != EAPI_STATUS_SUCCESS) {
        EApiLibUnInitialize();
        std::fprintf(out, "EApi Initial Failed!\n");
        console.Pause();
        return 0;
    }
    InformationFunctions(out);
    BacklightFunctions(console);
    StorageFunctions(console);
    I2cFunctions(out);
    WatchdogFunctions(out);
    GpioFunctions(out);
    // The GPIO section prints no separator of its own, so this one closes it.
    std::fprintf(out, "%s", kSeparator);
    EApiLibUnInitialize();
    // The pause comes only after the library has been released.
    console.Pause();
    return 0;
}
