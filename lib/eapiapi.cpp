// The 25 exported functions: the initialised test, the argument checks in their fixed order,
// then the hand-over to the families. Also the I2C front end, which turns the API's address
// and command encodings into the plain byte sequence of one raw EC transfer.
//
// A failing check reports and returns before anything is written through a pointer. No
// exception leaves an exported function: whatever a platform service throws ends the call
// with a status. Each call holds the frame's lock from start to end, so a program may call
// from several threads (a monitoring thread beside a watchdog thread).
#include "lib/eapiapi.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "include/EApi.h"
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
#include "lib/eapitrace.h"
#include "lib/velmarstate.h"

// A failed check: report, return its status.
#define EAPI_FAIL_IF(condition, status, text)  \
    do {                                       \
        if (condition) {                       \
            EAPI_REPORT_ERR((status), (text)); \
            return (status);                   \
        }                                      \
    } while (0)

// Every function but EApiLibInitialize starts with this.
#define EAPI_REQUIRE_INITIALISED()                                           \
    EAPI_FAIL_IF(Velmar().lib.initialised == 0, EAPI_STATUS_NOT_INITIALIZED, \
                 "Library Uninitialized")

namespace {

// Shorthand for the invalid-parameter status, which most of the argument checks below return.
constexpr EApiStatus_t IP = EAPI_STATUS_INVALID_PARAMETER;

// Called from a catch handler: the status the caller gets for what was thrown.
EApiStatus_t CaughtException(const char* operation, int line) noexcept {
    // Anything that is not std::bad_alloc, including exceptions of types this code does not know,
    // ends the call with the generic error status.
    EApiStatus_t status = EAPI_STATUS_ERROR;
    try {
        // Rethrows the exception currently being handled so the catch clauses below can classify
        // it. With no active exception this would call std::terminate, so the function may only be
        // called from inside a catch handler.
        throw;
    } catch (const std::bad_alloc&) {
        status = EAPI_STATUS_ALLOC_ERROR;
    } catch (...) {
    }
    // The report is guarded because the function is noexcept: an exception thrown by the report
    // would otherwise call std::terminate instead of returning a status.
    try {
        EApiReport('E', __FILE__, operation, line, status, "%s\n", "Unexpected Exception");
    } catch (...) {
    }
    return status;
}

// The implementations behind the two back-end selectors of the board profile.
struct WatchdogBackend {
    // Each member returns the back end's status. The members are filled positionally in the
    // constants below, so their order here fixes the order of the functions listed there.
    uint32_t (*getCap)(uint32_t*, uint32_t*, uint32_t*);
    uint32_t (*start)(uint32_t, uint32_t, uint32_t);
    uint32_t (*trigger)();
    uint32_t (*stop)();
};

// Same scheme as the watchdog table. Aggregate initialisation is positional, so reordering these
// members without reordering the initialisers would swap the functions behind them.
struct GpioBackend {
    uint32_t (*getLevel)(uint32_t, uint32_t, uint32_t*);
    uint32_t (*setLevel)(uint32_t, uint32_t, uint32_t);
    uint32_t (*getDirection)(uint32_t, uint32_t, uint32_t*);
    uint32_t (*setDirection)(uint32_t, uint32_t, uint32_t);
    uint32_t (*getDirectionCaps)(uint32_t, uint32_t*, uint32_t*);
};

// The order of the functions must follow the member order getCap, start, trigger, stop.
constexpr WatchdogBackend kWatchdogEc{EApiWDogGetCapImpl, EApiWDogStartImpl, EApiWDogTriggerImpl,
                                      EApiWDogStopImpl};
constexpr WatchdogBackend kWatchdogTolmar{EApiWDogGetCapImplTolmar, EApiWDogStartImplTolmar,
                                          EApiWDogTriggerImplTolmar, EApiWDogStopImplTolmar};

constexpr GpioBackend kGpioEc{EApiGPIOGetLevelImpl, EApiGPIOSetLevelImpl, EApiGPIOGetDirectionImpl,
                              EApiGPIOSetDirectionImpl, EApiGPIOGetDirectionCapsImpl};
constexpr GpioBackend kGpioTolmar{EApiGPIOGetLevelImplTolmar, EApiGPIOSetLevelImplTolmar,
                                  EApiGPIOGetDirectionImplTolmar, EApiGPIOSetDirectionImplTolmar,
                                  EApiGPIOGetDirectionCapsImplTolmar};

// Read at every call; null when the profile names no back end the library has.
const WatchdogBackend* SelectedWatchdog() {
    // Returns the address of a table with static storage, so the pointer stays valid after the
    // call. Any selector value other than the two back ends, including none, yields null, and
    // every caller then answers UNSUPPORTED.
    switch (Velmar().profile.WDT) {
        case kBackendEc:
            return &kWatchdogEc;
        case kBackendTolmar:
            return &kWatchdogTolmar;
        default:
            return nullptr;
    }
}

// Works like SelectedWatchdog, but is driven by the profile's GPIO selector and returns one of the
// two GPIO tables.
const GpioBackend* SelectedGpio() {
    switch (Velmar().profile.GPIO) {
        case kBackendEc:
            return &kGpioEc;
        case kBackendTolmar:
            return &kGpioTolmar;
        default:
            return nullptr;
    }
}

}  // namespace

