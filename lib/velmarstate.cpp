#include "lib/velmarstate.h"

namespace {

std::recursive_mutex g_callLock;  // trivially destroyed: usable at every stage of the teardown

// Made at the first use; freed by the library's unload, after its process-detach teardown
// (which runs after the process's static destructors and still needs the state).
VelmarState*& State() {
    static VelmarState* state = new VelmarState;
    return state;
}

}  // namespace

VelmarState& Velmar() {
    return *State();
}

std::recursive_mutex& VelmarCallLock() {
    return g_callLock;
}

void VelmarResetState() {
    Velmar() = VelmarState{};
}

void VelmarFreeState() {
    delete State();
    State() = nullptr;
}
