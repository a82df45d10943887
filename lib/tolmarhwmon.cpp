#include "lib/tolmarhwmon.h"

bool TolmarLoadHwmonConfig() { return false; }
