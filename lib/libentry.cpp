// The library entry point: process detach un-initialises the library.
#include <mutex>

#include "include/EApi.h"
#include "lib/eapiinit.h"
#include "lib/velmarstate.h"

namespace {

// Runs when the hosting process unloads the library (or exits), after the program's own
// teardown; the result is of no interest then. Nothing of the library's state is used after
// it, so the state goes with it: an unloaded library leaves nothing allocated. A thread of the
// program may still be inside a call as the process exits: the teardown does not wait for it
// (it would wait for ever), and leaves the library as that call has it.
__attribute__((destructor)) void VelmarProcessDetach() {
    std::unique_lock<std::recursive_mutex> serialised(VelmarCallLock(), std::try_to_lock);
    if (!serialised.owns_lock()) {
        return;
    }
    try {
        EApiLibUnInitializeImpl();
    } catch (...) {
    }
    VelmarFreeState();
}

}  // namespace
