/* Times one public EApi call in a loop, through nothing but EApi.h and the shared library, so
 * that the same source builds against any revision of the library (bench/side-by-side).
 *
 *   call_loop CALL COUNT     CALL: temperature, fan, gpio, storage-read-4, watchdog-trigger
 *
 * Prints the lowest of five rounds in ns per call. EAPI_ROOT names the board's root. */
#define _POSIX_C_SOURCE 200809L

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "EApi.h"

static uint64_t NowNs(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint64_t)now.tv_sec * 1000000000u + (uint64_t)now.tv_nsec;
}

static uint32_t Temperature(void) {
    uint32_t value = 0;
    return EApiBoardGetValue(EAPI_ID_HWMON_CPU_TEMP, &value);
}

static uint32_t Fan(void) {
    uint32_t value = 0;
    return EApiBoardGetValue(EAPI_ID_HWMON_FAN_CPU, &value);
}

static uint32_t Gpio(void) {
    uint32_t level = 0;
    return EApiGPIOGetLevel(EAPI_ID_GPIO_BANK00, 0xFF, &level);
}

static uint32_t StorageRead4(void) {
    uint8_t bytes[4];
    return EApiStorageAreaRead(EAPI_ID_STORAGE_STD, 0, bytes, sizeof bytes, sizeof bytes);
}

static uint32_t WatchdogTrigger(void) {
    return EApiWDogTrigger();
}

static const struct {
    const char* name;
    uint32_t (*run)(void);
} kCalls[] = {
    {"temperature", Temperature},
    {"fan", Fan},
    {"gpio", Gpio},
    {"storage-read-4", StorageRead4},
    {"watchdog-trigger", WatchdogTrigger},
};

int main(int argc, char** argv) {
    uint32_t (*run)(void) = NULL;
    for (size_t i = 0; argc == 3 && i < sizeof kCalls / sizeof kCalls[0]; ++i) {
        if (strcmp(argv[1], kCalls[i].name) == 0) {
            run = kCalls[i].run;
        }
    }
    const long count = argc == 3 ? strtol(argv[2], NULL, 10) : 0;
    if (run == NULL || count <= 0) {
        fprintf(stderr, "usage: call_loop CALL COUNT\n");
        return 2;
    }
    uint32_t status = EApiLibInitialize();
    if (status != EAPI_STATUS_SUCCESS) {
        fprintf(stderr, "EApiLibInitialize: 0x%08X\n", (unsigned)status);
        return 1;
    }
    EApiWDogStart(0, 0, 60000); /* triggers need a running watchdog */
    double best = 0;
    for (int round = 0; round < 5; ++round) {
        const uint64_t start = NowNs();
        for (long i = 0; i < count; ++i) {
            status = run();
            if (status != EAPI_STATUS_SUCCESS) {
                fprintf(stderr, "%s: 0x%08X\n", argv[1], (unsigned)status);
                return 1;
            }
        }
        const double ns = (double)(NowNs() - start) / (double)count;
        if (round == 0 || ns < best) {
            best = ns;
        }
    }
    printf("%.0f\n", best);
    EApiWDogStop();
    EApiLibUnInitialize();
    return 0;
}
