/*
 * The cost of one EApiBoardGetValue call from C, for value_read.py to show beside the same
 * read from Python: the EAPI specification version (answered by the library itself) and the
 * CPU temperature (one EC register read through the driver), on the board of $EAPI_ROOT.
 *
 * usage: velmar-value-read [SECONDS]   prints "NAME NANOSECONDS" per value
 */
/* clock_gettime */
#define _POSIX_C_SOURCE 199309L

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "EApi.h"

static const struct {
    const char* name;
    EApiId_t id;
} kValues[] = {
    {"specVersion", EAPI_ID_GET_EAPI_SPEC_VERSION},
    {"cpuTemperature", EAPI_ID_HWMON_CPU_TEMP},
};

static double Now(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

/* Nanoseconds per call, over batches of calls until `seconds` have passed. */
static int Measure(EApiId_t id, double seconds, double* nanoseconds) {
    const double start = Now();
    long calls = 0;
    double elapsed = 0;
    do {
        for (int i = 0; i < 1000; ++i) {
            uint32_t value = 0;
            if (EApiBoardGetValue(id, &value) != EAPI_STATUS_SUCCESS) {
                return 0;
            }
        }
        calls += 1000;
        elapsed = Now() - start;
    } while (elapsed < seconds);
    *nanoseconds = elapsed * 1e9 / (double)calls;
    return 1;
}

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? atof(argv[1]) : 1.0;
    const EApiStatus_t opened = EApiLibInitialize();
    if (opened != EAPI_STATUS_SUCCESS) {
        fprintf(stderr, "velmar-value-read: EApiLibInitialize failed: 0x%08X\n", (unsigned)opened);
        return 1;
    }
    int result = 0;
    for (size_t i = 0; i < sizeof kValues / sizeof kValues[0]; ++i) {
        double nanoseconds = 0;
        if (!Measure(kValues[i].id, seconds, &nanoseconds)) {
            fprintf(stderr, "velmar-value-read: %s cannot be read\n", kValues[i].name);
            result = 1;
            break;
        }
        printf("%s %.0f\n", kValues[i].name, nanoseconds);
    }
    EApiLibUnInitialize();
    return result;
}
