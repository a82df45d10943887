// GPIO on the EC: the pin map, bit-mask checks, single-pin level rules and the
// read-modify-write of the direction and level registers, against the fake EC.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "include/EApi.h"
#include "lib/eapiimplgpioec.h"
#include "lib/velmarstate.h"
#include "tests/support/ec_family_fixture.h"
#include "tests/support/fake_ec_device.h"

namespace {

using testing_support::EcAccess;
using testing_support::EcFamilyTest;
using testing_support::R;
using testing_support::W;

// Addresses of the fake EC's direction and level registers. Bit n of each belongs to pin n. In the
// direction register a set bit marks an input: GPIO05 with direction 0x20 refuses a level set, and
// EAPI_GPIO_INPUT on GPIO03 turns 0xF0 into 0xF8.
constexpr uint16_t kDir = 0x0150;
constexpr uint16_t kLevel = 0x0151;

// Fixture over the shared EC fixture. It routes GPIO to the EC back end and lets each case restart
// from known register contents.
class GpioEcTest : public EcFamilyTest {
  protected:
    void SetUp() override {
        EcFamilyTest::SetUp();
        // Selecting the EC back end in the profile is what makes the exported EApiGPIO* calls
        // reach the functions under test, as the last test relies on.
        Velmar().profile.GPIO = kBackendEc;
    }

    // Resets the fake EC to hold only the two GPIO registers and empties the access log, the
    // failure hook and the trace. Each case's expected traffic and reports are then its own. Call
    // it before the code under test, since loop cases share one fixture.
    void Fresh(uint8_t dir, uint8_t level) {
        ec.regs.clear();
        ec.regs[kDir] = dir;
        ec.regs[kLevel] = level;
        ec.log.clear();
        ec.failWhen = nullptr;
        trace.Clear();
    }
};

// Getting a level or a direction is a single read of one register. A bank returns the register
// ANDed with the mask (0x5A & 0x0F = 0x0A). A single pin returns its bit moved to bit 0 (GPIO03 in
// 0x08 gives 1, in 0xF7 gives 0).
TEST_F(GpioEcTest, GetLevelAndDirectionReadOneRegister) {
    struct Case {
        bool direction;  // get direction instead of level
        uint32_t id;
        uint32_t bitmask;
        uint8_t reg;
        uint32_t result;
    };
    const Case cases[] = {
        {false, EAPI_ID_GPIO_GPIO03, 1, 0x08, 1},
        {false, EAPI_ID_GPIO_GPIO03, 1, 0xF7, 0},
        {false, EAPI_ID_GPIO_GPIO00, 1, 0x01, 1},
        {false, EAPI_ID_GPIO_GPIO07, 1, 0x80, 1},
        {false, EAPI_ID_GPIO_GPIO07, 1, 0x7F, 0},
        {false, EAPI_ID_GPIO_BANK00, 0x0F, 0x5A, 0x0A},
        {false, EAPI_ID_GPIO_BANK00, 0xFF, 0x5A, 0x5A},
        {true, EAPI_ID_GPIO_GPIO05, 1, 0x20, 1},
        {true, EAPI_ID_GPIO_GPIO05, 1, 0xDF, 0},
        {true, EAPI_ID_GPIO_BANK00, 0xF0, 0x3C, 0x30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.direction ? "direction" : "level") << " id " << c.id
                                        << " mask " << c.bitmask);
        const uint16_t reg = c.direction ? kDir : kLevel;
        // Zeroing both registers first means a read of the wrong register would show in the logged
        // value and in the result.
        Fresh(0, 0);
        ec.regs[reg] = c.reg;
        // A sentinel that no case expects, so a result left unwritten fails the check.
        uint32_t result = 0xDEADBEEF;
        const uint32_t status = c.direction ? EApiGPIOGetDirectionImpl(c.id, c.bitmask, &result)
                                            : EApiGPIOGetLevelImpl(c.id, c.bitmask, &result);
        EXPECT_EQ(status, EAPI_STATUS_SUCCESS);
        EXPECT_EQ(result, c.result);
        // Exactly one logged read, of the chosen register, returning the value just stored.
        EXPECT_EQ(ec.log, (std::vector<EcAccess>{R(reg, c.reg)}));
    }
}

