/*
 * The cost of one EApiBoardGetValue call from C, for value_read.py to show beside the same
 * read from Python: the EAPI specification version (answered by the library itself) and the
 * CPU temperature (one EC register read through the driver), on the board of $EAPI_ROOT.
 *
 * usage: velmar-value-read [SECONDS]
 * prints "NAME WALL_NS CPU_NS" per value: nanoseconds per call of wall-clock and of processor
 * time, each the least of five runs that share SECONDS (default 1).
 */
/* clock_gettime */
#define _POSIX_C_SOURCE 199309L

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "EApi.h"

enum { kRuns = 5, kBatch = 1000 };

static const struct {
    const char* name;
    EApiId_t id;
} kValues[] = {
    {"specVersion", EAPI_ID_GET_EAPI_SPEC_VERSION},
    {"cpuTemperature", EAPI_ID_HWMON_CPU_TEMP},
};

static double Seconds(clockid_t clock) {
    struct timespec now;
    clock_gettime(clock, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

/* One run: batches of calls until `seconds` of wall-clock time have passed. */
static int Run(EApiId_t id, double seconds, double* wallNs, double* cpuNs) {
    const double wallStart = Seconds(CLOCK_MONOTONIC);
    const double cpuStart = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    long calls = 0;
    double wall = 0;
    do {
        for (int i = 0; i < kBatch; ++i) {
            uint32_t value = 0;
            if (EApiBoardGetValue(id, &value) != EAPI_STATUS_SUCCESS) {
                return 0;
            }
        }
        calls += kBatch;
        wall = Seconds(CLOCK_MONOTONIC) - wallStart;
    } while (wall < seconds);
    *wallNs = wall * 1e9 / (double)calls;
    *cpuNs = (Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart) * 1e9 / (double)calls;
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
    for (size_t i = 0; i < sizeof kValues / sizeof kValues[0] && result == 0; ++i) {
        double bestWall = 0;
        double bestCpu = 0;
        for (int run = 0; run < kRuns; ++run) {
            double wall = 0;
            double cpu = 0;
            if (!Run(kValues[i].id, seconds / kRuns, &wall, &cpu)) {
                fprintf(stderr, "velmar-value-read: %s cannot be read\n", kValues[i].name);
                result = 1;
                break;
            }
            bestWall = run == 0 || wall < bestWall ? wall : bestWall;
            bestCpu = run == 0 || cpu < bestCpu ? cpu : bestCpu;
        }
        if (result == 0) {
            printf("%s %.0f %.0f\n", kValues[i].name, bestWall, bestCpu);
        }
    }
    EApiLibUnInitialize();
    return result;
}
