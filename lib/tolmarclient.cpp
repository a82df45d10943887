#include "lib/tolmarclient.h"

#include "platform/services.h"

win::Handle TolmarOpenDevice() {
    platform::SetLastError(win::kErrorCantOpen);
    return win::kInvalidHandle;
}