// A failed register read is taken as 0 rather than as an error. Both calls return success and
// overwrite their outputs with 0, though every register holds 0xFF, and nothing is recorded as an
// error.
TEST_F(GpioEcTest, FailedReadCountsAsZeroAndStillSucceeds) {
    Fresh(0xFF, 0xFF);
    ec.failWhen = [](const EcAccess&) { return true; };
    uint32_t level = 0xDEADBEEF, direction = 0xDEADBEEF;
    EXPECT_EQ(EApiGPIOGetLevelImpl(EAPI_ID_GPIO_BANK00, 0xFF, &level), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(EApiGPIOGetDirectionImpl(EAPI_ID_GPIO_GPIO01, 1, &direction), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(level, 0u);
    EXPECT_EQ(direction, 0u);
    EXPECT_TRUE(Errors().empty());
}

// With the EC handle invalidated, no request reaches the fake device at all. A get still returns
// success with 0, while both sets return EAPI_STATUS_ERROR.
TEST_F(GpioEcTest, WithoutTheEcDeviceGetsAnswerZeroAndSetsFail) {
    Fresh(0xFF, 0xFF);
    Velmar().lib.ecHandle = win::kInvalidHandle;
    uint32_t value = 7;
    EXPECT_EQ(EApiGPIOGetLevelImpl(EAPI_ID_GPIO_GPIO00, 1, &value), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(EApiGPIOSetLevelImpl(EAPI_ID_GPIO_GPIO00, 1, 1), EAPI_STATUS_ERROR);
    EXPECT_EQ(EApiGPIOSetDirectionImpl(EAPI_ID_GPIO_BANK00, 0xFF, 0), EAPI_STATUS_ERROR);
    EXPECT_EQ(ec.requests, 0);
}

// These calls are rejected with exactly one error line, no EC access and untouched outputs: IDs
// outside pins 0 to 7 and the bank, single-pin masks other than 1, and bank masks with bits above
// 0xFF.
TEST_F(GpioEcTest, UnknownIdsAndInvalidBitsAreRefusedBeforeAnyAccess) {
    struct Case {
        const char* call;
        uint32_t id;
        uint32_t bitmask;
        uint32_t status;
        const char* error;
    };
    const Case cases[] = {
        {"get level", 8, 1, EAPI_STATUS_UNSUPPORTED, "EApiGPIOGetLevel: Unrecognised GPIO ID\n"},
        {"get level", 0x10001, 1, EAPI_STATUS_UNSUPPORTED,
         "EApiGPIOGetLevel: Unrecognised GPIO ID\n"},
        {"get level", EAPI_ID_GPIO_GPIO03, 2, EAPI_STATUS_INVALID_BITMASK,
         "EApiGPIOGetLevelImpl: Bit-mask Selects Invalid Bits\n"},
        {"get level", EAPI_ID_GPIO_BANK00, 0x100, EAPI_STATUS_INVALID_BITMASK,
         "EApiGPIOGetLevelImpl: Bit-mask Selects Invalid Bits\n"},
        {"set level", 8, 1, EAPI_STATUS_UNSUPPORTED, "EApiGPIOSetLevel: Unrecognised GPIO ID\n"},
        {"set level", EAPI_ID_GPIO_GPIO00, 0x80000001, EAPI_STATUS_INVALID_BITMASK,
         "EApiGPIOSetLevelImpl: Bit-mask Selects Invalid Bits\n"},
        {"get direction", 0x10001, 1, EAPI_STATUS_UNSUPPORTED,
         "EApiGPIOGetDirection: Unrecognised GPIO ID\n"},
        {"get direction", EAPI_ID_GPIO_GPIO07, 0x80, EAPI_STATUS_INVALID_BITMASK,
         "EApiGPIOGetDirectionImpl: Bit-mask Selects Invalid Bits\n"},
        {"set direction", 8, 1, EAPI_STATUS_UNSUPPORTED,
         "EApiGPIOSetDirection: Unrecognised GPIO ID\n"},
        {"set direction", EAPI_ID_GPIO_BANK00, 0x1FF, EAPI_STATUS_INVALID_BITMASK,
         "EApiGPIOSetDirectionImpl: Bit-mask Selects Invalid Bits\n"},
        {"caps", 8, 0, EAPI_STATUS_UNSUPPORTED, "EApiGPIOGetDirectionCaps: Unrecognised GPIO ID\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.call << " id " << c.id << " mask " << c.bitmask);
        Fresh(0, 0);
        const std::string call = c.call;
        // Sentinels that show the refused call wrote neither output.
        uint32_t out = 0x55, out2 = 0x66;
        uint32_t status = 0;
        if (call == "get level") {
            status = EApiGPIOGetLevelImpl(c.id, c.bitmask, &out);
        } else if (call == "set level") {
            status = EApiGPIOSetLevelImpl(c.id, c.bitmask, 1);
        } else if (call == "get direction") {
            status = EApiGPIOGetDirectionImpl(c.id, c.bitmask, &out);
        } else if (call == "set direction") {
            status = EApiGPIOSetDirectionImpl(c.id, c.bitmask, 1);
        } else {
            // The caps case ignores the bitmask, since EApiGPIOGetDirectionCapsImpl takes none.
            status = EApiGPIOGetDirectionCapsImpl(c.id, &out, &out2);
        }
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(Errors(), std::vector<std::string>{c.error});
        EXPECT_TRUE(ec.log.empty());
        EXPECT_EQ(out, 0x55u);  // nothing written
        EXPECT_EQ(out2, 0x66u);
    }
}

// A level set reads the direction register, then the level register, then writes the level
// register once. The new value is (before & ~mask) | (level & mask): (0x0C & ~0x03) | (0x01 &
// 0x03) = 0x0D, and 0x1A5 under mask 0xFF leaves 0xA5.
TEST_F(GpioEcTest, SetLevelIsAReadModifyWriteOfTheLevelRegister) {
    struct Case {
        uint32_t id;
        uint32_t bitmask;
        uint32_t level;
        uint8_t dir;
        uint8_t before;
        uint8_t after;
    };
    // For a single pin these cases drive the pin high for level 1 or for a value holding the pin's
    // own bit (4 for GPIO02), and low for 0 or a value without it (2). Only pins selected by the
    // mask are checked against the direction register, so pin 7 being an input does not block mask
    // 0x0F.
    const Case cases[] = {
        {EAPI_ID_GPIO_BANK00, 0x03, 0x01, 0xF0, 0x0C, 0x0D},
        {EAPI_ID_GPIO_BANK00, 0x0F, 0x0F, 0x80, 0x00, 0x0F},   // pin 7 an input, not selected
        {EAPI_ID_GPIO_BANK00, 0xFF, 0x1A5, 0x00, 0x00, 0xA5},  // bits beyond the mask ignored
        {EAPI_ID_GPIO_GPIO02, 1, 1, 0x00, 0x00, 0x04},
        {EAPI_ID_GPIO_GPIO02, 1, 0, 0xFB, 0xFF, 0xFB},
        {EAPI_ID_GPIO_GPIO02, 1, 4, 0x00, 0x00, 0x04},  // a bit pattern: bit 2 set
        {EAPI_ID_GPIO_GPIO02, 1, 2, 0x00, 0xFF, 0xFB},  // a bit pattern: bit 2 clear
        {EAPI_ID_GPIO_GPIO07, 1, 1, 0x7F, 0x01, 0x81},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "id " << c.id << " mask " << c.bitmask << " level " << c.level);
        Fresh(c.dir, c.before);
        EXPECT_EQ(EApiGPIOSetLevelImpl(c.id, c.bitmask, c.level), EAPI_STATUS_SUCCESS);
        EXPECT_EQ(ec.log,
                  (std::vector<EcAccess>{R(kDir, c.dir), R(kLevel, c.before), W(kLevel, c.after)}));
        EXPECT_TRUE(Errors().empty());
    }
}

// Any selected pin marked as input refuses the whole set after the direction read alone, so the
// level register is neither read nor written. For mask 0x81 with direction 0x80, pin 7 is the one
// that refuses it.
TEST_F(GpioEcTest, SetLevelOnAnInputIsRefusedAndWritesNothing) {
    struct Case {
        uint32_t id;
        uint32_t bitmask;
        uint8_t dir;
    };
    const Case cases[] = {
        {EAPI_ID_GPIO_GPIO05, 1, 0x20},
        {EAPI_ID_GPIO_BANK00, 0x81, 0x80},
        {EAPI_ID_GPIO_BANK00, 0xFF, 0x01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " mask " << c.bitmask);
        Fresh(c.dir, 0);
        EXPECT_EQ(EApiGPIOSetLevelImpl(c.id, c.bitmask, 0), EAPI_STATUS_INVALID_PARAMETER);
        EXPECT_EQ(ec.log, (std::vector<EcAccess>{R(kDir, c.dir)}));
        EXPECT_EQ(Errors(), std::vector<std::string>{
                                "EApiGPIOSetLevel: Cant Set Level on Pin that is set to input\n"});
    }
}

// A set whose read of the direction or level register fails writes nothing and fails: a
// value built on the failed read would drive inputs or drop the other pins' latches.
TEST_F(GpioEcTest, SetWithAFailedReadWritesNothingAndFails) {
    struct Case {
        const char* name;
        bool direction;  // set direction instead of level
        uint32_t id;
        uint32_t bitmask;
        uint32_t value;
        uint16_t failingRead;
        std::vector<EcAccess> traffic;
    };
    const Case cases[] = {
        {"level: direction read fails", false, EAPI_ID_GPIO_GPIO05, 1, 1, kDir, {R(kDir, 0x20)}},
        {"level: level read fails",
         false,
         EAPI_ID_GPIO_GPIO00,
         1,
         1,
         kLevel,
         {R(kDir, 0x00), R(kLevel, 0xF0)}},
        {"bank level: level read fails",
         false,
         EAPI_ID_GPIO_BANK00,
         0x03,
         0x01,
         kLevel,
         {R(kDir, 0x00), R(kLevel, 0xF0)}},
        {"direction: direction read fails", true, EAPI_ID_GPIO_GPIO00, 1, 1, kDir, {R(kDir, 0x20)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // When the direction read is the one that fails, its register holds 0x20. Otherwise 0x00
        // makes every pin an output, so the set gets as far as reading the level register.
        Fresh(c.failingRead == kDir ? 0x20 : 0x00, 0xF0);
        const uint16_t failing = c.failingRead;
        // Fails only reads of the chosen address. The fake still logs the attempted read with the
        // register's contents, which is why the expected traffic lists it.
        ec.failWhen = [failing](const EcAccess& a) { return !a.write && a.address == failing; };
        const uint32_t status = c.direction ? EApiGPIOSetDirectionImpl(c.id, c.bitmask, c.value)
                                            : EApiGPIOSetLevelImpl(c.id, c.bitmask, c.value);
        EXPECT_EQ(status, EAPI_STATUS_ERROR);
        // The traffic ends at the failed read: no write follows it.
        EXPECT_EQ(ec.log, c.traffic);
        EXPECT_EQ(ErrorMessages(), std::vector<std::string>{"EC Register Read Failed\n"});
    }

    // A failed write is not reported.
    Fresh(0x00, 0x00);
    // Every write is made to fail while reads still succeed, so the set gets as far as its write.
    ec.failWhen = [](const EcAccess& a) { return a.write; };
    EXPECT_EQ(EApiGPIOSetLevelImpl(EAPI_ID_GPIO_GPIO00, 1, 1), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(ec.Reg(kLevel), 0x00);
    EXPECT_TRUE(Errors().empty());
}

// A direction set reads and writes only the direction register, with the same masked merge as
// levels. GPIO06 set from 0x81 gives 0x81 | 0x40 = 0xC1, and bank mask 0x0F with 0x05 from 0xF0
// gives 0xF5. The level register is never touched.
TEST_F(GpioEcTest, SetDirectionIsAReadModifyWriteOfTheDirectionRegister) {
    struct Case {
        uint32_t id;
        uint32_t bitmask;
        uint32_t direction;
        uint8_t before;
        uint8_t after;
    };
    const Case cases[] = {
        {EAPI_ID_GPIO_GPIO06, 1, 1, 0x81, 0xC1},
        {EAPI_ID_GPIO_GPIO06, 1, 0, 0xFF, 0xBF},
        {EAPI_ID_GPIO_GPIO06, 1, 0x40, 0x00, 0x40},  // a bit pattern: bit 6 set
        {EAPI_ID_GPIO_GPIO06, 1, 2, 0xFF, 0xBF},     // a bit pattern: bit 6 clear
        {EAPI_ID_GPIO_GPIO01, 1, 2, 0x00, 0x02},     // a bit pattern: bit 1 set
        {EAPI_ID_GPIO_GPIO00, 1, 1, 0x00, 0x01},
        {EAPI_ID_GPIO_BANK00, 0x0F, 0x05, 0xF0, 0xF5},
        {EAPI_ID_GPIO_BANK00, 0xFF, 0x00, 0xFF, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "id " << c.id << " mask " << c.bitmask << " dir " << c.direction);
        Fresh(c.before, 0);
        EXPECT_EQ(EApiGPIOSetDirectionImpl(c.id, c.bitmask, c.direction), EAPI_STATUS_SUCCESS);
        EXPECT_EQ(ec.log, (std::vector<EcAccess>{R(kDir, c.before), W(kDir, c.after)}));
    }
}

// Every bank mask from 0x01 to 0xFF accepts both directions, including an all-ones value. ASSERT
// stops at the first failure instead of reporting across up to 765 bank iterations.
TEST_F(GpioEcTest, EveryValidBitCanBeInputOrOutput) {
    for (uint32_t mask = 1; mask <= 0xFF; ++mask) {
        for (uint32_t direction : {0u, 0xFFFFFFFFu, mask}) {
            Fresh(0, 0);
            ASSERT_EQ(EApiGPIOSetDirectionImpl(EAPI_ID_GPIO_BANK00, mask, direction),
                      EAPI_STATUS_SUCCESS);
        }
    }
    // IDs 0 to 7 address the eight pins directly, each with mask 1.
    for (uint32_t pin = 0; pin < 8; ++pin) {
        for (uint32_t direction : {0u, 1u, 0xFFFFFFFFu}) {
            Fresh(0, 0);
            ASSERT_EQ(EApiGPIOSetDirectionImpl(pin, 1, direction), EAPI_STATUS_SUCCESS);
        }
    }
}

// Direction capabilities come from the pin map alone, with no EC traffic. The bank reports 0xFF
// for both inputs and outputs, and each pin reports 1 for both, so every pin can take either
// direction.
TEST_F(GpioEcTest, DirectionCapsComeFromTheMap) {
    uint32_t inputs = 0, outputs = 0;
    EXPECT_EQ(EApiGPIOGetDirectionCapsImpl(EAPI_ID_GPIO_BANK00, &inputs, &outputs),
              EAPI_STATUS_SUCCESS);
    EXPECT_EQ(inputs, 0xFFu);
    EXPECT_EQ(outputs, 0xFFu);
    for (uint32_t pin = 0; pin < 8; ++pin) {
        inputs = outputs = 0;
        EXPECT_EQ(EApiGPIOGetDirectionCapsImpl(pin, &inputs, &outputs), EAPI_STATUS_SUCCESS);
        EXPECT_EQ(inputs, 1u);
        EXPECT_EQ(outputs, 1u);
    }
    EXPECT_TRUE(ec.log.empty());
}

// Each pin ID finds a map row of pin kind whose mask is its own bit. With all pins outputs and all
// levels at 0, driving pin n high must then leave exactly 1 << n in the level register.
TEST_F(GpioEcTest, PinMapRowsAddressTheirOwnBit) {
    for (uint32_t pin = 0; pin < 8; ++pin) {
        const EcGpioMapRow* row = EcGpioFind(pin);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->Kind, kEcGpioPin);
        EXPECT_EQ(row->PinMask, 1u << pin);
        // Driving one pin high leaves the others as they were.
        Fresh(0x00, 0x00);
        EXPECT_EQ(EApiGPIOSetLevelImpl(pin, 1, EAPI_GPIO_HIGH), EAPI_STATUS_SUCCESS);
        EXPECT_EQ(ec.Reg(kLevel), 1u << pin);
    }
}

// A successful call is traced once at level 'L' under the exported name EApiGPIOGetLevel, though
// the Impl function was called directly.
TEST_F(GpioEcTest, SuccessIsReportedUnderTheExportedName) {
    Fresh(0, 0);
    uint32_t level = 0;
    ASSERT_EQ(EApiGPIOGetLevelImpl(EAPI_ID_GPIO_GPIO00, 1, &level), EAPI_STATUS_SUCCESS);
    ASSERT_EQ(trace.reports().size(), 1u);
    EXPECT_EQ(trace.reports()[0].level, 'L');
    EXPECT_EQ(trace.reports()[0].operation, "EApiGPIOGetLevel");
    EXPECT_EQ(trace.reports()[0].status, EAPI_STATUS_SUCCESS);
}

}  // namespace

namespace {

// The exported functions hand over to this back end when the profile selects the EC.
TEST_F(GpioEcTest, ExportedFunctionsReachTheEcGpio) {
    // Marked initialised before the exported calls, which then chain on the shared registers.
    // Level 0x0C with bank 0x03 <- 0x01 becomes 0x0D, whose bit 0 reads back as 1. GPIO03 set to
    // input turns direction 0xF0 into 0xF8.
    Velmar().lib.initialised = 1;
    Fresh(0xF0, 0x0C);
    EXPECT_EQ(EApiGPIOSetLevel(EAPI_ID_GPIO_BANK00, 0x03, 0x01), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(ec.Reg(kLevel), 0x0D);
    uint32_t level = 0;
    EXPECT_EQ(EApiGPIOGetLevel(EAPI_ID_GPIO_GPIO00, 1, &level), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(level, 1u);
    uint32_t outputs = 0;
    // A null inputs pointer is accepted, and the outputs capability is still written.
    EXPECT_EQ(EApiGPIOGetDirectionCaps(EAPI_ID_GPIO_GPIO04, nullptr, &outputs),
              EAPI_STATUS_SUCCESS);
    EXPECT_EQ(outputs, 1u);
    EXPECT_EQ(EApiGPIOSetDirection(EAPI_ID_GPIO_GPIO03, 1, EAPI_GPIO_INPUT), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(ec.Reg(kDir), 0xF8);
}

}  // namespace
