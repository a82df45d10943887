/*
 * A C11 client that knows the library only through its public header. On a machine without
 * a board the library must refuse calls before initialisation and fail to initialise.
 */
#include <stdio.h>

#include "EApi.h"

static int failures = 0;

static void Expect(const char* what, EApiStatus_t got, EApiStatus_t want) {
    if (got != want) {
        fprintf(stderr, "%s: got 0x%08lX, want 0x%08lX\n", what, (unsigned long)got,
                (unsigned long)want);
        ++failures;
    }
}

int main(void) {
    uint32_t value = 0x12345678u;
    Expect("EApiBoardGetValue before EApiLibInitialize",
           EApiBoardGetValue(EAPI_ID_BOARD_BOOT_COUNTER_VAL, &value), EAPI_STATUS_NOT_INITIALIZED);
    if (value != 0x12345678u) {
        fprintf(stderr, "EApiBoardGetValue wrote 0x%08lX while not initialised\n",
                (unsigned long)value);
        ++failures;
    }
    Expect("EApiLibInitialize without a board", EApiLibInitialize(), EAPI_STATUS_ERROR);
    Expect("EApiBoardGetValue after the failed initialisation",
           EApiBoardGetValue(EAPI_ID_GET_EAPI_SPEC_VERSION, &value), EAPI_STATUS_NOT_INITIALIZED);
    Expect("EApiLibUnInitialize after the failed initialisation", EApiLibUnInitialize(),
           EAPI_STATUS_NOT_INITIALIZED);
    if (failures == 0) {
        printf("c_client: library answers as expected without a board\n");
    }
    return failures == 0 ? 0 : 1;
}
