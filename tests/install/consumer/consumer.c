/*
 * A user's program built against the installed library: the header and the library only.
 * It prints the board's manufacturer and the first four bytes of the storage area in hex,
 * then leaves its own four bytes there (the first argument) for the next program.
 */
#include <EApi.h>
#include <stdio.h>
#include <string.h>

static int Check(const char* what, EApiStatus_t status) {
    if (status != EAPI_STATUS_SUCCESS) {
        fprintf(stderr, "%s failed: 0x%08lX\n", what, (unsigned long)status);
        return 0;
    }
    return 1;
}

int main(int argc, char** argv) {
    char manufacturer[64] = "";
    uint32_t length = sizeof manufacturer;
    unsigned char stored[4] = {0};
    char mark[4] = "";
    if (argc != 2 || strlen(argv[1]) != sizeof mark) {
        fprintf(stderr, "usage: consumer MARK (four characters)\n");
        return 2;
    }
    memcpy(mark, argv[1], sizeof mark);
    if (!Check("EApiLibInitialize", EApiLibInitialize())) {
        return 1;
    }
    const int ok =
        Check("EApiBoardGetStringA",
              EApiBoardGetStringA(EAPI_ID_BOARD_MANUFACTURER_STR, manufacturer, &length)) &&
        Check("EApiStorageAreaRead", EApiStorageAreaRead(EAPI_ID_STORAGE_STD, 0, stored, 4, 4)) &&
        Check("EApiStorageAreaWrite", EApiStorageAreaWrite(EAPI_ID_STORAGE_STD, 0, mark, 4));
    if (!Check("EApiLibUnInitialize", EApiLibUnInitialize()) || !ok) {
        return 1;
    }
    printf("manufacturer: %s\nstorage held: %02X%02X%02X%02X\n", manufacturer, stored[0], stored[1],
           stored[2], stored[3]);
    return 0;
}
