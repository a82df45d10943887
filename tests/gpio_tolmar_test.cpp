// GPIO on TOLMAR: the table built from the driver's configuration word, levels through the
// driver's input and output words, and the fixed directions, against the fake TOLMAR device.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "drivers/sarnok/tolmar_ioctl.h"
#include "include/EApi.h"
#include "lib/eapiimplgpiotolmar.h"
#include "tests/support/tolmar_family_fixture.h"

namespace {

using namespace sarnok;
using testing_support::TolmarFamilyTest;
using testing_support::TolmarRequest;

// Fixture that sets the fake TOLMAR device's digital I/O configuration word and rebuilds the GPIO
// table from it.
class GpioTolmarTest : public TolmarFamilyTest {
  protected:
    void SetUp() override {
        TolmarFamilyTest::SetUp();
        Init(0x0408);  // 4 outputs, 8 inputs
    }
    // Sets the word, rebuilds the table with TolmarGpioInit, then clears the device log so only
    // the test's own requests are seen. The high byte counts outputs and the low byte inputs, as
    // 0x0003 yields three inputs and no outputs.
    void Init(uint16_t config) {
        board.tolmar.dioConfig = config;
        TolmarGpioInit();
        board.tolmar.log.clear();
    }
    // Counts output-word write requests in the log, so refusals can be shown to write nothing.
    uint32_t Writes() const {
        uint32_t n = 0;
        for (uint32_t code : board.tolmar.Codes()) {
            n += code == IOCTL_TOLMAR_DIO_WRITE_OUTPUTS ? 1 : 0;
        }
        return n;
    }
};

// Outputs take the lowest IDs and inputs follow. With 4 and 8, IDs 0 to 3 are outputs and 4 to 11
// inputs. The bank covers bits 0x00F as outputs and 0xFF0 as inputs, and its direction word marks
// the inputs, so it equals 0xFF0. The 12 pins plus the bank make 13 rows.
TEST_F(GpioTolmarTest, TableOfFourOutputsAndEightInputs) {
    struct Row {
        uint32_t id;
        uint32_t inputs, outputs;  // direction caps
        uint32_t direction;        // of the whole row
    };
    const Row rows[] = {
        {0, 0, 1, EAPI_GPIO_OUTPUT},
        {3, 0, 1, EAPI_GPIO_OUTPUT},
        {4, 1, 0, EAPI_GPIO_INPUT},
        {11, 1, 0, EAPI_GPIO_INPUT},
        {EAPI_ID_GPIO_BANK00, 0xFF0, 0x00F, 0xFF0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        uint32_t inputs = 0xDEAD, outputs = 0xDEAD, direction = 0xDEAD;
        EXPECT_EQ(EApiGPIOGetDirectionCapsImplTolmar(r.id, &inputs, &outputs), EAPI_STATUS_SUCCESS);
        EXPECT_EQ(inputs, r.inputs);
        EXPECT_EQ(outputs, r.outputs);
        // A bank takes the 12-bit mask of all lines, a pin only mask 1.
        const uint32_t mask = r.id == EAPI_ID_GPIO_BANK00 ? 0xFFF : 1;
        EXPECT_EQ(EApiGPIOGetDirectionImplTolmar(r.id, mask, &direction), EAPI_STATUS_SUCCESS);
        EXPECT_EQ(direction, r.direction);
    }
    EXPECT_EQ(Velmar().gpioTolmar.rows, 13u);
    uint32_t inputs = 0, outputs = 0;
    // ID 12 is one past the last pin and is refused.
    EXPECT_EQ(EApiGPIOGetDirectionCapsImplTolmar(12, &inputs, &outputs), EAPI_STATUS_UNSUPPORTED);
    EXPECT_EQ(ErrorMessages(), std::vector<std::string>{"Unrecognised GPIO ID\n"});
    EXPECT_TRUE(board.tolmar.log.empty());  // directions and caps come from the table
}

// Rows are outputs + inputs + 1 for the bank. Each count is bounded to 16, so the bank masks fit
// in 32 bits (0xFFFF outputs, 0xFFFF0000 inputs). An unbound digital I/O driver leaves only an
// empty bank.
TEST_F(GpioTolmarTest, ConfigurationWordsAtTheEdges) {
    struct Case {
        const char* name;
        bool dioBound;
        uint16_t config;
        uint32_t rows;
        uint32_t bankOutputs, bankInputs;
    };
    const Case cases[] = {
        {"driver's digital I/O unbound", false, 0x0408, 1, 0, 0},
        {"no lines", true, 0x0000, 1, 0, 0},
        {"inputs only", true, 0x0003, 4, 0, 0x7},
        {"16 and 16", true, 0x1010, 33, 0xFFFF, 0xFFFF0000},
        // More lines than a 16-bit word holds: bounded, the bank still fits in 32 bits.
        {"255 and 255", true, 0xFFFF, 33, 0xFFFF, 0xFFFF0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board.tolmar.dioBound = c.dioBound;
        Init(c.config);
        EXPECT_EQ(Velmar().gpioTolmar.rows, c.rows);
        uint32_t inputs = 0, outputs = 0;
        EXPECT_EQ(EApiGPIOGetDirectionCapsImplTolmar(EAPI_ID_GPIO_BANK00, &inputs, &outputs),
                  EAPI_STATUS_SUCCESS);
        EXPECT_EQ(outputs, c.bankOutputs);
        EXPECT_EQ(inputs, c.bankInputs);
        // Pin ids run from 0 to O + I - 1.
        const uint32_t pins = c.rows - 1;
        if (pins > 0) {
            EXPECT_EQ(EApiGPIOGetDirectionCapsImplTolmar(pins - 1, &inputs, &outputs),
                      EAPI_STATUS_SUCCESS);
        }
        EXPECT_EQ(EApiGPIOGetDirectionCapsImplTolmar(pins, &inputs, &outputs),
                  EAPI_STATUS_UNSUPPORTED);
    }
    // With no lines the bank admits no bits at all.
    Init(0x0000);
    uint32_t level = 0;
    EXPECT_EQ(EApiGPIOGetLevelImplTolmar(EAPI_ID_GPIO_BANK00, 1, &level),
              EAPI_STATUS_INVALID_BITMASK);
}

// Output IDs read bit id of the output word, and input IDs read bit id - 4 of the input word. ID 5
// is input bit 1 of 0xA3 (set), ID 6 input bit 2 (clear), and ID 2 output bit 2 of 0x5 (set). The
// bank joins them as outputs | inputs << 4: 0x5 | 0xA30 = 0xA35, and 0x0F0 of that is 0x030.
TEST_F(GpioTolmarTest, GetLevel) {
    board.tolmar.outputs = 0x5;
    board.tolmar.inputs = 0xA3;
    struct Case {
        uint32_t id, bitmask;
        uint32_t status, level;
        uint32_t code;  // the word read, 0 for none
    };
    const Case cases[] = {
        {5, 1, EAPI_STATUS_SUCCESS, 1, IOCTL_TOLMAR_DIO_READ_INPUTS},   // input bit 1
        {6, 1, EAPI_STATUS_SUCCESS, 0, IOCTL_TOLMAR_DIO_READ_INPUTS},   // input bit 2
        {2, 1, EAPI_STATUS_SUCCESS, 1, IOCTL_TOLMAR_DIO_READ_OUTPUTS},  // output bit 2
        {5, 2, EAPI_STATUS_INVALID_BITMASK, 0xDEAD, 0},
        {EAPI_ID_GPIO_BANK00, 0xFFF, EAPI_STATUS_SUCCESS, 0xA35, 0},
        {EAPI_ID_GPIO_BANK00, 0x0F0, EAPI_STATUS_SUCCESS, 0x030, 0},
        {EAPI_ID_GPIO_BANK00, 0x1000, EAPI_STATUS_INVALID_BITMASK, 0xDEAD, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " mask " + std::to_string(c.bitmask));
        board.tolmar.log.clear();
        // Refused calls leave the 0xDEAD sentinel in place.
        uint32_t level = 0xDEAD;
        EXPECT_EQ(EApiGPIOGetLevelImplTolmar(c.id, c.bitmask, &level), c.status);
        EXPECT_EQ(level, c.level);
        // Traffic is checked only for single pins, each of which reads exactly one word.
        if (c.code != 0) {
            EXPECT_EQ(board.tolmar.Codes(), std::vector<uint32_t>{c.code});
        }
    }
}

// A failed input read for one pin counts as level 0 with success. A bank read instead fails with
// UNSUPPORTED when either word cannot be read.
TEST_F(GpioTolmarTest, FailedReads) {
    board.tolmar.inputs = 0xFF;
    board.tolmar.failCodes = {IOCTL_TOLMAR_DIO_READ_INPUTS};
    uint32_t level = 0xDEAD;
    EXPECT_EQ(EApiGPIOGetLevelImplTolmar(5, 1, &level), EAPI_STATUS_SUCCESS);  // counts as 0
    EXPECT_EQ(level, 0u);
    for (uint32_t failing : {IOCTL_TOLMAR_DIO_READ_OUTPUTS, IOCTL_TOLMAR_DIO_READ_INPUTS}) {
        board.tolmar.failCodes = {failing};
        // Cleared each pass so the error list holds only this iteration's message.
        trace.Clear();
        EXPECT_EQ(EApiGPIOGetLevelImplTolmar(EAPI_ID_GPIO_BANK00, 0xFFF, &level),
                  EAPI_STATUS_UNSUPPORTED);
        EXPECT_EQ(ErrorMessages(), std::vector<std::string>{"UNSUPPORTED\n"});
    }
}

// A set reads the output word, merges (before & ~mask) | (level & mask) and writes it back: 0xC
// with bank 0x3 <- 0x1 gives 0xD. For a pin, 1 drives it high and 0 or 2 drives it low, so pin 0
// with level 2 takes 0x9 to 0x8.
TEST_F(GpioTolmarTest, SetLevelRewritesTheOutputWord) {
    struct Case {
        const char* name;
        uint32_t id, bitmask, level;
        uint16_t before, after;
    };
    const Case cases[] = {
        {"bank 0x3 <- 0x1", EAPI_ID_GPIO_BANK00, 0x3, 0x1, 0xC, 0xD},
        {"bank, input bits dropped by the driver", EAPI_ID_GPIO_BANK00, 0xFFF, 0xFF6, 0x0, 0x6},
        {"pin 1 high", 1, 1, 1, 0x0, 0x2},
        {"pin 3 low", 3, 1, 0, 0xF, 0x7},
        {"pin 0, level 2 is low", 0, 1, 2, 0x9, 0x8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board.tolmar.outputs = c.before;
        board.tolmar.log.clear();
        EXPECT_EQ(EApiGPIOSetLevelImplTolmar(c.id, c.bitmask, c.level), EAPI_STATUS_SUCCESS);
        EXPECT_EQ(board.tolmar.Codes(), (std::vector<uint32_t>{IOCTL_TOLMAR_DIO_READ_OUTPUTS,
                                                               IOCTL_TOLMAR_DIO_WRITE_OUTPUTS}));
        EXPECT_EQ(board.tolmar.outputs, c.after);
    }
}

// An input pin gives INVALID_PARAMETER, a pin mask other than 1 gives INVALID_BITMASK, and ID 12
// gives UNSUPPORTED. A failed output read then gives ERROR for a pin and a bank alike.
TEST_F(GpioTolmarTest, SetLevelRefusalsWriteNothing) {
    board.tolmar.outputs = 0x5;
    EXPECT_EQ(EApiGPIOSetLevelImplTolmar(6, 1, 1), EAPI_STATUS_INVALID_PARAMETER);  // an input
    EXPECT_EQ(EApiGPIOSetLevelImplTolmar(1, 3, 1), EAPI_STATUS_INVALID_BITMASK);
    EXPECT_EQ(EApiGPIOSetLevelImplTolmar(12, 1, 1), EAPI_STATUS_UNSUPPORTED);
    // Without the read-back the other outputs would be lost: refused.
    board.tolmar.failCodes = {IOCTL_TOLMAR_DIO_READ_OUTPUTS};
    EXPECT_EQ(EApiGPIOSetLevelImplTolmar(1, 1, 1), EAPI_STATUS_ERROR);
    EXPECT_EQ(EApiGPIOSetLevelImplTolmar(EAPI_ID_GPIO_BANK00, 0x1, 0), EAPI_STATUS_ERROR);
    // None of the five calls issued a write, and the output word keeps 0x5. Each call logged one
    // message, in call order.
    EXPECT_EQ(Writes(), 0u);
    EXPECT_EQ(board.tolmar.outputs, 0x5u);
    EXPECT_EQ(ErrorMessages(),
              (std::vector<std::string>{"INVALID_BITMASK\n", "Bit-mask Selects Invalid Bits\n",
                                        "Unrecognised GPIO ID\n", "Output Read Failed\n",
                                        "Output Read Failed\n"}));
}

// Directions come only from the configuration word, so every set is UNSUPPORTED without any device
// request, even for ID 99, which is not in the table.
TEST_F(GpioTolmarTest, DirectionsAreFixed) {
    for (uint32_t id : {0u, 7u, 99u, EAPI_ID_GPIO_BANK00}) {
        EXPECT_EQ(EApiGPIOSetDirectionImplTolmar(id, 1, EAPI_GPIO_INPUT), EAPI_STATUS_UNSUPPORTED);
    }
    EXPECT_TRUE(board.tolmar.log.empty());
    EXPECT_EQ(ErrorMessages(), std::vector<std::string>(4, "UNSUPPORTED\n"));
}

}  // namespace
