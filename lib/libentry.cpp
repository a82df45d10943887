// The library entry point: process detach un-initialises the library.
#include "include/EApi.h"

namespace {

// Runs when the hosting process unloads the library (or exits), after the program's own
// teardown; the result is of no interest then.
__attribute__((destructor)) void VelmarProcessDetach() {
    EApiLibUnInitialize();
}

}  // namespace
