#include "lib/eapiimplgpiotolmar.h"

#include "include/EApi.h"
#include "lib/eapitrace.h"
#include "lib/tolmarclient.h"
#include "lib/velmarstate.h"

namespace {

// Bits 0 ... count - 1.
constexpr uint32_t LowBits(uint32_t count) {
    return count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1;
}

// A count from the configuration word, bounded by what a 16-bit driver word can hold.
uint32_t TolmarGpioLines(uint8_t count) {
    return count < kTolmarGpioMaxLines ? count : kTolmarGpioMaxLines;
}

// The row of Id (searched in order), or reports the unknown id.
const TolmarGpioEntry* TolmarGpioFind(uint32_t Id, const char* operation) {
    const GpioTolmarState& gpio = Velmar().gpioTolmar;
    for (uint32_t r = 0; r < gpio.rows; ++r) {
        if (gpio.table[r].Id == Id) {
            return &gpio.table[r];
        }
    }
    EApiReport('E', __FILE__, operation, __LINE__, EAPI_STATUS_UNSUPPORTED, "%s\n",
               "Unrecognised GPIO ID");
    return nullptr;
}

// True when Bitmask selects only bits the row has; a single pin admits only bit 0.
bool TolmarGpioBitmaskValid(const TolmarGpioEntry& row, uint32_t Bitmask, const char* operation) {
    if ((Bitmask & ~(row.OutputCaps | row.InputCaps)) != 0) {
        EApiReport('E', __FILE__, operation, __LINE__, EAPI_STATUS_INVALID_BITMASK, "%s\n",
                   "Bit-mask Selects Invalid Bits");
        return false;
    }
    return true;
}

// The common start of the calls that take a bitmask; null when the call is already answered
// (*status then holds the answer).
const TolmarGpioEntry* TolmarGpioCheck(uint32_t Id, uint32_t Bitmask, const char* operation,
                                       uint32_t* status) {
    const TolmarGpioEntry* row = TolmarGpioFind(Id, operation);
    if (row == nullptr) {
        *status = EAPI_STATUS_UNSUPPORTED;
        return nullptr;
    }
    if (!TolmarGpioBitmaskValid(*row, Bitmask, operation)) {
        *status = EAPI_STATUS_INVALID_BITMASK;
        return nullptr;
    }
    return row;
}

}  // namespace

void TolmarGpioInit() {
    GpioTolmarState& gpio = Velmar().gpioTolmar;
    sarnok::TolmarDioWord config = 0;
    if (TolmarDioGetConfig(Velmar().lib.tolmarHandle, &config) == 0) {
        config = 0;  // no pins, and a bank without bits
    }
    // A count above 16 would name bits a driver word does not have and overflow the bank.
    gpio.outputs = TolmarGpioLines(sarnok::DioOutputCount(config));
    gpio.inputs = TolmarGpioLines(sarnok::DioInputCount(config));

    uint32_t r = 0;
    for (uint32_t n = 0; n < gpio.outputs; ++n) {
        gpio.table[r++] = {EAPI_ID_GPIO_GPIO00 + n, kTolmarGpioPin, n, 1, 0};
    }
    for (uint32_t j = 0; j < gpio.inputs; ++j) {
        gpio.table[r++] = {gpio.outputs + j, kTolmarGpioPin, j, 0, 1};
    }
    gpio.table[r++] = {EAPI_ID_GPIO_BANK00, kTolmarGpioBank, 0, LowBits(gpio.outputs),
                       LowBits(gpio.outputs + gpio.inputs) & ~LowBits(gpio.outputs)};
    gpio.rows = r;
}

