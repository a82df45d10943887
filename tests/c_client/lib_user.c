/*
 * An application of the library for the end-to-end tests, doing what a test program cannot do
 * in its own process:
 *   lib_user LIBRARY write-and-exit BYTE...  writes the bytes to the start of the standard
 *                                            storage area and ends without un-initialising
 *   lib_user LIBRARY reload                  initialises, un-initialises and unloads the
 *                                            library, then loads and initialises it again
 *   lib_user LIBRARY session                 takes one call a line from standard input and
 *                                            answers each with its status (and the byte read):
 *                                            init, uninit, write OFFSET BYTE, read OFFSET
 *                                            (standard storage area, hexadecimal numbers)
 *   lib_user LIBRARY threads                 calls from several threads at once: storage
 *                                            writes and reads of each thread's own bytes, and
 *                                            I2C probes of the board's EEPROM; prints what
 *                                            went wrong
 * The library is loaded with dlopen, as a plug-in host would. Exit status 0 on success.
 */
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "EApi.h"

typedef EApiStatus_t (*VoidFn)(void);
typedef EApiStatus_t (*WriteFn)(EApiId_t, uint32_t, void*, uint32_t);
typedef EApiStatus_t (*ReadFn)(EApiId_t, uint32_t, void*, uint32_t, uint32_t);
typedef EApiStatus_t (*ProbeFn)(EApiId_t, uint32_t);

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

static int Session(void* library) {
    WriteFn write = (WriteFn)dlsym(library, "EApiStorageAreaWrite");
    ReadFn read = (ReadFn)dlsym(library, "EApiStorageAreaRead");
    char line[128];
    while (fgets(line, sizeof line, stdin) != NULL) {
        unsigned offset = 0;
        unsigned value = 0;
        uint8_t byte = 0;
        EApiStatus_t status = EAPI_STATUS_UNSUPPORTED;
        if (strncmp(line, "init", 4) == 0) {
            status = Call(library, "EApiLibInitialize");
        } else if (strncmp(line, "uninit", 6) == 0) {
            status = Call(library, "EApiLibUnInitialize");
        } else if (sscanf(line, "write %x %x", &offset, &value) == 2) {
            byte = (uint8_t)value;
            status = write(EAPI_ID_STORAGE_STD, offset, &byte, 1);
        } else if (sscanf(line, "read %x", &offset) == 1) {
            status = read(EAPI_ID_STORAGE_STD, offset, &byte, 1, 1);
            printf("0x%08lX %02X\n", (unsigned long)status, byte);
            fflush(stdout);
            continue;
        }
        printf("0x%08lX\n", (unsigned long)status);
        fflush(stdout);
    }
    return 0;
}

enum { kStorageThreads = 6, kProbeThreads = 2, kStorageRounds = 40, kProbeRounds = 10 };

struct ThreadWork {
    void* library;
    int index;
    int failures;
};

/* Each storage thread owns 8 bytes of the standard area and checks that it reads back what it
 * wrote; each probe thread expects the EEPROM at 0x50 to answer. */
static void* Work(void* argument) {
    struct ThreadWork* work = (struct ThreadWork*)argument;
    if (work->index < kStorageThreads) {
        WriteFn write = (WriteFn)dlsym(work->library, "EApiStorageAreaWrite");
        ReadFn read = (ReadFn)dlsym(work->library, "EApiStorageAreaRead");
        const uint32_t offset = 8u * (uint32_t)work->index;
        for (int round = 0; round < kStorageRounds; ++round) {
            uint8_t out[8];
            uint8_t in[8] = {0};
            for (int i = 0; i < 8; ++i) {
                out[i] = (uint8_t)(work->index * 16 + round + i);
            }
            if (write(EAPI_ID_STORAGE_STD, offset, out, 8) != EAPI_STATUS_SUCCESS ||
                read(EAPI_ID_STORAGE_STD, offset, in, 8, 8) != EAPI_STATUS_SUCCESS ||
                memcmp(in, out, 8) != 0) {
                ++work->failures;
            }
        }
    } else {
        ProbeFn probe = (ProbeFn)dlsym(work->library, "EApiI2CProbeDevice");
        for (int round = 0; round < kProbeRounds; ++round) {
            if (probe(EAPI_ID_I2C_EXTERNAL, EAPI_I2C_ENC_7BIT_ADDR(0x50)) != EAPI_STATUS_SUCCESS) {
                ++work->failures;
            }
        }
    }
    return NULL;
}

static int Threads(void* library) {
    if (Call(library, "EApiLibInitialize") != EAPI_STATUS_SUCCESS) {
        fprintf(stderr, "lib_user: EApiLibInitialize failed\n");
        return 1;
    }
    pthread_t threads[kStorageThreads + kProbeThreads];
    struct ThreadWork work[kStorageThreads + kProbeThreads];
    for (int t = 0; t < kStorageThreads + kProbeThreads; ++t) {
        work[t].library = library;
        work[t].index = t;
        work[t].failures = 0;
        pthread_create(&threads[t], NULL, Work, &work[t]);
    }
    int failures = 0;
    for (int t = 0; t < kStorageThreads + kProbeThreads; ++t) {
        pthread_join(threads[t], NULL);
        if (work[t].failures != 0) {
            printf("thread %d: %d failed\n", t, work[t].failures);
        }
        failures += work[t].failures;
    }
    Call(library, "EApiLibUnInitialize");
    return failures == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr,
                "usage: lib_user LIBRARY write-and-exit BYTE... | reload | session | threads\n");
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
    if (strcmp(argv[2], "session") == 0) {
        return Session(library);
    }
    if (strcmp(argv[2], "threads") == 0) {
        return Threads(library);
    }
    fprintf(stderr, "lib_user: unknown command %s\n", argv[2]);
    return 2;
}
