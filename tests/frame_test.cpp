// The exported frame: the initialised test, every argument check in its order with its
// status and message, nothing written on a failed check, the API-version answer, the
// hand-over by the back-end selectors, the storage read cut to the buffer, and exceptions
// from below ending as a status; and the report formats.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "include/EApi.h"
#include "lib/eapitrace.h"
#include "lib/velmarstate.h"
#include "tests/support/fake_platform.h"
#include "tests/support/trace_recorder.h"

namespace {

using testing_support::FakeEcDevice;
using testing_support::FakePlatform;
using testing_support::TraceRecorder;

// Pattern preset in every out-parameter and buffer byte; finding it afterwards means the call
// wrote nothing there. IP shortens the invalid-parameter status the checks return.
constexpr uint32_t kUntouched = 0xA5A5A5A5;
constexpr uint8_t kUntouchedByte = 0xA5;
constexpr EApiStatus_t IP = EAPI_STATUS_INVALID_PARAMETER;

// Every out-parameter a call could write, preset to a pattern.
struct Outs {
    uint32_t a = kUntouched;
    uint32_t b = kUntouched;
    uint32_t c = kUntouched;
    uint8_t buffer[16];
    Outs() { std::memset(buffer, kUntouchedByte, sizeof buffer); }
    bool Untouched() const {
        // A freshly built Outs supplies the pattern-filled buffer to compare against.
        const Outs fresh;
        return a == kUntouched && b == kUntouched && c == kUntouched &&
               std::memcmp(buffer, fresh.buffer, sizeof buffer) == 0;
    }
};

// A named call into the frame; the lambdas capture nothing, so they convert to this plain function
// pointer.
struct FrameCall {
    const char* function;
    EApiStatus_t (*call)(Outs&);
};

// Each exported function but EApiLibInitialize with arguments that pass every check.
const FrameCall kValidCalls[] = {
    {"EApiLibUnInitialize", [](Outs&) { return EApiLibUnInitialize(); }},
    {"EApiBoardGetStringA",
     [](Outs& o) {
         // The length is in and out: it goes in as the buffer size and is put back to the pattern
         // if unchanged, so Untouched() flags only a call that rewrote the length or the buffer.
         o.a = sizeof o.buffer;
         const EApiStatus_t s = EApiBoardGetStringA(0, reinterpret_cast<char*>(o.buffer), &o.a);
         o.a = o.a == sizeof o.buffer ? kUntouched : o.a;
         return s;
     }},
    {"EApiBoardGetValue", [](Outs& o) { return EApiBoardGetValue(1, &o.a); }},
    {"EApiVgaGetBacklightEnable", [](Outs& o) { return EApiVgaGetBacklightEnable(0, &o.a); }},
    {"EApiVgaSetBacklightEnable", [](Outs&) { return EApiVgaSetBacklightEnable(0, 0); }},
    {"EApiVgaGetBacklightBrightness",
     [](Outs& o) { return EApiVgaGetBacklightBrightness(0, &o.a); }},
    {"EApiVgaSetBacklightBrightness", [](Outs&) { return EApiVgaSetBacklightBrightness(0, 9); }},
    {"EApiStorageCap", [](Outs& o) { return EApiStorageCap(0, &o.a, &o.b); }},
    {"EApiStorageAreaRead", [](Outs& o) { return EApiStorageAreaRead(0, 0, o.buffer, 4, 4); }},
    {"EApiStorageAreaWrite",
     [](Outs&) {
         // Write calls need a source, so they use a local array and leave Outs alone.
         uint8_t data[2] = {1, 2};
         return EApiStorageAreaWrite(0, 0, data, 2);
     }},
    {"EApiI2CGetBusCap", [](Outs& o) { return EApiI2CGetBusCap(0, &o.a); }},
    {"EApiI2CWriteReadRaw",
     [](Outs& o) { return EApiI2CWriteReadRaw(0, 0xA0, nullptr, 1, o.buffer, 4, 3); }},
    {"EApiI2CReadTransfer",
     [](Outs& o) { return EApiI2CReadTransfer(0, 0xA0, 0x10, o.buffer, 4, 2); }},
    {"EApiI2CWriteTransfer",
     [](Outs&) {
         uint8_t data[2] = {1, 2};
         return EApiI2CWriteTransfer(0, 0xA0, 0x10, data, 2);
     }},
    {"EApiI2CProbeDevice", [](Outs&) { return EApiI2CProbeDevice(0, 0xA0); }},
    {"EApiWDogGetCap", [](Outs& o) { return EApiWDogGetCap(&o.a, &o.b, &o.c); }},
    {"EApiWDogTrigger", [](Outs&) { return EApiWDogTrigger(); }},
    {"EApiWDogStart", [](Outs&) { return EApiWDogStart(10, 20, 30); }},
    {"EApiWDogStop", [](Outs&) { return EApiWDogStop(); }},
    {"EApiGPIOGetLevel", [](Outs& o) { return EApiGPIOGetLevel(0, 1, &o.a); }},
    {"EApiGPIOSetLevel", [](Outs&) { return EApiGPIOSetLevel(0, 1, 1); }},
    {"EApiGPIOGetDirection", [](Outs& o) { return EApiGPIOGetDirection(0, 1, &o.a); }},
    {"EApiGPIOSetDirection", [](Outs&) { return EApiGPIOSetDirection(0, 1, 1); }},
    {"EApiGPIOGetDirectionCaps", [](Outs& o) { return EApiGPIOGetDirectionCaps(0, &o.a, &o.b); }},
};

// Adds the status and the trace message that the deciding check must produce.
struct FailingCheck {
    const char* function;
    EApiStatus_t (*call)(Outs&);
    EApiStatus_t status;
    const char* message;
};

// Argument combinations that fail, with the check that must decide. Ids outside every table
// show that the arguments are checked before the identifier.
const FailingCheck kFailingChecks[] = {
    {"EApiBoardGetStringA",
     [](Outs& o) { return EApiBoardGetStringA(0, reinterpret_cast<char*>(o.buffer), nullptr); }, IP,
     "(pBufLen==NULL)"},
    {"EApiBoardGetStringA", [](Outs&) { return EApiBoardGetStringA(0, nullptr, nullptr); }, IP,
     "(pBufLen==NULL)"},
    {"EApiBoardGetStringA",
     [](Outs& o) {
         // A non-zero length with a null buffer must be refused even for an id outside every
         // table; a zero length with a null buffer, by contrast, is let through to ask for the
         // length needed.
         o.a = 5;
         const EApiStatus_t s = EApiBoardGetStringA(0x77, nullptr, &o.a);
         o.a = o.a == 5 ? kUntouched : o.a;
         return s;
     },
     IP, "pBuffer is NULL"},
    {"EApiBoardGetValue", [](Outs&) { return EApiBoardGetValue(0, nullptr); }, IP,
     "(pValue==NULL)"},
    {"EApiBoardGetValue", [](Outs&) { return EApiBoardGetValue(0x777, nullptr); }, IP,
     "(pValue==NULL)"},
    {"EApiVgaGetBacklightEnable", [](Outs&) { return EApiVgaGetBacklightEnable(5, nullptr); }, IP,
     "(pEnable==NULL)"},
    {"EApiVgaSetBacklightEnable", [](Outs&) { return EApiVgaSetBacklightEnable(0, 1); }, IP,
     "Enable Invalid Value"},
    {"EApiVgaSetBacklightEnable", [](Outs&) { return EApiVgaSetBacklightEnable(5, 0xFFFFFFFE); },
     IP, "Enable Invalid Value"},
    {"EApiVgaGetBacklightBrightness",
     [](Outs&) { return EApiVgaGetBacklightBrightness(5, nullptr); }, IP, "(pBright==NULL)"},
    {"EApiVgaSetBacklightBrightness", [](Outs&) { return EApiVgaSetBacklightBrightness(0, 256); },
     IP, "Brightness Invalid Value"},
    {"EApiStorageCap", [](Outs&) { return EApiStorageCap(0x55, nullptr, nullptr); }, IP,
     "((pBlockLength==NULL)&&(pStorageSize==NULL))"},
    {"EApiStorageAreaRead", [](Outs&) { return EApiStorageAreaRead(0, 0, nullptr, 4, 4); }, IP,
     "(pBuffer==NULL)"},
    {"EApiStorageAreaRead", [](Outs&) { return EApiStorageAreaRead(0, 0, nullptr, 0, 0); }, IP,
     "(pBuffer==NULL)"},
    {"EApiStorageAreaRead", [](Outs& o) { return EApiStorageAreaRead(0, 0, o.buffer, 0, 0); }, IP,
     "(ByteCnt==0)"},
    {"EApiStorageAreaRead", [](Outs& o) { return EApiStorageAreaRead(9, 0, o.buffer, 0, 4); }, IP,
     "(BufLen==0)"},
    {"EApiStorageAreaWrite", [](Outs&) { return EApiStorageAreaWrite(0, 0, nullptr, 0); }, IP,
     "(pBuffer==NULL)"},
    {"EApiStorageAreaWrite", [](Outs& o) { return EApiStorageAreaWrite(9, 0, o.buffer, 0); }, IP,
     "(ByteCnt==0)"},
    {"EApiWDogGetCap", [](Outs&) { return EApiWDogGetCap(nullptr, nullptr, nullptr); }, IP,
     "((pMaxDelay==NULL)&&(pMaxEventTimeout==NULL)&&(pMaxResetTimeout==NULL))"},
    {"EApiGPIOGetLevel", [](Outs& o) { return EApiGPIOGetLevel(0, 0, &o.a); }, IP, "(Bitmask==0)"},
    {"EApiGPIOGetLevel", [](Outs&) { return EApiGPIOGetLevel(0, 0, nullptr); }, IP, "(Bitmask==0)"},
    {"EApiGPIOGetLevel", [](Outs&) { return EApiGPIOGetLevel(0x99, 1, nullptr); }, IP,
     "(pLevel==NULL)"},
    {"EApiGPIOSetLevel", [](Outs&) { return EApiGPIOSetLevel(0, 0, 1); }, IP, "(Bitmask==0)"},
    {"EApiGPIOGetDirection", [](Outs& o) { return EApiGPIOGetDirection(0, 0, &o.a); }, IP,
     "(Bitmask==0)"},
    {"EApiGPIOGetDirection", [](Outs&) { return EApiGPIOGetDirection(0x99, 1, nullptr); }, IP,
     "(pDirection==NULL)"},
    {"EApiGPIOSetDirection", [](Outs&) { return EApiGPIOSetDirection(0, 0, 0); }, IP,
     "(Bitmask==0)"},
    {"EApiGPIOGetDirectionCaps",
     [](Outs&) { return EApiGPIOGetDirectionCaps(0, nullptr, nullptr); }, IP,
     "((pOutputs==NULL)&&(pInputs==NULL))"},
};

// Library state is global, so it is reset both before and after each test, keeping one test's
// initialisation or profile out of the next.
class FrameTest : public ::testing::Test {
  protected:
    void SetUp() override { VelmarResetState(); }
    void TearDown() override { VelmarResetState(); }

