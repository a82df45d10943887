// All of Velmar's process-wide state, in one place. Each family owns its part; a fresh
// VelmarState is what a freshly loaded library starts with.
#pragma once

#include <mutex>

#include "lib/eapiimplbacklight.h"
#include "lib/eapiimplboardinfo.h"
#include "lib/eapiimplgpioec.h"
#include "lib/eapiimplgpiotolmar.h"
#include "lib/eapiimpli2cec.h"
#include "lib/eapiimplstorage.h"
#include "lib/eapiimplwdtec.h"
#include "lib/eapiimplwdttolmar.h"
#include "lib/eapiinit.h"
#include "lib/eapiprofile.h"
#include "lib/tolmarhwmon.h"
#include "lib/tolmarhwmvalues.h"

struct VelmarState {
    LibState lib;
    BoardProfile profile;
    BoardInfoState boardInfo;
    StorageState storage;
    BacklightState backlight;
    WdtEcState wdtEc;
    GpioEcState gpioEc;
    I2cEcState i2cEc;
    WdtTolmarState wdtTolmar;
    GpioTolmarState gpioTolmar;
    TolmarHwmonState tolmarHwmon;
    TolmarHwmValuesState tolmarHwmValues;
};

// The library's state.
VelmarState& Velmar();

// The exported frame's lock, held for the whole of every exported call: calls from several
// threads take turns. Recursive, as an I2C transfer is made by the raw transfer's exported
// function. Trivially destroyed, so it serves the library's unload too.
std::recursive_mutex& VelmarCallLock();

// Back to the state of a freshly loaded library (tests only).
void VelmarResetState();

// Frees the state when the library is unloaded: the last thing the library does.
void VelmarFreeState();