uint32_t EApiGPIOGetLevelImplTolmar(uint32_t Id, uint32_t Bitmask, uint32_t* pLevel) {
    uint32_t status = EAPI_STATUS_SUCCESS;
    const TolmarGpioEntry* row = TolmarGpioCheck(Id, Bitmask, __func__, &status);
    if (row == nullptr) {
        return status;
    }
    const win::Handle handle = Velmar().lib.tolmarHandle;
    *pLevel = 0;
    if (row->Kind == kTolmarGpioPin) {
        // A failed read counts as 0.
        sarnok::TolmarDioWord word = 0;
        const uint32_t ok = row->OutputCaps != 0 ? TolmarDioReadOutputs(handle, &word)
                                                 : TolmarDioReadInputs(handle, &word);
        *pLevel = ok != 0 ? (word >> row->Bit) & 1u : 0;
    } else {
        sarnok::TolmarDioWord outputs = 0;
        sarnok::TolmarDioWord inputs = 0;
        if (TolmarDioReadOutputs(handle, &outputs) == 0 ||
            TolmarDioReadInputs(handle, &inputs) == 0) {
            EAPI_REPORT_ERR(EAPI_STATUS_UNSUPPORTED, "UNSUPPORTED");
            return EAPI_STATUS_UNSUPPORTED;
        }
        const GpioTolmarState& gpio = Velmar().gpioTolmar;
        const uint32_t bank =
            (outputs & LowBits(gpio.outputs)) | ((inputs & LowBits(gpio.inputs)) << gpio.outputs);
        *pLevel = bank & Bitmask;
    }
    EAPI_REPORT_LOG(EAPI_STATUS_SUCCESS, "");
    return EAPI_STATUS_SUCCESS;
}

uint32_t EApiGPIOSetLevelImplTolmar(uint32_t Id, uint32_t Bitmask, uint32_t Level) {
    uint32_t status = EAPI_STATUS_SUCCESS;
    const TolmarGpioEntry* row = TolmarGpioCheck(Id, Bitmask, __func__, &status);
    if (row == nullptr) {
        return status;
    }
    const win::Handle handle = Velmar().lib.tolmarHandle;
    // Output levels are never cached: the new word is built on what the driver holds now.
    sarnok::TolmarDioWord current = 0;
    const uint32_t readOk = TolmarDioReadOutputs(handle, &current);
    if (row->Kind == kTolmarGpioPin && row->OutputCaps != 1) {
        EAPI_REPORT_ERR(EAPI_STATUS_INVALID_PARAMETER, "INVALID_BITMASK");
        return EAPI_STATUS_INVALID_PARAMETER;
    }
    // Without the read-back a new word would change every other output: write nothing.
    if (readOk == 0) {
        EAPI_REPORT_ERR(EAPI_STATUS_ERROR, "Output Read Failed");
        return EAPI_STATUS_ERROR;
    }
    uint32_t word = current;
    if (row->Kind == kTolmarGpioPin) {
        word = (word & ~(1u << row->Bit)) | ((Level & 1u) << row->Bit);
    } else {
        // Bits at input positions go too; the driver drops what is not an output.
        word = (Level & Bitmask) | (word & ~Bitmask);
    }
    TolmarDioWriteOutputs(handle, static_cast<sarnok::TolmarDioWord>(word & 0xFFFF));
    EAPI_REPORT_LOG(EAPI_STATUS_SUCCESS, "");
    return EAPI_STATUS_SUCCESS;
}

uint32_t EApiGPIOGetDirectionImplTolmar(uint32_t Id, uint32_t Bitmask, uint32_t* pDirection) {
    uint32_t status = EAPI_STATUS_SUCCESS;
    const TolmarGpioEntry* row = TolmarGpioCheck(Id, Bitmask, __func__, &status);
    if (row == nullptr) {
        return status;
    }
    *pDirection = 0;
    if (row->Kind == kTolmarGpioPin) {
        if (row->OutputCaps != 0) {
            *pDirection = EAPI_GPIO_OUTPUT;
        } else if (row->InputCaps != 0) {
            *pDirection = EAPI_GPIO_INPUT;
        }
    } else {
        *pDirection = Bitmask & row->InputCaps;
    }
    EAPI_REPORT_LOG(EAPI_STATUS_SUCCESS, "");
    return EAPI_STATUS_SUCCESS;
}

uint32_t EApiGPIOSetDirectionImplTolmar(uint32_t, uint32_t, uint32_t) {
    // Directions are fixed by the hardware configuration.
    EAPI_REPORT_ERR(EAPI_STATUS_UNSUPPORTED, "UNSUPPORTED");
    return EAPI_STATUS_UNSUPPORTED;
}

uint32_t EApiGPIOGetDirectionCapsImplTolmar(uint32_t Id, uint32_t* pInputs, uint32_t* pOutputs) {
    const TolmarGpioEntry* row = TolmarGpioFind(Id, __func__);
    if (row == nullptr) {
        return EAPI_STATUS_UNSUPPORTED;
    }
    *pInputs = row->InputCaps;
    *pOutputs = row->OutputCaps;
    EAPI_REPORT_LOG(EAPI_STATUS_SUCCESS, "");
    return EAPI_STATUS_SUCCESS;
}
