// Mornel: walks once through each EApi family with fixed values and prints what comes back.
// Apart from initialisation and the I2C probe it prints whatever the library answers,
// so a failed call shows as 0, an empty text or the zeros of a cleared buffer.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

#include "include/EApi.h"

#if defined(_WIN32)
#include <cstdlib>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace {

constexpr const char* kSeparator =
    "-------------------------------------------------------------------------------\n";

constexpr uint32_t kManufacturerLength = 150;
constexpr uint32_t kBacklightId = EAPI_ID_BACKLIGHT_1;
constexpr uint32_t kStorageId = EAPI_ID_STORAGE_STD;
constexpr uint32_t kStorageOffset = 5;
constexpr uint32_t kStorageBytes = 3;
constexpr uint32_t kI2cBus = EAPI_ID_I2C_EXTERNAL;
constexpr uint32_t kI2cAddress = EAPI_I2C_ENC_7BIT_ADDR(0x68);  // 0xD0
constexpr uint32_t kI2cReadLength = 128;
constexpr uint32_t kI2cBytesPerLine = 8;
constexpr uint32_t kGpioPins = 8;
constexpr uint32_t kBacklightPauseMs = 1000;
constexpr uint32_t kStoragePauseMs = 100;

void Wait(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Waits for one key like the console's "pause". Without a terminal there is no one to press
// a key, so the program goes on at once.
void Pause() {
    std::fflush(stdout);
#if defined(_WIN32)
    std::system("pause");
#else
    std::fputs("Press any key to continue . . . ", stdout);
    std::fflush(stdout);
    if (isatty(STDIN_FILENO)) {
        termios saved{};
        if (tcgetattr(STDIN_FILENO, &saved) == 0) {
            termios raw = saved;
            raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
            raw.c_cc[VMIN] = 1;
            raw.c_cc[VTIME] = 0;
            tcsetattr(STDIN_FILENO, TCSANOW, &raw);
            char key = 0;
            [[maybe_unused]] ssize_t got = read(STDIN_FILENO, &key, 1);
            tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        }
    }
    std::fputs("\n", stdout);
    std::fflush(stdout);
#endif
}

void InformationFunctions() {
    std::printf(
        "-----------------------------Information Functions-----------------------------\n");
    char manufacturer[kManufacturerLength] = {};
    uint32_t length = kManufacturerLength;
    EApiBoardGetStringA(EAPI_ID_BOARD_MANUFACTURER_STR, manufacturer, &length);
    std::printf("BOARD MANUFACTURER = %s\n", manufacturer);

    uint32_t version = 0;
    EApiBoardGetValue(EAPI_ID_BOARD_LIB_VERSION_VAL, &version);
    std::printf("EApi Lib version: V%d.%d.%d\n", static_cast<int>(EAPI_VER_GET_VER(version)),
                static_cast<int>(EAPI_VER_GET_REV(version)),
                static_cast<int>(EAPI_VER_GET_BUILD(version)));

    uint32_t cpuFan = 0;
    EApiBoardGetValue(EAPI_ID_HWMON_FAN_CPU, &cpuFan);
    std::printf("CPU fan = %d rpm\n", static_cast<int>(cpuFan));
    std::printf("%s", kSeparator);
}

void BacklightFunctions() {
    std::printf(
        "------------------------------Backlight Functions------------------------------\n");
    uint32_t savedBrightness = 0;
    EApiVgaGetBacklightBrightness(kBacklightId, &savedBrightness);

    std::printf("(LVDS) Set Backlight to 50...\n");
    EApiVgaSetBacklightBrightness(kBacklightId, 50);
    Wait(kBacklightPauseMs);
    std::printf("(LVDS) Set Backlight to 200...\n");
    EApiVgaSetBacklightBrightness(kBacklightId, 200);
    Wait(kBacklightPauseMs);
    std::printf("(LVDS) Set Backlight to Default...\n");
    EApiVgaSetBacklightBrightness(kBacklightId, savedBrightness);
    Wait(kBacklightPauseMs);
    std::printf("(LVDS) Disable Backlight...\n");
    EApiVgaSetBacklightEnable(kBacklightId, EAPI_BACKLIGHT_SET_OFF);
    Wait(kBacklightPauseMs);
    std::printf("(LVDS) Enable Backlight...\n");
    EApiVgaSetBacklightEnable(kBacklightId, EAPI_BACKLIGHT_SET_ON);
    std::printf("%s", kSeparator);
}

void StorageFunctions() {
    std::printf(
        "-------------------------------Storage Functions-------------------------------\n");
    uint32_t size = 0;
    uint32_t blockLength = 0;
    EApiStorageCap(kStorageId, &size, &blockLength);
    std::printf("Get storage capabilitie: GetStorageSize = %d, GetBlockLength = %d\n",
                static_cast<int>(size), static_cast<int>(blockLength));

    uint8_t written[kStorageBytes] = {0xAA, 0xAB, 0xAC};
    EApiStorageAreaWrite(kStorageId, kStorageOffset, written, kStorageBytes);
    Wait(kStoragePauseMs);
    std::printf("Write start address offset = %d ,write byte: %#.2X, %#.2X, %#.2X\n",
                static_cast<int>(kStorageOffset), written[0], written[1], written[2]);

    uint8_t read[kStorageBytes] = {0, 0, 0};
    EApiStorageAreaRead(kStorageId, kStorageOffset, read, sizeof read, kStorageBytes);
    Wait(kStoragePauseMs);
    std::printf("Read start address offset = %d ,return byte: %#.2X, %#.2X, %#.2X\n",
                static_cast<int>(kStorageOffset), read[0], read[1], read[2]);
    std::printf("%s", kSeparator);
}

void I2cFunctions() {
    std::printf(
        "---------------------------------I2C Functions---------------------------------\n");
    std::printf("Testing I2C function with address 0x68 on Baseboard I2C Interface.\n");
    if (EApiI2CProbeDevice(kI2cBus, kI2cAddress) != EAPI_STATUS_SUCCESS) {
        std::printf("Error.\n");
    } else {
        std::printf("I2C address 0x68 is valid.\n");
        std::printf("Read data:\n");
        uint8_t data[kI2cReadLength] = {};
        EApiI2CReadTransfer(kI2cBus, kI2cAddress, EAPI_I2C_NO_CMD, data, sizeof data,
                            kI2cReadLength);
        for (uint32_t i = 0; i < kI2cReadLength; ++i) {
            std::printf("%02x ", data[i]);
            if ((i + 1) % kI2cBytesPerLine == 0) {
                std::printf("\n");
            }
        }
    }
    std::printf("%s", kSeparator);
}

void WatchdogFunctions() {
    std::printf(
        "-------------------------------WATCHDOG Functions------------------------------\n");
    uint32_t maxDelay = 0;
    uint32_t maxEventTimeout = 0;
    uint32_t maxResetTimeout = 0;
    EApiWDogGetCap(&maxDelay, &maxEventTimeout, &maxResetTimeout);
    std::printf(
        "Get WDog capabilitie: MaxDelay = %d, MaxEventTimeout = %d, MaxResetTimeout = %d\n\n",
        static_cast<int>(maxDelay), static_cast<int>(maxEventTimeout),
        static_cast<int>(maxResetTimeout));
    std::printf("%s", kSeparator);
}

void GpioFunctions() {
    std::printf(
        "--------------------------------GPIO Functions---------------------------------\n");
    uint32_t inputs = 0;
    uint32_t outputs = 0;
    EApiGPIOGetDirectionCaps(EAPI_ID_GPIO_BANK00, &inputs, &outputs);
    std::printf("Get GPIO capabilitie: Support Input Mask = %#.8X    Support Output Mask = %#.8X\n",
                inputs, outputs);

    EApiGPIOSetDirection(EAPI_ID_GPIO_GPIO02, EAPI_GPIO_GPIO_BITMASK, EAPI_GPIO_OUTPUT);
    std::printf("Set GPIO pin 2 to output.\n");
    EApiGPIOSetDirection(EAPI_ID_GPIO_GPIO06, EAPI_GPIO_GPIO_BITMASK, EAPI_GPIO_INPUT);
    std::printf("Set GPIO pin 6 to input.\n");
    EApiGPIOSetLevel(EAPI_ID_GPIO_GPIO02, EAPI_GPIO_GPIO_BITMASK, EAPI_GPIO_LOW);
    std::printf("Set GPIO pin 2 to low.\n");
    EApiGPIOSetLevel(EAPI_ID_GPIO_GPIO05, EAPI_GPIO_GPIO_BITMASK, EAPI_GPIO_HIGH);
    std::printf("Set GPIO pin 5 to high.\n");
    std::printf("\n");

    // What the library reads back, not what was asked for above.
    for (uint32_t pin = 0; pin < kGpioPins; ++pin) {
        uint32_t direction = 0;
        EApiGPIOGetDirection(EAPI_GPIO_GPIO_ID(pin), EAPI_GPIO_GPIO_BITMASK, &direction);
        std::printf(direction == EAPI_GPIO_INPUT ? "Pin %d = IN\n" : "Pin %d = OUT\n",
                    static_cast<int>(pin));
    }
    std::printf("\n");
    for (uint32_t pin = 0; pin < kGpioPins; ++pin) {
        uint32_t level = 0;
        EApiGPIOGetLevel(EAPI_GPIO_GPIO_ID(pin), EAPI_GPIO_GPIO_BITMASK, &level);
        std::printf(level == EAPI_GPIO_HIGH ? "Pin %d = HIGH\n" : "Pin %d = LOW\n",
                    static_cast<int>(pin));
    }
    std::printf("\n");
}

}  // namespace

int main() {
    if (EApiLibInitialize() != EAPI_STATUS_SUCCESS) {
        EApiLibUnInitialize();
        std::printf("EApi Initial Failed!\n");
        Pause();
        return 0;
    }
    InformationFunctions();
    BacklightFunctions();
    StorageFunctions();
    I2cFunctions();
    WatchdogFunctions();
    GpioFunctions();
    std::printf("%s", kSeparator);
    EApiLibUnInitialize();
    Pause();
    return 0;
}
