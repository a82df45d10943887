#include "lib/eapiimplgpioec.h"

#include "include/EApi.h"
#include "lib/eapitrace.h"
#include "lib/velmarstate.h"

namespace {

constexpr uint8_t kEcGpioPage = 0x01;
constexpr uint8_t kEcGpioDir = 0x50;    // EC 0x0150
constexpr uint8_t kEcGpioLevel = 0x51;  // EC 0x0151

// clang-format off
constexpr EcGpioMapRow EcGpioMap[] = {
    // GpioId              Kind         Page         Dir          Level         Pin   Out   In
    {EAPI_ID_GPIO_BANK00, kEcGpioBank, kEcGpioPage, kEcGpioDir, kEcGpioLevel, 0xFF, 0xFF, 0xFF},
    {EAPI_ID_GPIO_GPIO00, kEcGpioPin,  kEcGpioPage, kEcGpioDir, kEcGpioLevel, 0x01, 1,    1},
    {EAPI_ID_GPIO_GPIO01, kEcGpioPin,  kEcGpioPage, kEcGpioDir, kEcGpioLevel, 0x02, 1,    1},
    {EAPI_ID_GPIO_GPIO02, kEcGpioPin,  kEcGpioPage, kEcGpioDir, kEcGpioLevel, 0x04, 1,    1},
    {EAPI_ID_GPIO_GPIO03, kEcGpioPin,  kEcGpioPage, kEcGpioDir, kEcGpioLevel, 0x08, 1,    1},
    {EAPI_ID_GPIO_GPIO04, kEcGpioPin,  kEcGpioPage, kEcGpioDir, kEcGpioLevel, 0x10, 1,    1},
    {EAPI_ID_GPIO_GPIO05, kEcGpioPin,  kEcGpioPage, kEcGpioDir, kEcGpioLevel, 0x20, 1,    1},
    {EAPI_ID_GPIO_GPIO06, kEcGpioPin,  kEcGpioPage, kEcGpioDir, kEcGpioLevel, 0x40, 1,    1},
    {EAPI_ID_GPIO_GPIO07, kEcGpioPin,  kEcGpioPage, kEcGpioDir, kEcGpioLevel, 0x80, 1,    1},
};
// clang-format on

// Reports under a given operation name: some messages carry the exported function's name.
#define GPIO_REPORT(level, operation, status, text) \
    EApiReport((level), __FILE__, (operation), __LINE__, (status), "%s\n", (text))

// Finds the row of Id, or reports the unknown id under the exported function's name.
const EcGpioMapRow* GpioFindOrReport(uint32_t Id, const char* exported) {
    const EcGpioMapRow* row = EcGpioFind(Id);
    if (row == nullptr) {
        GPIO_REPORT('E', exported, EAPI_STATUS_UNSUPPORTED, "Unrecognised GPIO ID");
    }
    return row;
}

// True when Bitmask selects only bits the row has; otherwise reports under the
// implementation's name.
bool GpioBitmaskValid(const EcGpioMapRow& row, uint32_t Bitmask, const char* impl) {
    if ((Bitmask & ~(row.InputCaps | row.OutputCaps)) != 0) {
        GPIO_REPORT('E', impl, EAPI_STATUS_INVALID_BITMASK, "Bit-mask Selects Invalid Bits");
        return false;
    }
    return true;
}

// A failed read leaves the preset 0 in the record, so it counts as 0 where a caller only
// looks at the value.
bool GpioReadReg(const EcGpioMapRow& row, uint8_t reg, uint32_t* value) {
    EcRegRequest& request = Velmar().gpioEc.request;
    request.addressHigh = row.RegPage;
    request.addressLow = reg;
    request.data = 0;
    const bool ok = EcRegRead(Velmar().lib.ecHandle, &request) != 0;
    *value = request.data;
    return ok;
}

// A failed write is not reported.
void GpioWriteReg(const EcGpioMapRow& row, uint8_t reg, uint32_t value) {
    EcRegRequest& request = Velmar().gpioEc.request;
    request.addressHigh = row.RegPage;
    request.addressLow = reg;
    request.data = static_cast<uint8_t>(value & 0xFF);
    EcRegWrite(Velmar().lib.ecHandle, &request);
}

// Get level and get direction: a single pin answers 0 or 1, a bank its selected bits.
uint32_t GpioGetBits(const EcGpioMapRow& row, uint8_t reg, uint32_t Bitmask, uint32_t* pResult) {
    uint32_t value = 0;
    GpioReadReg(row, reg, &value);
    if (row.Kind == kEcGpioPin) {
        *pResult = (value & row.PinMask) != 0 ? 1 : 0;
    } else {
        *pResult = value & Bitmask;
    }
    return EAPI_STATUS_SUCCESS;
}

// Read-modify-write of the bits under mask. When the read fails nothing is written: a value
// built on it would change the pins outside the mask (drive inputs, drop latches).
bool GpioUpdateReg(const EcGpioMapRow& row, uint8_t reg, uint32_t mask, uint32_t bits) {
    uint32_t value = 0;
    if (!GpioReadReg(row, reg, &value)) {
        return false;
    }
    GpioWriteReg(row, reg, (bits & mask) | (value & ~mask));
    return true;
}

uint32_t GpioReadFailed(const char* exported) {
    GPIO_REPORT('E', exported, EAPI_STATUS_ERROR, "EC Register Read Failed");
    return EAPI_STATUS_ERROR;
}

}  // namespace

const EcGpioMapRow* EcGpioFind(uint32_t Id) {
    for (const EcGpioMapRow& row : EcGpioMap) {
        if (row.GpioId == Id) {
            return &row;
        }
    }
    return nullptr;
}

