// The client of the Sarnok device "\\.\TolmarDev".
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

win::Handle TolmarOpenDevice();