// The prefix can never outgrow its array: a 10-bit address adds at most one byte and an extended
// command adds two, which together make kI2cMaxPrefix. Example: Addr 0x50 with a standard command
// 0x12 gives address 0x50, bytes {0x12} and length 1.
I2cPrefix I2cBuildPrefix(uint32_t Addr, uint32_t Cmd) {
    I2cPrefix prefix;
    // The top five bits being 11110 marks the 10-bit form. Example: Addr 0xF0A5 puts 0xA5 in
    // bytes[0] and sends 0xF0 as the address byte.
    if ((Addr & 0xF800u) == 0xF000u) {
        // 10-bit form: the first byte carries the top address bits, the low byte leads the data.
        prefix.bytes[prefix.length++] = static_cast<uint8_t>(Addr & 0xFFu);
        prefix.address = static_cast<uint8_t>((Addr >> 8) & 0xFFu);
    } else {
        prefix.address = static_cast<uint8_t>(Addr & 0xFFu);
    }
    // Only the type bits choose the case. The command bytes always follow the 10-bit low byte when
    // there is one, and an extended command is sent high byte first.
    switch (Cmd & EAPI_I2C_CMD_TYPE_MASK) {
        case EAPI_I2C_NO_CMD:
            break;
        case EAPI_I2C_EXT_CMD:
            prefix.bytes[prefix.length++] = static_cast<uint8_t>((Cmd >> 8) & 0xFFu);
            prefix.bytes[prefix.length++] = static_cast<uint8_t>(Cmd & 0xFFu);
            break;
        default:  // standard command, also the unassigned type 3
            prefix.bytes[prefix.length++] = static_cast<uint8_t>(Cmd & 0xFFu);
            break;
    }
    return prefix;
}

