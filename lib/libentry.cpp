// The library entry point: process detach un-initialises the library.
#include "include/EApi.h"
#include "lib/velmarstate.h"

namespace {

// Runs when the hosting process unloads the library (or exits), after the program's own
// teardown; the result is of no interest then. Nothing of the library's state is used after
// it, so the state goes with it: an unloaded library leaves nothing allocated.
__attribute__((destructor)) void VelmarProcessDetach() {
    EApiLibUnInitialize();
    VelmarFreeState();
}

}  // namespace
