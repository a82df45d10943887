// Velmar.dll's entry point: unloading the library from a process un-initialises it.
#include <windows.h>

#include "include/EApi.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_DETACH) {
        EApiLibUnInitialize();  // the result is of no interest to a process letting go
    }
    return TRUE;
}
