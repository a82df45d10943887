/*
 * Shows and changes the pins of GPIO bank 0 as pairs of radio buttons: one input/output pair and
 * one high/low pair per pin. A mode radio decides how the library is called. Bank mode moves all
 * pins in one call with kBank and the mask kAllPins, while individual mode makes one call per pin
 * with EAPI_GPIO_GPIO_ID(pin). Refresh reads the directions and then the levels. Change writes one
 * of the two from the radios, waits, and reads both back so the radios show what the hardware
 * took. With neither mode checked, both do nothing.
 */
#include "tools/tembrol/gpiopage.h"

namespace tembrol {

namespace {

constexpr uint32_t kBank = EAPI_ID_GPIO_BANK00;
// Covers bits 0 to 7 of the bank; it also trims the inverted direction word in WriteLevels.
constexpr uint32_t kAllPins = 0xFF;
constexpr uint32_t kLevelSettleMs = 100;  // between the direction read and a bank level write
constexpr uint32_t kChangeSettleMs = 50;  // between a change and its read-back
constexpr uint32_t kReadGapMs = 1;

}  // namespace

CGPIOPage::CGPIOPage(DialogHost& host, EApiCalls& api, platform::Clock& clock)
    : TembrolPage(kGpioLayout, host, api, clock) {
    fields_ = {
        BoundField::Text(gpio::kCapsText, &capabilities_),
        BoundField::Text(gpio::kReturnCode, &returnCode_),
    };
}

// Individual mode is checked before the first Refresh, so the page opens by reading pin by pin.
void CGPIOPage::OnInitDialog() {
    WriteFields();
    host_.SetCheck(gpio::kIndividualMode, true);
    Refresh();
}

void CGPIOPage::OnSetActive() {
    Refresh();
}

void CGPIOPage::OnClicked(int id) {
    if (id == gpio::kGetCaps) {
        GetCapabilities();
    } else if (id == gpio::kRefresh) {
        Refresh();
    } else if (id >= gpio::InputRadio(0) && id <= gpio::OutputRadio(gpio::kPins - 1)) {
        Change(false);
    } else if (id >= gpio::HighRadio(0) && id <= gpio::LowRadio(gpio::kPins - 1)) {
        Change(true);
    }
}

CGPIOPage::Mode CGPIOPage::SelectedMode() {
    // Bank mode is tested first, so it wins if both mode radios are checked.
    if (host_.GetCheck(gpio::kBankMode)) {
        return Mode::kBank;
    }
    if (host_.GetCheck(gpio::kIndividualMode)) {
        return Mode::kIndividual;
    }
    return Mode::kNone;
}

void CGPIOPage::Refresh() {
    const Mode mode = SelectedMode();
    if (mode == Mode::kNone) {
        return;
    }
    ReadDirections(mode);
    ReadLevels(mode);
}

void CGPIOPage::Change(bool levels) {
    const Mode mode = SelectedMode();
    if (mode == Mode::kNone) {
        return;
    }
    if (levels) {
        WriteLevels(mode);
    } else {
        WriteDirections(mode);
    }
    // The settle wait comes after the write so the read-back sees the new state; kReadGapMs then
    // separates the two reads.
    clock_.SleepMs(kChangeSettleMs);
    ReadDirections(mode);
    clock_.SleepMs(kReadGapMs);
    ReadLevels(mode);
}

void CGPIOPage::ShowPair(int whenSet, int whenClear, bool set) {
    // Both radios are set explicitly because SetCheck deselects nothing else.
    host_.SetCheck(whenSet, set);
    host_.SetCheck(whenClear, !set);
}

void CGPIOPage::ReadDirections(Mode mode) {
    if (mode == Mode::kBank) {
        uint32_t direction = 0;
        Show(api_.GPIOGetDirection(kBank, kAllPins, &direction));
        for (int pin = 0; pin < gpio::kPins; ++pin) {
            // A set bit n in the bank word shows pin n as an input. For example, 0x05 marks pins 0
            // and 2 as inputs and the rest as outputs.
            ShowPair(gpio::InputRadio(pin), gpio::OutputRadio(pin), (direction >> pin) & 1);
        }
        return;
    }
    for (int pin = 0; pin < gpio::kPins; ++pin) {
        uint32_t direction = 0;
        Show(api_.GPIOGetDirection(EAPI_GPIO_GPIO_ID(pin), EAPI_GPIO_GPIO_BITMASK, &direction));
        // Each per-pin direction read is followed by a gap; the level loop below has none.
        clock_.SleepMs(kReadGapMs);
        // Only a value equal to EAPI_GPIO_INPUT shows as input; anything else, including an
        // untouched 0, shows as output.
        ShowPair(gpio::InputRadio(pin), gpio::OutputRadio(pin), direction == EAPI_GPIO_INPUT);
    }
}

void CGPIOPage::ReadLevels(Mode mode) {
    if (mode == Mode::kBank) {
        uint32_t level = 0;
        Show(api_.GPIOGetLevel(kBank, kAllPins, &level));
        for (int pin = 0; pin < gpio::kPins; ++pin) {
            ShowPair(gpio::HighRadio(pin), gpio::LowRadio(pin), (level >> pin) & 1);
        }
        return;
    }
    for (int pin = 0; pin < gpio::kPins; ++pin) {
        uint32_t level = 0;
        Show(api_.GPIOGetLevel(EAPI_GPIO_GPIO_ID(pin), EAPI_GPIO_GPIO_BITMASK, &level));
        ShowPair(gpio::HighRadio(pin), gpio::LowRadio(pin), level == EAPI_GPIO_HIGH);
    }
}

void CGPIOPage::WriteDirections(Mode mode) {
    if (mode == Mode::kBank) {
        uint32_t word = 0;
        for (int pin = 0; pin < gpio::kPins; ++pin) {
            // The word is built bit by bit from the input radios: with pins 1 and 3 checked as
            // input, it is 0x0A.
            word |= host_.GetCheck(gpio::InputRadio(pin)) ? 1u << pin : 0;
        }
        Show(api_.GPIOSetDirection(kBank, kAllPins, word));
        return;
    }
    for (int pin = 0; pin < gpio::kPins; ++pin) {
        const uint32_t value = host_.GetCheck(gpio::InputRadio(pin)) ? EAPI_GPIO_INPUT : 0;
        Show(api_.GPIOSetDirection(EAPI_GPIO_GPIO_ID(pin), EAPI_GPIO_GPIO_BITMASK, value));
    }
}

void CGPIOPage::WriteLevels(Mode mode) {
    if (mode == Mode::kBank) {
        // Only pins that read back as outputs are written.
        uint32_t direction = 0;
        Show(api_.GPIOGetDirection(kBank, kAllPins, &direction));
        clock_.SleepMs(kLevelSettleMs);
        uint32_t word = 0;
        for (int pin = 0; pin < gpio::kPins; ++pin) {
            word |= host_.GetCheck(gpio::HighRadio(pin)) ? 1u << pin : 0;
        }
        // With direction 0x0F the mask is 0xF0, so only pins 4 to 7 take their level from word.
        Show(api_.GPIOSetLevel(kBank, ~direction & kAllPins, word));
        return;
    }
    // Individual mode reads no directions and writes every pin's level.
    for (int pin = 0; pin < gpio::kPins; ++pin) {
        const uint32_t value = host_.GetCheck(gpio::HighRadio(pin)) ? EAPI_GPIO_HIGH : 0;
        Show(api_.GPIOSetLevel(EAPI_GPIO_GPIO_ID(pin), EAPI_GPIO_GPIO_BITMASK, value));
    }
}

void CGPIOPage::GetCapabilities() {
    uint32_t inputs = 0;
    uint32_t outputs = 0;
    // Both masks start at 0, so a result the library leaves unwritten prints as 0x0.
    Show(api_.GPIOGetDirectionCaps(kBank, &inputs, &outputs));
    capabilities_ =
        Format("Support Input Mask = 0x%x         Support Output Mask = 0x%x", inputs, outputs);
    WriteFields();
}

}  // namespace tembrol
