#include "lib/eapiprofile.h"

void LoadBoardProfile() {}
