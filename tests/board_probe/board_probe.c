/*
 * board_probe: what a program gets from the library on the installed board, one line a call,
 * so that the runs of one source under Linux and under Windows compare line for line.
 *
 *   board_probe          the watchdog started (10 s), triggered and stopped; the hardware-
 *                        monitor values; each output of GPIO bank 0 raised and lowered, with
 *                        the bank read back each time (looped-back inputs follow)
 *   board_probe leave MS the watchdog started with a reset timeout of MS ms and left running
 *
 * Exits with 0 when the library initialised, whatever the calls answered.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "EApi.h"

struct Value {
    const char* name;
    EApiId_t id;
};

static const struct Value kMonitorValues[] = {
    {"CPU temperature", EAPI_ID_HWMON_CPU_TEMP},
    {"chipset temperature", EAPI_ID_HWMON_CHIPSET_TEMP},
    {"system temperature", EAPI_ID_HWMON_SYSTEM_TEMP},
    {"core voltage", EAPI_ID_HWMON_VOLTAGE_VCORE},
    {"2.5 V", EAPI_ID_HWMON_VOLTAGE_2V5},
    {"3.3 V", EAPI_ID_HWMON_VOLTAGE_3V3},
    {"battery voltage", EAPI_ID_HWMON_VOLTAGE_VBAT},
    {"5 V", EAPI_ID_HWMON_VOLTAGE_5V},
    {"5 V standby", EAPI_ID_HWMON_VOLTAGE_5VSB},
    {"12 V", EAPI_ID_HWMON_VOLTAGE_12V},
    {"CPU fan", EAPI_ID_HWMON_FAN_CPU},
    {"system fan", EAPI_ID_HWMON_FAN_SYSTEM},
};

static void Status(const char* call, EApiStatus_t status) {
    printf("%s: 0x%08lX\n", call, (unsigned long)status);
}

static void Watchdog(void) {
    uint32_t delay = 0, event = 0, reset = 0;
    const EApiStatus_t caps = EApiWDogGetCap(&delay, &event, &reset);
    printf("EApiWDogGetCap: 0x%08lX, delay %lu, event %lu, reset %lu\n", (unsigned long)caps,
           (unsigned long)delay, (unsigned long)event, (unsigned long)reset);
    Status("EApiWDogStart(0, 0, 10000)", EApiWDogStart(0, 0, 10000));
    Status("EApiWDogTrigger", EApiWDogTrigger());
    Status("EApiWDogStop", EApiWDogStop());
    Status("EApiWDogTrigger after the stop", EApiWDogTrigger());
}

static void MonitorValues(void) {
    size_t i;
    for (i = 0; i < sizeof kMonitorValues / sizeof kMonitorValues[0]; ++i) {
        uint32_t value = 0;
        const EApiStatus_t status = EApiBoardGetValue(kMonitorValues[i].id, &value);
        printf("%s: 0x%08lX, %lu\n", kMonitorValues[i].name, (unsigned long)status,
               (unsigned long)value);
    }
}

static void ReadBank(uint32_t lines, const char* after) {
    uint32_t level = 0;
    const EApiStatus_t status = EApiGPIOGetLevel(EAPI_ID_GPIO_BANK00, lines, &level);
    printf("bank after %s: 0x%08lX, 0x%08lX\n", after, (unsigned long)status, (unsigned long)level);
}

/* Every output of the bank raised, then lowered: a looped-back input follows it. */
static void Gpio(void) {
    uint32_t inputs = 0, outputs = 0, bit;
    const EApiStatus_t caps = EApiGPIOGetDirectionCaps(EAPI_ID_GPIO_BANK00, &inputs, &outputs);
    printf("EApiGPIOGetDirectionCaps: 0x%08lX, inputs 0x%08lX, outputs 0x%08lX\n",
           (unsigned long)caps, (unsigned long)inputs, (unsigned long)outputs);
    if (caps != EAPI_STATUS_SUCCESS) {
        return;
    }
    for (bit = 0; bit < 32; ++bit) {
        const uint32_t mask = 1u << bit;
        char what[48];
        if ((outputs & mask) == 0) {
            continue;
        }
        Status("EApiGPIOSetLevel low", EApiGPIOSetLevel(EAPI_ID_GPIO_BANK00, mask, 0));
        snprintf(what, sizeof what, "output %lu low", (unsigned long)bit);
        ReadBank(inputs | outputs, what);
        Status("EApiGPIOSetLevel high", EApiGPIOSetLevel(EAPI_ID_GPIO_BANK00, mask, mask));
        snprintf(what, sizeof what, "output %lu high", (unsigned long)bit);
        ReadBank(inputs | outputs, what);
        Status("EApiGPIOSetLevel low", EApiGPIOSetLevel(EAPI_ID_GPIO_BANK00, mask, 0));
    }
}

int main(int argc, char** argv) {
    const int leave = argc == 3 && strcmp(argv[1], "leave") == 0;
    const EApiStatus_t initialised = EApiLibInitialize();
    Status("EApiLibInitialize", initialised);
    if (initialised != EAPI_STATUS_SUCCESS) {
        return 1;
    }
    if (leave) {
        const unsigned long timeout = strtoul(argv[2], NULL, 10);
        printf("EApiWDogStart(0, 0, %lu): 0x%08lX, left running\n", timeout,
               (unsigned long)EApiWDogStart(0, 0, (uint32_t)timeout));
    } else {
        Watchdog();
        MonitorValues();
        Gpio();
    }
    Status("EApiLibUnInitialize", EApiLibUnInitialize());
    return 0;
}
