/*
 * An application of the library for the end-to-end tests, doing what a test program cannot do
 * in its own process:
 *   lib_user LIBRARY write-and-exit BYTE...  writes the bytes to the start of the standard
 *                                            storage area and ends without un-initialising
 *   lib_user LIBRARY reload                  initialises, un-initialises and unloads the
 *                                            library, then loads and initialises it again
 * The library is loaded with dlopen, as a plug-in host would. Exit status 0 on success.
 */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "EApi.h"

typedef EApiStatus_t (*VoidFn)(void);
typedef EApiStatus_t (*WriteFn)(EApiId_t, uint32_t, void*, uint32_t);

static void* Load(const char* path) {
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "lib_user: %s\n", dlerror());
    }
    return library;
}

static EApiStatus_t Call(void* library, const char* name) {
    VoidFn fn = (VoidFn)dlsym(library, name);
    return fn == NULL ? EAPI_STATUS_UNSUPPORTED : fn();
}

static int WriteAndExit(void* library, int count, char** bytes) {
    uint8_t buffer[128];
    if (count <= 0 || count > (int)sizeof buffer) {
        fprintf(stderr, "lib_user: 1 to 128 bytes\n");
        return 2;
    }
    for (int i = 0; i < count; ++i) {
        buffer[i] = (uint8_t)strtoul(bytes[i], NULL, 16);
    }
    EApiStatus_t status = Call(library, "EApiLibInitialize");
    if (status != EAPI_STATUS_SUCCESS) {
        fprintf(stderr, "lib_user: EApiLibInitialize 0x%08lX\n", (unsigned long)status);
        return 1;
    }
    WriteFn write = (WriteFn)dlsym(library, "EApiStorageAreaWrite");
    status = write(EAPI_ID_STORAGE_STD, 0, buffer, (uint32_t)count);
    if (status != EAPI_STATUS_SUCCESS) {
        fprintf(stderr, "lib_user: EApiStorageAreaWrite 0x%08lX\n", (unsigned long)status);
        return 1;
    }
    return 0; /* no EApiLibUnInitialize: the library's process teardown commits */
}

/* An unloaded library leaves nothing allocated: in a sanitizer build, leak detection at exit
 * finds what it forgot to free. */
static int Reload(const char* path, void* library) {
    EApiStatus_t status = Call(library, "EApiLibInitialize");
    EApiStatus_t closed = Call(library, "EApiLibUnInitialize");
    dlclose(library);
    if (status != EAPI_STATUS_SUCCESS || closed != EAPI_STATUS_SUCCESS) {
        fprintf(stderr, "lib_user: first run 0x%08lX 0x%08lX\n", (unsigned long)status,
                (unsigned long)closed);
        return 1;
    }
    library = Load(path);
    if (library == NULL) {
        return 1;
    }
    status = Call(library, "EApiLibInitialize");
    closed = Call(library, "EApiLibUnInitialize");
    dlclose(library);
    if (status != EAPI_STATUS_SUCCESS || closed != EAPI_STATUS_SUCCESS) {
        fprintf(stderr, "lib_user: after reloading 0x%08lX 0x%08lX\n", (unsigned long)status,
                (unsigned long)closed);
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: lib_user LIBRARY write-and-exit BYTE... | reload\n");
        return 2;
    }
    void* library = Load(argv[1]);
    if (library == NULL) {
        return 1;
    }
    if (strcmp(argv[2], "write-and-exit") == 0) {
        return WriteAndExit(library, argc - 3, argv + 3);
    }
    if (strcmp(argv[2], "reload") == 0) {
        return Reload(argv[1], library);
    }
    fprintf(stderr, "lib_user: unknown command %s\n", argv[2]);
    return 2;
}