    // The frame reads only the flag; the open EC handle lets the EC families reach the fake.
    void MarkInitialised() {
        Velmar().lib.initialised = 1;
        // The handle comes from the fake's router, so EC requests are counted in board.ec.
        Velmar().lib.ecHandle = board.router.Open("\\\\.\\HELVAC", 0, 0, 0);
        // No TOLMAR device: calls sent to that back end fail without reaching the EC.
        Velmar().lib.tolmarHandle = win::kInvalidHandle;
    }

    FakePlatform board;
    TraceRecorder trace;
};

TEST_F(FrameTest, EveryFunctionRefusesWhileNotInitialised) {
    for (const FrameCall& c : kValidCalls) {
        SCOPED_TRACE(c.function);
        // Reports are cleared per call so that the single expected report belongs to this
        // function.
        trace.Clear();
        Outs outs;
        EXPECT_EQ(c.call(outs), EAPI_STATUS_NOT_INITIALIZED);
        EXPECT_TRUE(outs.Untouched());
        ASSERT_EQ(trace.reports().size(), 1u);
        EXPECT_EQ(trace.reports()[0].level, 'E');
        // (EApiLibUnInitialize reports from its implementation.)
        EXPECT_EQ(trace.reports()[0].operation.rfind(c.function, 0), 0u);
        EXPECT_EQ(trace.reports()[0].status, EAPI_STATUS_NOT_INITIALIZED);
        EXPECT_EQ(trace.reports()[0].message, "Library Uninitialized\n");
    }
    // None of the refused calls reached the EC.
    EXPECT_EQ(board.ec.requests, 0);
}

TEST_F(FrameTest, FailingChecksDecideInOrderAndWriteNothing) {
    MarkInitialised();
    for (const FailingCheck& c : kFailingChecks) {
        SCOPED_TRACE(std::string(c.function) + " " + c.message);
        trace.Clear();
        Outs outs;
        EXPECT_EQ(c.call(outs), c.status);
        EXPECT_TRUE(outs.Untouched());
        // The last error report is the one that decided; its source must be the frame's own file.
        const auto failure = trace.Last('E');
        EXPECT_EQ(failure.operation, c.function);
        EXPECT_EQ(failure.status, c.status);
        EXPECT_EQ(failure.message, std::string(c.message) + "\n");
        EXPECT_EQ(failure.source, "lib/eapiapi.cpp");
    }
    // Every refusal came before any device access.
    EXPECT_EQ(board.ec.requests, 0);
}

TEST_F(FrameTest, ApiVersionIsTheFramesOwnAnswer) {
    MarkInitialised();
    // Zeroing the profile entry shows the answer is not read from it; there is no EC request and
    // no report either.
    Velmar().profile.RESOURCE_GET_EAPI_SPEC_VERSION = 0;
    uint32_t value = 0;
    EXPECT_EQ(EApiBoardGetValue(EAPI_ID_GET_EAPI_SPEC_VERSION, &value), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(value, 0x01000000u);
    EXPECT_EQ(board.ec.requests, 0);
    EXPECT_TRUE(trace.reports().empty());
}

TEST_F(FrameTest, BoundaryArgumentsReachTheImplementation) {
    MarkInitialised();
    uint32_t length = 0;  // a zero length with no buffer asks for the length needed
    // Only IP is ruled out: these calls must pass the frame's checks, whatever the implementation
    // then answers.
    EXPECT_NE(EApiBoardGetStringA(EAPI_ID_BOARD_PLATFORM_TYPE_STR, nullptr, &length), IP);
    EXPECT_NE(length, 0u);
    // 255 is accepted where 256 was refused, and the OFF constant where 1 was refused.
    EXPECT_NE(EApiVgaSetBacklightBrightness(0, 255), IP);
    EXPECT_NE(EApiVgaSetBacklightEnable(0, EAPI_BACKLIGHT_SET_OFF), IP);
    EXPECT_FALSE(trace.HasMessage("pBuffer is NULL\n"));
    EXPECT_FALSE(trace.HasMessage("Brightness Invalid Value\n"));
    EXPECT_FALSE(trace.HasMessage("Enable Invalid Value\n"));
}

TEST_F(FrameTest, UnconfiguredBackEndsAnswerUnsupportedAfterTheirChecks) {
    MarkInitialised();
    // Selectors 0, 1 and 5 name no configured back end; each watchdog and GPIO call then answers
    // UNSUPPORTED and writes nothing.
    for (uint32_t selector : {0u, 1u, 5u}) {
        Velmar().profile.WDT = selector;
        Velmar().profile.GPIO = selector;
        for (const FrameCall& c : kValidCalls) {
            const std::string name = c.function;
            // Only watchdog and GPIO calls are tried, the two families whose selectors are set
            // here.
            if (name.find("WDog") == std::string::npos && name.find("GPIO") == std::string::npos) {
                continue;
            }
            SCOPED_TRACE(name + " selector " + std::to_string(selector));
            Outs outs;
            EXPECT_EQ(c.call(outs), EAPI_STATUS_UNSUPPORTED);
            EXPECT_TRUE(outs.Untouched());
        }
    }
    // The selectors are still 5 here, yet a zero bitmask is refused as an invalid parameter.
    EXPECT_EQ(EApiGPIOGetLevel(0, 0, nullptr), IP);  // the checks still come first
    EXPECT_EQ(board.ec.requests, 0);
}

TEST_F(FrameTest, SelectorIsReadAtEveryCall) {
    MarkInitialised();
    Velmar().profile.WDT = kBackendEc;
    Velmar().profile.GPIO = kBackendEc;
    uint32_t level = kUntouched;
    EApiWDogTrigger();
    EApiGPIOGetLevel(0, 1, &level);
    // EC traffic after the EC-backed calls; the TOLMAR calls below must not add to it.
    const int ecRequests = board.ec.requests;
    EXPECT_GT(ecRequests, 0);

    // TOLMAR has no device here: those calls fail without touching the EC.
    Velmar().profile.WDT = kBackendTolmar;
    Velmar().profile.GPIO = kBackendTolmar;
    EApiWDogTrigger();
    EApiGPIOGetLevel(0, 1, &level);
    EXPECT_EQ(board.ec.requests, ecRequests);

    // The selector is read again on this call: set to 4, the trigger answers UNSUPPORTED and still
    // makes no EC request.
    Velmar().profile.WDT = 4;
    EXPECT_EQ(EApiWDogTrigger(), EAPI_STATUS_UNSUPPORTED);
    EXPECT_EQ(board.ec.requests, ecRequests);
}

TEST_F(FrameTest, ScratchVariablesStandInForNullOutParameters) {
    MarkInitialised();
    Velmar().profile.WDT = kBackendEc;
    Velmar().profile.GPIO = kBackendEc;
    uint32_t reset = kUntouched;
    // Only one pointer is given; the checks allow null ones as long as not all are, and the call
    // must still succeed and fill the one given.
    EXPECT_EQ(EApiWDogGetCap(nullptr, nullptr, &reset), EAPI_STATUS_SUCCESS);
    EXPECT_NE(reset, kUntouched);

    uint32_t outputs = kUntouched;
    EXPECT_EQ(EApiGPIOGetDirectionCaps(EAPI_ID_GPIO_BANK00, nullptr, &outputs),
              EAPI_STATUS_SUCCESS);
    EXPECT_NE(outputs, kUntouched);

    uint32_t blockLength = kUntouched;
    EXPECT_EQ(EApiStorageCap(EAPI_ID_STORAGE_STD, nullptr, &blockLength), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(blockLength, 1u);
}

TEST_F(FrameTest, StorageReadIsCutToTheBuffer) {
    MarkInitialised();
    for (uint16_t i = 0; i < 16; ++i) {
        // Fills the fake's EC registers from 0x0510 with 0x30 upward; the expectations tie offset
        // 0x10 of the standard area to register 0x0510.
        board.ec.regs[static_cast<uint16_t>(0x0510 + i)] = static_cast<uint8_t>(0x30 + i);
    }
    Outs outs;
    // ByteCnt 10 over BufLen 4: four bytes are copied, byte 4 keeps the pattern, and MORE_DATA is
    // returned.
    EXPECT_EQ(EApiStorageAreaRead(EAPI_ID_STORAGE_STD, 0x10, outs.buffer, 4, 10),
              EAPI_STATUS_MORE_DATA);
    EXPECT_EQ(outs.buffer[0], 0x30);
    EXPECT_EQ(outs.buffer[3], 0x33);
    EXPECT_EQ(outs.buffer[4], kUntouchedByte);
    // The first report, level 'L', logs the arguments; the second records the cut with MORE_DATA.
    ASSERT_GE(trace.reports().size(), 2u);
    EXPECT_EQ(trace.reports()[0].level, 'L');
    EXPECT_EQ(trace.reports()[0].message, "Id=00000000 Offset=0010 BufLen=0004 ByteCnt=000A\n");
    EXPECT_EQ(trace.reports()[1].status, EAPI_STATUS_MORE_DATA);
    EXPECT_EQ(trace.reports()[1].message, " pBuffer Overflow PreventedByteCnt>BufLen\n");

    // The implementation's failure wins over the cut.
    EXPECT_EQ(EApiStorageAreaRead(0x1234, 0, outs.buffer, 4, 10), EAPI_STATUS_UNSUPPORTED);
    // With BufLen equal to ByteCnt there is nothing to cut, so the read succeeds.
    EXPECT_EQ(EApiStorageAreaRead(EAPI_ID_STORAGE_STD, 0, outs.buffer, 16, 16),
              EAPI_STATUS_SUCCESS);
}

TEST_F(FrameTest, StorageReportsCarryTheArgumentsInHex) {
    MarkInitialised();
    uint8_t buffer[4] = {};
    // The id prints as eight hex digits, offset, BufLen and ByteCnt as four.
    EApiStorageAreaRead(EAPI_ID_STORAGE_ZEP, 0x7F, buffer, sizeof buffer, 1);
    EXPECT_EQ(trace.reports().front().message,
              "Id=FB068168 Offset=007F BufLen=0004 ByteCnt=0001\n");
    trace.Clear();
    // The offset widens past four digits rather than being cut (0x12345 prints as 12345), and the
    // write report has no BufLen.
    EApiStorageAreaWrite(EAPI_ID_STORAGE_ZEP, 0x12345, buffer, 2);
    EXPECT_EQ(trace.reports().front().level, 'L');
    EXPECT_EQ(trace.reports().front().message, "Id=FB068168 Offset=12345 ByteCnt=0002\n");
}

// A device layer that throws, as a backend might on exhaustion or a broken store.
class ThrowingDevice : public platform::DeviceIo {
  public:
    // Chooses what Throw raises: bad_alloc when set, runtime_error otherwise.
    bool badAlloc = false;
    // Every device entry point throws, so whatever reaches the device layer fails.
    win::Handle Open(const char*, uint32_t, uint32_t, uint32_t) override { Throw(); }
    bool Control(win::Handle, uint32_t, const void*, uint32_t, void*, uint32_t,
                 uint32_t*) override {
        Throw();
    }
    bool Close(win::Handle) override { Throw(); }

  private:
    // [[noreturn]] lets the overrides end without returning a value.
    [[noreturn]] void Throw() {
        if (badAlloc) {
            throw std::bad_alloc();
        }
        throw std::runtime_error("device layer broke");
    }
};

TEST_F(FrameTest, ExceptionsFromBelowEndAsAStatus) {
    ThrowingDevice device;
    // Services().device holds a pointer to this local, so it must outlive every call below.
    platform::Services().device = &device;
    // Initialisation reaches the throwing device; that ends as EAPI_STATUS_ERROR and the library
    // stays uninitialised.
    EXPECT_EQ(EApiLibInitialize(), EAPI_STATUS_ERROR);
    EXPECT_EQ(trace.Last('E').operation, "EApiLibInitialize");
    EXPECT_EQ(Velmar().lib.initialised, 0u);

    // MarkInitialised opens through the fake's router itself, so the EC handle is valid even with
    // the throwing device installed.
    MarkInitialised();
    Velmar().profile.GPIO = kBackendEc;
    uint32_t level = kUntouched;
    // A runtime_error from below ends as EAPI_STATUS_ERROR, a bad_alloc as
    // EAPI_STATUS_ALLOC_ERROR, in EApiLibUnInitialize too.
    EXPECT_EQ(EApiGPIOGetLevel(0, 1, &level), EAPI_STATUS_ERROR);
    device.badAlloc = true;
    EXPECT_EQ(EApiGPIOGetLevel(0, 1, &level), EAPI_STATUS_ALLOC_ERROR);
    EXPECT_EQ(EApiLibUnInitialize(), EAPI_STATUS_ALLOC_ERROR);
}

TEST(TraceTest, WindowsLengthModifiersAndTheHook) {
    TraceRecorder trace;
    // The I32 and I64 length modifiers are dropped from the conversions: %08I32X of 0xABCD gives
    // 0000ABCD, %I64u of 1 << 40 gives 1099511627776, %%I32 stays literal text, and %-4I32u of 9
    // left-aligns to "9   ".
    EApiReport('L', "lib/x.cpp", "Op", 7, 5, "%08I32X|%I64u|%%I32|%-4I32u|%s", 0xABCDu,
               static_cast<unsigned long long>(1) << 40, 9u, "end");
    ASSERT_EQ(trace.reports().size(), 1u);
    EXPECT_EQ(trace.reports()[0].message, "0000ABCD|1099511627776|%I32|9   |end");
    // The status argument, 5, is recorded as given.
    EXPECT_EQ(trace.reports()[0].status, 5u);
    // The full path is reduced to lib/eapiapi.cpp, the source name the frame's reports carry, and
    // not to the part after the first lib/ directory.
    EXPECT_STREQ(EApiSourceName("/home/lib/tree/lib/eapiapi.cpp"), "lib/eapiapi.cpp");
}

}  // namespace