extern "C" {

EApiStatus_t EAPI_CALLTYPE EApiLibInitialize(void) try {
    // The mutex is recursive because EApiI2CReadTransfer calls EApiI2CWriteReadRaw while it
    // already holds the lock on the same thread, and a plain mutex would deadlock there.
    const std::lock_guard<std::recursive_mutex> serialised(VelmarCallLock());
    return EApiLibInitializeImpl();
} catch (...) {
    // In a function-try-block the body's locals, including the lock_guard, are destroyed before
    // the handler runs, so the report is made with the lock released.
    return CaughtException(__func__, __LINE__);
}

EApiStatus_t EAPI_CALLTYPE EApiLibUnInitialize(void) try {
    const std::lock_guard<std::recursive_mutex> serialised(VelmarCallLock());
    return EApiLibUnInitializeImpl();
} catch (...) {
    return CaughtException(__func__, __LINE__);
}

EApiStatus_t EAPI_CALLTYPE EApiBoardGetStringA(EApiId_t Id, char* pBuffer, uint32_t* pBufLen) try {
    const std::lock_guard<std::recursive_mutex> serialised(VelmarCallLock());
    EAPI_REQUIRE_INITIALISED();
    EAPI_FAIL_IF(pBufLen == nullptr, IP, "(pBufLen==NULL)");
    // A zero length with no buffer asks for the length needed.
    EAPI_FAIL_IF(*pBufLen != 0 && pBuffer == nullptr, IP, "pBuffer is NULL");
    // The implementation writes the length it needs, NUL included, back into *pBufLen. Example:
    // for the text "ABC" with *pBufLen 0, it sets 4, copies nothing and returns MORE_DATA.
    return EApiBoardGetStringAImpl(Id, pBuffer, pBufLen);
} catch (...) {
    return CaughtException(__func__, __LINE__);
}

EApiStatus_t EAPI_CALLTYPE EApiBoardGetValue(EApiId_t Id, uint32_t* pValue) try {
    const std::lock_guard<std::recursive_mutex> serialised(VelmarCallLock());
    EAPI_REQUIRE_INITIALISED();
    EAPI_FAIL_IF(pValue == nullptr, IP, "(pValue==NULL)");
    // The spec version is answered here, before the implementation's tables are consulted, so it
    // does not depend on the board profile.
    if (Id == EAPI_ID_GET_EAPI_SPEC_VERSION) {
        *pValue = EAPI_VERSION;
        return EAPI_STATUS_SUCCESS;
    }
    return EApiBoardGetValueImpl(Id, pValue);
} catch (...) {
    return CaughtException(__func__, __LINE__);
}

EApiStatus_t EAPI_CALLTYPE EApiVgaGetBacklightEnable(EApiId_t Id, uint32_t* pEnable) try {
    const std::lock_guard<std::recursive_mutex> serialised(VelmarCallLock());
    EAPI_REQUIRE_INITIALISED();
    EAPI_FAIL_IF(pEnable == nullptr, IP, "(pEnable==NULL)");
    return EApiVgaGetBacklightEnableImpl(Id, pEnable);
} catch (...) {
    return CaughtException(__func__, __LINE__);
}

EApiStatus_t EAPI_CALLTYPE EApiVgaSetBacklightEnable(EApiId_t Id, uint32_t Enable) try {
    const std::lock_guard<std::recursive_mutex> serialised(VelmarCallLock());
    EAPI_REQUIRE_INITIALISED();
    // Only the two enable constants pass; the implementation then sees nothing else.
    EAPI_FAIL_IF(Enable != EAPI_BACKLIGHT_SET_ON && Enable != EAPI_BACKLIGHT_SET_OFF, IP,
                 "Enable Invalid Value");
    return EApiVgaSetBacklightEnableImpl(Id, Enable);
} catch (...) {
    return CaughtException(__func__, __LINE__);
}

EApiStatus_t EAPI_CALLTYPE EApiVgaGetBacklightBrightness(EApiId_t Id, uint32_t* pBright) try {
    const std::lock_guard<std::recursive_mutex> serialised(VelmarCallLock());
    EAPI_REQUIRE_INITIALISED();
    EAPI_FAIL_IF(pBright == nullptr, IP, "(pBright==NULL)");
    return EApiVgaGetBacklightBrightnessImpl(Id, pBright);
} catch (...) {
    return CaughtException(__func__, __LINE__);
}

EApiStatus_t EAPI_CALLTYPE EApiVgaSetBacklightBrightness(EApiId_t Id, uint32_t Bright) try {
    const std::lock_guard<std::recursive_mutex> serialised(VelmarCallLock());
    EAPI_REQUIRE_INITIALISED();
    // Values above the brightest level are refused here rather than clamped.
    EAPI_FAIL_IF(Bright > EAPI_BACKLIGHT_SET_BRIGHTEST, IP, "Brightness Invalid Value");
    return EApiVgaSetBacklightBrightnessImpl(Id, Bright);
} catch (...) {
    return CaughtException(__func__, __LINE__);
}

EApiStatus_t EAPI_CALLTYPE EApiStorageCap(EApiId_t Id, uint32_t* pStorageSize,
                                          uint32_t* pBlockLength) try {
    const std::lock_guard<std::recursive_mutex> serialised(VelmarCallLock());
    EAPI_REQUIRE_INITIALISED();
    // Either output may be null, but not both. The scratch variables let the implementation write
    // both outputs unconditionally.
    EAPI_FAIL_IF(pBlockLength == nullptr && pStorageSize == nullptr, IP,
                 "((pBlockLength==NULL)&&(pStorageSize==NULL))");
    uint32_t scratchSize = 0;
    uint32_t scratchBlock = 0;
    return EApiStorageCapImpl(Id, pStorageSize != nullptr ? pStorageSize : &scratchSize,
                              pBlockLength != nullptr ? pBlockLength : &scratchBlock);
} catch (...) {
    return CaughtException(__func__, __LINE__);
}

EApiStatus_t EAPI_CALLTYPE EApiStorageAreaRead(EApiId_t Id, uint32_t Offset, void* pBuffer,
                                               uint32_t BufLen, uint32_t ByteCnt) try {
    const std::lock_guard<std::recursive_mutex> serialised(VelmarCallLock());
    EAPI_REQUIRE_INITIALISED();
    // Logged before the checks, so rejected calls appear in the trace as well.
    EAPI_REPORT_LOGF(EAPI_STATUS_SUCCESS,
                     "Id=%08I32X Offset=%04I32X BufLen=%04I32X ByteCnt=%04I32X\n", Id, Offset,
                     BufLen, ByteCnt);
    EAPI_FAIL_IF(pBuffer == nullptr, IP, "(pBuffer==NULL)");
    EAPI_FAIL_IF(ByteCnt == 0, IP, "(ByteCnt==0)");
    EAPI_FAIL_IF(BufLen == 0, IP, "(BufLen==0)");
    EApiStatus_t noted = EAPI_STATUS_SUCCESS;
    // Example: with BufLen 16 and ByteCnt 32, 16 bytes are read, and the call ends with MORE_DATA
    // if the read itself succeeds.
    if (ByteCnt > BufLen) {
        // Read what fits; the caller learns that there was more.
        EAPI_REPORT_ERR(EAPI_STATUS_MORE_DATA, " pBuffer Overflow PreventedByteCnt>BufLen");
        noted = EAPI_STATUS_MORE_DATA;
        ByteCnt = BufLen;
    }
    const EApiStatus_t status = EApiStorageAreaReadImpl(Id, Offset, pBuffer, ByteCnt);
    // A failure from the implementation outranks the MORE_DATA noted above.
    return status != EAPI_STATUS_SUCCESS ? status : noted;
} catch (...) {
    return CaughtException(__func__, __LINE__);
}

EApiStatus_t EAPI_CALLTYPE EApiStorageAreaWrite(EApiId_t Id, uint32_t Offset, void* pBuffer,
                                                uint32_t ByteCnt) try {
    const std::lock_guard<std::recursive_mutex> serialised(VelmarCallLock());
    EAPI_REQUIRE_INITIALISED();
    EAPI_REPORT_LOGF(EAPI_STATUS_SUCCESS, "Id=%08I32X Offset=%04I32X ByteCnt=%04I32X\n", Id, Offset,
                     ByteCnt);
    EAPI_FAIL_IF(pBuffer == nullptr, IP, "(pBuffer==NULL)");
    // No buffer length is passed here, so ByteCnt is the only bound on the bytes taken from
    // pBuffer.
    EAPI_FAIL_IF(ByteCnt == 0, IP, "(ByteCnt==0)");
    return EApiStorageAreaWriteImpl(Id, Offset, pBuffer, ByteCnt);
} catch (...) {
    return CaughtException(__func__, __LINE__);
}

// ---- I2C front end: only the external bus exists, and every transfer is one raw EC
// write-then-read. Counts include the address byte.

EApiStatus_t EAPI_CALLTYPE EApiI2CGetBusCap(EApiId_t Id, uint32_t* pMaxBlkLen) try {
    const std::lock_guard<std::recursive_mutex> serialised(VelmarCallLock());
    EAPI_REQUIRE_INITIALISED();
    EAPI_FAIL_IF(pMaxBlkLen == nullptr, IP, "(pMaxBlkLen==NULL)");
    // The output is set to 0 before the refusal, so a caller that ignores the status sees no
    // usable block length.
    if (Id != EAPI_ID_I2C_EXTERNAL) {
        *pMaxBlkLen = 0;
        EAPI_REPORT_ERR(EAPI_STATUS_UNSUPPORTED, "Unsupported I2C Bus");
        return EAPI_STATUS_UNSUPPORTED;
    }
    return EApiI2CGetBusCapImplEC(Id, pMaxBlkLen);
} catch (...) {
    return CaughtException(__func__, __LINE__);
}

EApiStatus_t EAPI_CALLTYPE EApiI2CWriteReadRaw(EApiId_t Id, uint8_t Addr, void* pWBuffer,
                                               uint32_t WriteBCnt, void* pRBuffer, uint32_t RBufLen,
                                               uint32_t ReadBCnt) try {
    const std::lock_guard<std::recursive_mutex> serialised(VelmarCallLock());
    EAPI_REQUIRE_INITIALISED();
    // A count of 1 is the address byte alone and needs no buffer, so buffers are required only for
    // counts above 1.
    EAPI_FAIL_IF(WriteBCnt > 1 && pWBuffer == nullptr, IP, "pWBuffer is NULL");
    EAPI_FAIL_IF(ReadBCnt > 1 && pRBuffer == nullptr, IP, "pRBuffer is NULL");
    EAPI_FAIL_IF(ReadBCnt > 1 && RBufLen == 0, IP, "RBufLen is ZERO");
    // At least one direction must carry something, even if only the address byte.
    EAPI_FAIL_IF(WriteBCnt == 0 && ReadBCnt == 0, IP, "NO READ NO WRITE");
    EApiStatus_t noted = EAPI_STATUS_SUCCESS;
    // RBufLen + 1 in 64 bits: a buffer of 2^32 - 1 bytes must not wrap to a limit of 0.
    if (uint64_t{ReadBCnt} > uint64_t{RBufLen} + 1) {
        EAPI_REPORT_ERR(EAPI_STATUS_MORE_DATA, " pBuffer Overflow PreventedReadBCnt>RBufLen+1");
        noted = EAPI_STATUS_MORE_DATA;
        // No wrap is possible here: the branch runs only when RBufLen + 1 < ReadBCnt ≤ UINT32_MAX.
        // Example: RBufLen 4 with ReadBCnt 10 becomes 5, the address byte plus 4 data bytes, and
        // MORE_DATA is noted.
        ReadBCnt = RBufLen + 1;  // exactly RBufLen bytes are read
    }
    // The bus is checked after the count clamp, so a MORE_DATA report can come before an
    // UNSUPPORTED return.
    EAPI_FAIL_IF(Id != EAPI_ID_I2C_EXTERNAL, EAPI_STATUS_UNSUPPORTED, "Unsupported I2C Bus");
    const EApiStatus_t status =
        EApiI2CWriteReadImplEC(0, Addr, pWBuffer, WriteBCnt, pRBuffer, ReadBCnt);
    // As in EApiStorageAreaRead, a failed transfer replaces the noted MORE_DATA.
    return status != EAPI_STATUS_SUCCESS ? status : noted;
} catch (...) {
    return CaughtException(__func__, __LINE__);
}

EApiStatus_t EAPI_CALLTYPE EApiI2CReadTransfer(EApiId_t Id, uint32_t Addr, uint32_t Cmd,
                                               void* pBuffer, uint32_t BufLen,
                                               uint32_t ByteCnt) try {
    const std::lock_guard<std::recursive_mutex> serialised(VelmarCallLock());
    EAPI_REQUIRE_INITIALISED();
    EAPI_FAIL_IF(pBuffer == nullptr, IP, "(pBuffer==NULL)");
    EAPI_FAIL_IF(BufLen == 0, IP, "(BufLen==0)");
    EAPI_FAIL_IF(ByteCnt == 0, IP, "(ByteCnt==0)");
    // The write side carries the address byte plus the prefix, hence prefix.length + 1. With no
    // prefix the count is 1, so the raw call does not require a write buffer.
    I2cPrefix prefix = I2cBuildPrefix(Addr, Cmd);
    // ByteCnt + 1 saturates instead of wrapping to 0; the raw transfer cuts it to the buffer.
    const uint32_t readCount = ByteCnt == UINT32_MAX ? UINT32_MAX : ByteCnt + 1;
    // The nested call takes the recursive lock again, checks initialisation again and checks the
    // bus. Example: Addr 0x50, standard command 0x10, ByteCnt 8 and BufLen 4 give a write count of
    // 2 and a read count of 9, which the raw call cuts to 5 and reports as MORE_DATA.
    return EApiI2CWriteReadRaw(Id, prefix.address, prefix.bytes, prefix.length + 1, pBuffer, BufLen,
                               readCount);
} catch (...) {
    return CaughtException(__func__, __LINE__);
}

EApiStatus_t EAPI_CALLTYPE EApiI2CWriteTransfer(EApiId_t Id, uint32_t Addr, uint32_t Cmd,
                                                void* pBuffer, uint32_t ByteCnt) try {
    const std::lock_guard<std::recursive_mutex> serialised(VelmarCallLock());
    EAPI_REQUIRE_INITIALISED();
    EAPI_FAIL_IF(pBuffer == nullptr, IP, "(pBuffer==NULL)");
    EAPI_FAIL_IF(ByteCnt == 0, IP, "(ByteCnt==0)");
    const I2cPrefix prefix = I2cBuildPrefix(Addr, Cmd);
    // Prefix, data and address byte must fit the raw transfer's 32-bit count; refused before
    // a working buffer of that size is asked for.
    const uint64_t writeCount = uint64_t{prefix.length} + ByteCnt + 1;
    EAPI_FAIL_IF(writeCount > UINT32_MAX, IP, "WriteBCnt Overflow");
    // A transfer the bus refuses anyway is refused before the caller's bytes are copied: the
    // length it claims may be more than its buffer holds.
    if (writeCount > I2cEcCountLimit()) {
        // Inside the early refusal the bus is still checked first, so an unsupported bus answers
        // UNSUPPORTED rather than INVALID_BLOCK_LENGTH, the same order as on the normal path.
        EAPI_FAIL_IF(Id != EAPI_ID_I2C_EXTERNAL, EAPI_STATUS_UNSUPPORTED, "Unsupported I2C Bus");
        EAPI_REPORT_ERR(EAPI_STATUS_INVALID_BLOCK_LENGTH, "WriteBCnt>(pMaxBlkLen+1)");
        return EAPI_STATUS_INVALID_BLOCK_LENGTH;
    }

    // Sized for the largest possible prefix, not the actual one. The SIZE_MAX test matters where
    // size_t has 32 bits, because the cast would otherwise truncate the size.
    const uint64_t bufferSize = uint64_t{ByteCnt} + kI2cMaxPrefix;
    // The nothrow allocation turns a shortage into a null pointer, which the next check answers
    // with ALLOC_ERROR instead of leaving it to the exception path.
    std::unique_ptr<uint8_t[]> working(
        bufferSize <= SIZE_MAX ? new (std::nothrow) uint8_t[static_cast<size_t>(bufferSize)]
                               : nullptr);
    EAPI_FAIL_IF(working == nullptr, EAPI_STATUS_ALLOC_ERROR, "Error Allocating Memory");
    void* data = pBuffer;
    if (prefix.length != 0) {
        // The prefix is placed ahead of the caller's bytes because the transfer takes a single
        // contiguous write buffer.
        std::memcpy(working.get(), prefix.bytes, prefix.length);
        std::memcpy(working.get() + prefix.length, pBuffer, ByteCnt);
        data = working.get();
    } else {
        working.reset();  // nothing to put in front: the caller's bytes go out as they are
    }
    // The working buffer is released by the unique_ptr on this return as well as after the
    // transfer.
    EAPI_FAIL_IF(Id != EAPI_ID_I2C_EXTERNAL, EAPI_STATUS_UNSUPPORTED, "Unsupported I2C Bus");
    // The narrowing cast fits because counts above UINT32_MAX were refused earlier. The null read
    // buffer with count 0 makes this a write-only transfer.
    return EApiI2CWriteReadImplEC(0, prefix.address, data, static_cast<uint32_t>(writeCount),
                                  nullptr, 0);
} catch (...) {
    return CaughtException(__func__, __LINE__);
}

EApiStatus_t EAPI_CALLTYPE EApiI2CProbeDevice(EApiId_t Id, uint32_t Addr) try {
    const std::lock_guard<std::recursive_mutex> serialised(VelmarCallLock());
    EAPI_REQUIRE_INITIALISED();
    // Without a command the prefix holds only the low byte of a 10-bit address, so the probe
    // writes 2 bytes for a 10-bit address and 1 byte otherwise.
    I2cPrefix prefix = I2cBuildPrefix(Addr, EAPI_I2C_NO_CMD);
    EAPI_FAIL_IF(Id != EAPI_ID_I2C_EXTERNAL, EAPI_STATUS_UNSUPPORTED, "Unsupported I2C Bus");
    // The address alone: the EC's status tells whether a device acknowledged.
    return EApiI2CWriteReadImplEC(0, prefix.address, prefix.bytes, prefix.length + 1, nullptr, 0);
} catch (...) {
    return CaughtException(__func__, __LINE__);
}

// ---- Watchdog: handed to the back end the profile's WDT selector names.

EApiStatus_t EAPI_CALLTYPE EApiWDogGetCap(uint32_t* pMaxDelay, uint32_t* pMaxEventTimeout,
                                          uint32_t* pMaxResetTimeout) try {
    const std::lock_guard<std::recursive_mutex> serialised(VelmarCallLock());
    EAPI_REQUIRE_INITIALISED();
    // Any one or two of the outputs may be null; only all three together are refused.
    EAPI_FAIL_IF(pMaxDelay == nullptr && pMaxEventTimeout == nullptr && pMaxResetTimeout == nullptr,
                 IP, "((pMaxDelay==NULL)&&(pMaxEventTimeout==NULL)&&(pMaxResetTimeout==NULL))");
    // The back end is looked up after the argument checks, so bad arguments report
    // INVALID_PARAMETER even when no watchdog exists.
    const WatchdogBackend* wdt = SelectedWatchdog();
    EAPI_FAIL_IF(wdt == nullptr, EAPI_STATUS_UNSUPPORTED, "Watchdog Unsupported");
    // The implementation writes all three.
    uint32_t scratchDelay = 0;
    uint32_t scratchEvent = 0;
    uint32_t scratchReset = 0;
    return wdt->getCap(pMaxDelay != nullptr ? pMaxDelay : &scratchDelay,
                       pMaxEventTimeout != nullptr ? pMaxEventTimeout : &scratchEvent,
                       pMaxResetTimeout != nullptr ? pMaxResetTimeout : &scratchReset);
} catch (...) {
    return CaughtException(__func__, __LINE__);
}

EApiStatus_t EAPI_CALLTYPE EApiWDogTrigger(void) try {
    const std::lock_guard<std::recursive_mutex> serialised(VelmarCallLock());
    EAPI_REQUIRE_INITIALISED();
    const WatchdogBackend* wdt = SelectedWatchdog();
    EAPI_FAIL_IF(wdt == nullptr, EAPI_STATUS_UNSUPPORTED, "Watchdog Unsupported");
    return wdt->trigger();
} catch (...) {
    return CaughtException(__func__, __LINE__);
}

EApiStatus_t EAPI_CALLTYPE EApiWDogStart(uint32_t Delay, uint32_t EventTimeout,
                                         uint32_t ResetTimeout) try {
    const std::lock_guard<std::recursive_mutex> serialised(VelmarCallLock());
    EAPI_REQUIRE_INITIALISED();
    const WatchdogBackend* wdt = SelectedWatchdog();
    EAPI_FAIL_IF(wdt == nullptr, EAPI_STATUS_UNSUPPORTED, "Watchdog Unsupported");
    // The three times go to the back end unchecked; any range limits are the back end's to apply.
    return wdt->start(Delay, EventTimeout, ResetTimeout);
} catch (...) {
    return CaughtException(__func__, __LINE__);
}

EApiStatus_t EAPI_CALLTYPE EApiWDogStop(void) try {
    const std::lock_guard<std::recursive_mutex> serialised(VelmarCallLock());
    EAPI_REQUIRE_INITIALISED();
    const WatchdogBackend* wdt = SelectedWatchdog();
    EAPI_FAIL_IF(wdt == nullptr, EAPI_STATUS_UNSUPPORTED, "Watchdog Unsupported");
    return wdt->stop();
} catch (...) {
    return CaughtException(__func__, __LINE__);
}

// ---- GPIO: handed to the back end the profile's GPIO selector names.

EApiStatus_t EAPI_CALLTYPE EApiGPIOGetLevel(EApiId_t Id, uint32_t Bitmask, uint32_t* pLevel) try {
    const std::lock_guard<std::recursive_mutex> serialised(VelmarCallLock());
    EAPI_REQUIRE_INITIALISED();
    // Bitmask is checked before the pointer, so a call with both wrong reports the zero mask.
    EAPI_FAIL_IF(Bitmask == 0, IP, "(Bitmask==0)");
    EAPI_FAIL_IF(pLevel == nullptr, IP, "(pLevel==NULL)");
    const GpioBackend* gpio = SelectedGpio();
    EAPI_FAIL_IF(gpio == nullptr, EAPI_STATUS_UNSUPPORTED, "GPIO Unsupported");
    return gpio->getLevel(Id, Bitmask, pLevel);
} catch (...) {
    return CaughtException(__func__, __LINE__);
}

EApiStatus_t EAPI_CALLTYPE EApiGPIOSetLevel(EApiId_t Id, uint32_t Bitmask, uint32_t Level) try {
    const std::lock_guard<std::recursive_mutex> serialised(VelmarCallLock());
    EAPI_REQUIRE_INITIALISED();
    EAPI_FAIL_IF(Bitmask == 0, IP, "(Bitmask==0)");
    const GpioBackend* gpio = SelectedGpio();
    EAPI_FAIL_IF(gpio == nullptr, EAPI_STATUS_UNSUPPORTED, "GPIO Unsupported");
    // Level is passed on unchecked; only the bits the mask selects are for the back end to use.
    return gpio->setLevel(Id, Bitmask, Level);
} catch (...) {
    return CaughtException(__func__, __LINE__);
}

EApiStatus_t EAPI_CALLTYPE EApiGPIOGetDirection(EApiId_t Id, uint32_t Bitmask,
                                                uint32_t* pDirection) try {
    const std::lock_guard<std::recursive_mutex> serialised(VelmarCallLock());
    EAPI_REQUIRE_INITIALISED();
    EAPI_FAIL_IF(Bitmask == 0, IP, "(Bitmask==0)");
    EAPI_FAIL_IF(pDirection == nullptr, IP, "(pDirection==NULL)");
    const GpioBackend* gpio = SelectedGpio();
    EAPI_FAIL_IF(gpio == nullptr, EAPI_STATUS_UNSUPPORTED, "GPIO Unsupported");
    return gpio->getDirection(Id, Bitmask, pDirection);
} catch (...) {
    return CaughtException(__func__, __LINE__);
}

EApiStatus_t EAPI_CALLTYPE EApiGPIOSetDirection(EApiId_t Id, uint32_t Bitmask,
                                                uint32_t Direction) try {
    const std::lock_guard<std::recursive_mutex> serialised(VelmarCallLock());
    EAPI_REQUIRE_INITIALISED();
    EAPI_FAIL_IF(Bitmask == 0, IP, "(Bitmask==0)");
    const GpioBackend* gpio = SelectedGpio();
    EAPI_FAIL_IF(gpio == nullptr, EAPI_STATUS_UNSUPPORTED, "GPIO Unsupported");
    // Direction is passed on unchecked, in the same way as Level in EApiGPIOSetLevel.
    return gpio->setDirection(Id, Bitmask, Direction);
} catch (...) {
    return CaughtException(__func__, __LINE__);
}

EApiStatus_t EAPI_CALLTYPE EApiGPIOGetDirectionCaps(EApiId_t Id, uint32_t* pInputs,
                                                    uint32_t* pOutputs) try {
    const std::lock_guard<std::recursive_mutex> serialised(VelmarCallLock());
    EAPI_REQUIRE_INITIALISED();
    // As with the storage and watchdog capabilities, either output may be null and the scratch
    // variables stand in for it.
    EAPI_FAIL_IF(pOutputs == nullptr && pInputs == nullptr, IP,
                 "((pOutputs==NULL)&&(pInputs==NULL))");
    const GpioBackend* gpio = SelectedGpio();
    EAPI_FAIL_IF(gpio == nullptr, EAPI_STATUS_UNSUPPORTED, "GPIO Unsupported");
    uint32_t scratchInputs = 0;
    uint32_t scratchOutputs = 0;
    return gpio->getDirectionCaps(Id, pInputs != nullptr ? pInputs : &scratchInputs,
                                  pOutputs != nullptr ? pOutputs : &scratchOutputs);
} catch (...) {
    return CaughtException(__func__, __LINE__);
}

}  // extern "C"