uint32_t EApiGPIOGetLevelImpl(uint32_t Id, uint32_t Bitmask, uint32_t* pLevel) {
    const EcGpioMapRow* row = GpioFindOrReport(Id, "EApiGPIOGetLevel");
    if (row == nullptr) {
        return EAPI_STATUS_UNSUPPORTED;
    }
    if (!GpioBitmaskValid(*row, Bitmask, __func__)) {
        return EAPI_STATUS_INVALID_BITMASK;
    }
    *pLevel = 0;
    GpioGetBits(*row, row->LevelReg, Bitmask, pLevel);
    GPIO_REPORT('L', "EApiGPIOGetLevel", EAPI_STATUS_SUCCESS, "");
    return EAPI_STATUS_SUCCESS;
}

uint32_t EApiGPIOSetLevelImpl(uint32_t Id, uint32_t Bitmask, uint32_t Level) {
    const EcGpioMapRow* row = GpioFindOrReport(Id, "EApiGPIOSetLevel");
    if (row == nullptr) {
        return EAPI_STATUS_UNSUPPORTED;
    }
    if (!GpioBitmaskValid(*row, Bitmask, __func__)) {
        return EAPI_STATUS_INVALID_BITMASK;
    }
    const bool pin = row->Kind == kEcGpioPin;
    const uint32_t mask = pin ? row->PinMask : Bitmask;

    // A level cannot be driven on a pin that is an input, nor on one whose direction is unknown.
    uint32_t direction = 0;
    if (!GpioReadReg(*row, row->DirReg, &direction)) {
        return GpioReadFailed("EApiGPIOSetLevel");
    }
    if ((direction & mask) != 0) {
        GPIO_REPORT('E', "EApiGPIOSetLevel", EAPI_STATUS_INVALID_PARAMETER,
                    "Cant Set Level on Pin that is set to input");
        return EAPI_STATUS_INVALID_PARAMETER;
    }
    // For a single pin, EAPI_GPIO_HIGH means "this pin high".
    const uint32_t bits = (pin && Level == EAPI_GPIO_HIGH) ? row->PinMask : Level;
    if (!GpioUpdateReg(*row, row->LevelReg, mask, bits)) {
        return GpioReadFailed("EApiGPIOSetLevel");
    }
    GPIO_REPORT('L', "EApiGPIOSetLevel", EAPI_STATUS_SUCCESS, "");
    return EAPI_STATUS_SUCCESS;
}

uint32_t EApiGPIOGetDirectionImpl(uint32_t Id, uint32_t Bitmask, uint32_t* pDirection) {
    const EcGpioMapRow* row = GpioFindOrReport(Id, "EApiGPIOGetDirection");
    if (row == nullptr) {
        return EAPI_STATUS_UNSUPPORTED;
    }
    if (!GpioBitmaskValid(*row, Bitmask, __func__)) {
        return EAPI_STATUS_INVALID_BITMASK;
    }
    *pDirection = 0;
    GpioGetBits(*row, row->DirReg, Bitmask, pDirection);
    GPIO_REPORT('L', "EApiGPIOGetDirection", EAPI_STATUS_SUCCESS, "");
    return EAPI_STATUS_SUCCESS;
}

uint32_t EApiGPIOSetDirectionImpl(uint32_t Id, uint32_t Bitmask, uint32_t Direction) {
    const EcGpioMapRow* row = GpioFindOrReport(Id, "EApiGPIOSetDirection");
    if (row == nullptr) {
        return EAPI_STATUS_UNSUPPORTED;
    }
    if (!GpioBitmaskValid(*row, Bitmask, __func__)) {
        return EAPI_STATUS_INVALID_BITMASK;
    }
    if ((Direction & Bitmask & ~row->InputCaps) != 0) {
        GPIO_REPORT('E', __func__, EAPI_STATUS_INVALID_DIRECTION, "Unsupported Input Bits");
        return EAPI_STATUS_INVALID_DIRECTION;
    }
    if ((Bitmask & ~Direction & ~row->OutputCaps) != 0) {
        GPIO_REPORT('E', __func__, EAPI_STATUS_INVALID_DIRECTION, "Unsupported Output Bits");
        return EAPI_STATUS_INVALID_DIRECTION;
    }
    const bool pin = row->Kind == kEcGpioPin;
    const uint32_t mask = pin ? row->PinMask : Bitmask;
    // For a single pin, EAPI_GPIO_INPUT means "this pin an input".
    const uint32_t bits = (pin && Direction == EAPI_GPIO_INPUT) ? row->PinMask : Direction;
    if (!GpioUpdateReg(*row, row->DirReg, mask, bits)) {
        return GpioReadFailed("EApiGPIOSetDirection");
    }
    GPIO_REPORT('L', "EApiGPIOSetDirection", EAPI_STATUS_SUCCESS, "");
    return EAPI_STATUS_SUCCESS;
}

uint32_t EApiGPIOGetDirectionCapsImpl(uint32_t Id, uint32_t* pInputs, uint32_t* pOutputs) {
    const EcGpioMapRow* row = GpioFindOrReport(Id, "EApiGPIOGetDirectionCaps");
    if (row == nullptr) {
        return EAPI_STATUS_UNSUPPORTED;
    }
    *pInputs = row->InputCaps;
    *pOutputs = row->OutputCaps;
    GPIO_REPORT('L', "EApiGPIOGetDirectionCaps", EAPI_STATUS_SUCCESS, "");
    return EAPI_STATUS_SUCCESS;
}
