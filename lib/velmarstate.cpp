#include "lib/velmarstate.h"

// Never destroyed: the process-detach teardown runs after the process's static destructors
// and still needs the state.
VelmarState& Velmar() {
    static VelmarState* const state = new VelmarState;
    return *state;
}

void VelmarResetState() {
    Velmar() = VelmarState{};
}
