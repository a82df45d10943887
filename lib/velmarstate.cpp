#include "lib/velmarstate.h"

namespace {
VelmarState g_velmar;
}

VelmarState& Velmar() { return g_velmar; }

void VelmarResetState() { g_velmar = VelmarState{}; }
