// eapi gpio: the board's GPIO pins, one at a time or as the bank of eight.
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "include/EApi.h"
#include "tools/eapi/commands.h"
#include "tools/eapi/hex.h"
#include "tools/eapi/session.h"

namespace eapi_cli {

namespace {

// Size of the bank: the bank loops test bits 0 to 7, and the target validator accepts pins 0 to
// kPins - 1.
constexpr uint32_t kPins = 8;  // EAPI_ID_GPIO_GPIO00 to EAPI_ID_GPIO_GPIO07
// One bit per pin. It clips the capability masks to the bank and is the top value a bank level or
// direction may take.
constexpr uint32_t kBankBits = 0xFF;
// The target word for the whole bank. It is also the default target, so get and dir without PIN
// act on the bank.
constexpr const char* kBank = "bank";

// A value as the user may type it for a single pin, and what it means.
struct PinWord {
    const char* word;
    uint32_t value;
};
// "1" and "0" are plain aliases of high and low, so a pin level can be typed the way a bank bit
// reads.
constexpr PinWord kLevelWords[] = {
    {"high", EAPI_GPIO_HIGH}, {"low", EAPI_GPIO_LOW}, {"1", EAPI_GPIO_HIGH}, {"0", EAPI_GPIO_LOW}};
// "1" is input and "0" is output here, the same meaning a bit has in a bank direction number (the
// dir help says 1 = input).
constexpr PinWord kDirectionWords[] = {{"in", EAPI_GPIO_INPUT},   {"input", EAPI_GPIO_INPUT},
                                       {"out", EAPI_GPIO_OUTPUT}, {"output", EAPI_GPIO_OUTPUT},
                                       {"1", EAPI_GPIO_INPUT},    {"0", EAPI_GPIO_OUTPUT}};

// Exact, case-sensitive match in table order, first hit wins. "High" or " out" is not found and
// gives nullopt, which the caller turns into a refusal that lists the accepted words.
std::optional<uint32_t> FindWord(std::span<const PinWord> words, const std::string& text) {
    for (const PinWord& word : words) {
        if (text == word.word) {
            return word.value;
        }
    }
    return std::nullopt;
}

// One instance per subcommand, kept alive by the shared_ptr that both the action and the check
// lambda capture. The parser fills target, value and mask, then ParseValueToSet fills toSet, which
// the set and dir actions read.
struct GpioOptions {
    std::string target = kBank;
    std::string value;   // level or direction to set; empty: read
    uint32_t toSet = 0;  // the value, once checked
    // Empty when --mask was not given; BankMask then asks the library which pins exist.
    std::optional<uint32_t> mask;
};

// The pin number, or nullopt for the bank (the validator let nothing else through).
std::optional<uint32_t> PinOf(const GpioOptions& options) {
    // Any other target already went through GpioTarget, which stored it as decimal text with
    // std::to_string, so ParseNumber reads it back.
    if (options.target == kBank) {
        return std::nullopt;
    }
    return ParseNumber(options.target);
}

// The pins of the bank that exist on this board, when the user gave no mask.
int BankMask(const GpioOptions& options, uint32_t* mask) {
    // A user mask is used as given, with no library call; only without one are the capabilities
    // read.
    if (options.mask) {
        *mask = *options.mask;
        return kExitOk;
    }
    uint32_t inputs = 0;
    uint32_t outputs = 0;
    // A pin exists if it can be an input or an output, so the two capability masks are ORed and
    // clipped to 8 bits. For example inputs 0x0F and outputs 0x3C give 0x3F, pins 0 to 5.
    const EApiStatus_t status = EApiGPIOGetDirectionCaps(EAPI_ID_GPIO_BANK00, &inputs, &outputs);
    if (status != EAPI_STATUS_SUCCESS) {
        return Failed("EApiGPIOGetDirectionCaps", status);
    }
    *mask = (inputs | outputs) & kBankBits;
    return kExitOk;
}

// A pin or bank read (level or direction) shown as words per pin, or as a JSON document.
struct ReadKind {
    const char* function;
    // The signature that EApiGPIOGetLevel and EApiGPIOGetDirection share (id, mask, result), so
    // Show can serve both kinds of read through one pointer.
    EApiStatus_t (*read)(EApiId_t, uint32_t, uint32_t*);
    const char* key;
    const char* whenSet;    // word of a 1 bit
    const char* whenClear;  // word of a 0 bit
};
// For a level a 1 bit reads "high". For a direction a 1 bit reads "input", matching
// kDirectionWords.
constexpr ReadKind kLevelRead = {"EApiGPIOGetLevel", EApiGPIOGetLevel, "level", "high", "low"};
constexpr ReadKind kDirectionRead = {"EApiGPIOGetDirection", EApiGPIOGetDirection, "direction",
                                     "input", "output"};

// A single pin is read alone and shown as one word. The bank gets one read over the mask from
// BankMask, and then a line for each masked pin. Mask 0x05 with value 0x04 prints "pin 0: low" and
// "pin 2: high". JSON carries the raw numbers, not the words.
int Show(const ReadKind& kind, const GpioOptions& options, bool json) {
    const std::optional<uint32_t> pin = PinOf(options);
    if (pin) {
        uint32_t value = 0;
        // The pin is addressed by its own id, so the mask is the single-pin bitmask rather than
        // bit n of the bank.
        const EApiStatus_t status =
            kind.read(EAPI_GPIO_GPIO_ID(*pin), EAPI_GPIO_GPIO_BITMASK, &value);
        if (status != EAPI_STATUS_SUCCESS) {
            return Failed(kind.function, status);
        }
        // Any nonzero value counts as set, so the word does not depend on which bit the library
        // reports.
        Emit(json, {{"pin", *pin}, {kind.key, value}},
             std::string(value != 0 ? kind.whenSet : kind.whenClear) + "\n");
        return kExitOk;
    }
    uint32_t mask = 0;
    if (const int result = BankMask(options, &mask); result != kExitOk) {
        return result;
    }
    uint32_t value = 0;
    const EApiStatus_t status = kind.read(EAPI_ID_GPIO_BANK00, mask, &value);
    if (status != EAPI_STATUS_SUCCESS) {
        return Failed(kind.function, status);
    }
    std::string text;
    // Pins outside the mask give no line. Mask 0x05 prints two lines, whatever the other bits of
    // value are.
    for (uint32_t bit = 0; bit < kPins; ++bit) {
        if ((mask >> bit) & 1) {
            text += "pin " + std::to_string(bit) + ": " +
                    ((value >> bit) & 1 ? kind.whenSet : kind.whenClear) + "\n";
        }
    }
    // The bank number is fixed at 0 because only EAPI_ID_GPIO_BANK00 is ever used.
    Emit(json, {{"bank", 0}, {"mask", mask}, {kind.key, value}}, text);
    return kExitOk;
}

// Why a level was refused, when it is because pins of `mask` are inputs: "pin 6 is an
// input: ...". Empty when the direction cannot be read or no pin of the mask is an input.
std::string InputPinsHint(EApiId_t id, uint32_t mask, std::optional<uint32_t> pin) {
    uint32_t inputs = 0;
    // A failed direction read gives an empty hint rather than a new error, so the caller still
    // reports the original refusal.
    if (EApiGPIOGetDirection(id, mask, &inputs) != EAPI_STATUS_SUCCESS || (inputs & mask) == 0) {
        return {};
    }
    // For one pin the hint names the exact command that makes it an output.
    if (pin) {
        const std::string n = std::to_string(*pin);
        return "pin " + n + " is an input: make it an output first (eapi gpio dir " + n + " out)";
    }
    std::string pins;
    int count = 0;
    // Lists the masked input pins. With inputs & mask = 0x48 the text is "pins 3, 6 of the mask
    // are inputs".
    for (uint32_t bit = 0; bit < kPins; ++bit) {
        if ((inputs & mask) >> bit & 1) {
            // The post-increment tests count before bumping it, so only the first pin goes without
            // the ", " separator.
            pins += (count++ == 0 ? "" : ", ") + std::to_string(bit);
        }
    }
    return (count == 1 ? "pin " + pins + " of the mask is an input"
                       : "pins " + pins + " of the mask are inputs") +
           ": only outputs take a level (eapi gpio dir PIN out)";
}

// Only EAPI_STATUS_INVALID_PARAMETER costs the extra direction read for a hint; any other status
// is reported with empty extra text.
int LevelRefused(EApiStatus_t status, EApiId_t id, uint32_t mask, std::optional<uint32_t> pin) {
    return Failed("EApiGPIOSetLevel", status,
                  status == EAPI_STATUS_INVALID_PARAMETER ? InputPinsHint(id, mask, pin) : "");
}

// A pin is set through its own id and bitmask. For the bank, a user mask is used as given, and
// inputs in it are left for the library to refuse.
int SetLevel(const GpioOptions& options, uint32_t level) {
    if (const std::optional<uint32_t> pin = PinOf(options)) {
        const EApiId_t id = EAPI_GPIO_GPIO_ID(*pin);
        const EApiStatus_t status = EApiGPIOSetLevel(id, EAPI_GPIO_GPIO_BITMASK, level);
        return status == EAPI_STATUS_SUCCESS
                   ? kExitOk
                   : LevelRefused(status, id, EAPI_GPIO_GPIO_BITMASK, pin);
    }
    uint32_t mask = 0;
    if (options.mask) {
        mask = *options.mask;
    } else {
        // Without a mask the level goes to the pins that are outputs now.
        uint32_t pins = 0;
        if (const int result = BankMask(options, &pins); result != kExitOk) {
            return result;
        }
        uint32_t inputs = 0;
        const EApiStatus_t status = EApiGPIOGetDirection(EAPI_ID_GPIO_BANK00, pins, &inputs);
        if (status != EAPI_STATUS_SUCCESS) {
            return Failed("EApiGPIOGetDirection", status);
        }
        // Keeps only existing pins that are outputs. Pins 0xFF with inputs 0xC0 give mask 0x3F, so
        // pins 6 and 7 are untouched.
        mask = pins & ~inputs;
        if (mask == 0) {
            // Stops before EApiGPIOSetLevel, because an all-zero mask would set nothing.
            return Refused("no pin of the bank is an output");
        }
    }
    const EApiStatus_t status = EApiGPIOSetLevel(EAPI_ID_GPIO_BANK00, mask, level);
    return status == EAPI_STATUS_SUCCESS
               ? kExitOk
               : LevelRefused(status, EAPI_ID_GPIO_BANK00, mask, std::nullopt);
}

// For a pin, the mask keeps the single-pin bitmask and the id becomes the pin's. For the bank, the
// mask comes from BankMask and direction is a bit pattern where 1 is input.
int SetDirection(const GpioOptions& options, uint32_t direction) {
    EApiId_t id = EAPI_ID_GPIO_BANK00;
    uint32_t mask = EAPI_GPIO_GPIO_BITMASK;
    if (const std::optional<uint32_t> pin = PinOf(options)) {
        id = EAPI_GPIO_GPIO_ID(*pin);
    } else if (const int result = BankMask(options, &mask); result != kExitOk) {
        return result;
    }
    const EApiStatus_t status = EApiGPIOSetDirection(id, mask, direction);
    return status == EAPI_STATUS_SUCCESS ? kExitOk : Failed("EApiGPIOSetDirection", status);
}

// The value to set (options.value) into options.toSet: a word for a pin, a number up to
// 0xFF for the bank. Checked before the library is touched.
bool ParseValueToSet(GpioOptions& options, std::span<const PinWord> words, const char* what) {
    // PinOf decides the form. A pin takes a word from the table, and the bank takes a number. A
    // rejected pin word lists the table in order, for a level "high, low, 1, 0".
    std::optional<uint32_t> value;
    if (PinOf(options)) {
        value = FindWord(words, options.value);
        if (!value) {
            std::string allowed;
            for (const PinWord& word : words) {
                allowed += std::string(allowed.empty() ? "" : ", ") + word.word;
            }
            Refused("'" + options.value + "' is not a pin " + what + " (" + allowed + ")");
            return false;
        }
    } else {
        value = ParseNumber(options.value);
        // The bank has eight bits, so 0x100 or more is refused here rather than passed on to the
        // library.
        if (!value || *value > kBankBits) {
            Refused("'" + options.value + "' is not a bank " + what +
                    " (0 to 0xFF, bit n = pin n)");
            return false;
        }
    }
    // Written only on success; a refused value leaves toSet as it was.
    options.toSet = *value;
    return true;
}

// The check is a transform: returning empty text accepts, any other text is the error. It may
// rewrite the argument in place.
CLI::Validator GpioTarget() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            if (text == kBank) {
                return {};
            }
            const std::optional<uint32_t> pin = ParseNumber(text);
            // "8" is refused with "'8' is not a pin (0 to 7) or 'bank'", as is anything
            // ParseNumber cannot read.
            if (!pin || *pin >= kPins) {
                return "'" + text + "' is not a pin (0 to " + std::to_string(kPins - 1) +
                       ") or 'bank'";
            }
            // Stores the pin as decimal text so that PinOf can parse it the same way later.
            text = std::to_string(*pin);
            return {};
        },
        "");
}

// The pin or the bank; optional (the bank by default) unless `required`.
void AddTargetAndMask(CLI::App* sub, GpioOptions& options, bool required) {
    // PIN is optional for get and dir (bank by default) and required for set.
    sub->add_option("PIN", options.target,
                    required ? "Pin 0 to 7, or 'bank' for all eight"
                             : "Pin 0 to 7, or 'bank' for all eight (the default)")
        ->transform(GpioTarget())
        ->required(required);
    // A mask of 0 is below the lowest value NumberIn accepts, so an empty selection never reaches
    // the library.
    sub->add_option("--mask", options.mask,
                    "Bank only: the pins to use, bit n = pin n (default: every pin the bank has)")
        ->transform(NumberIn(1, kBankBits, true));
}

// --mask picks pins of the bank; with a single pin it would be silently ignored.
bool MaskFitsTarget(const GpioOptions& options) {
    // Called first in the check of every subcommand, so this mix is refused before anything is
    // read or set.
    if (options.mask && PinOf(options)) {
        Refused("--mask is for the bank; a single pin takes none");
        return false;
    }
    return true;
}

}  // namespace

// Each subcommand gets its own GpioOptions behind a shared_ptr that its lambdas capture, so the
// parsed values outlive this function until the action runs.
void AddGpioCommands(CLI::App& app, Cli& cli) {
    CLI::App* gpio = AddCommand(&app, "gpio", "GPIO pins: get, set, dir");
    // A bare "eapi gpio" is a parse error rather than a silent no-op.
    gpio->require_subcommand(1);

    auto get = std::make_shared<GpioOptions>();
    CLI::App* getCommand = AddCommand(gpio, "get", "Show the level of a pin or of the bank",
                                      "A pin reads 'high' or 'low'; the bank, one line per pin.");
    AddTargetAndMask(getCommand, *get, false);
    OnChosenWithLibrary(
        getCommand, cli, [get](bool json) { return Show(kLevelRead, *get, json); },
        [get] { return MaskFitsTarget(*get); });

    auto set = std::make_shared<GpioOptions>();
    CLI::App* setCommand = AddCommand(
        gpio, "set", "Set the level of an output pin or of the bank",
        "A pin takes high, low, 1 or 0; the library refuses an input pin. The bank takes a\n"
        "number, bit n for pin n (eapi gpio set bank 0x24); without --mask it goes to the pins\n"
        "that are outputs now.");
    AddTargetAndMask(setCommand, *set, true);
    // LEVEL is taken as raw text because whether it is a word or a number depends on the target,
    // which is known only after parsing.
    setCommand->add_option("LEVEL", set->value, "The level")->required();
    OnChosenWithLibrary(
        setCommand, cli, [set](bool) { return SetLevel(*set, set->toSet); },
        [set] { return MaskFitsTarget(*set) && ParseValueToSet(*set, kLevelWords, "level"); });

    auto dir = std::make_shared<GpioOptions>();
    CLI::App* dirCommand = AddCommand(
        gpio, "dir", "Show or set the direction of a pin or of the bank",
        "Without DIRECTION the direction is shown. A pin takes in or out (input, output, 1, 0);\n"
        "the bank takes a number, bit n for pin n, 1 = input (eapi gpio dir bank 0xC0).");
    AddTargetAndMask(dirCommand, *dir, false);
    // Left empty, DIRECTION means show; the check and the action both branch on that.
    dirCommand->add_option("DIRECTION", dir->value, "The direction to set (omit to show it)");
    OnChosenWithLibrary(
        dirCommand, cli,
        [dir](bool json) {
            // An empty value selects the read; otherwise toSet already holds the value
            // ParseValueToSet checked.
            return dir->value.empty() ? Show(kDirectionRead, *dir, json)
                                      : SetDirection(*dir, dir->toSet);
        },
        [dir] {
            // A read skips ParseValueToSet, so toSet stays 0 and is not used.
            return MaskFitsTarget(*dir) &&
                   (dir->value.empty() || ParseValueToSet(*dir, kDirectionWords, "direction"));
        });
}

}  // namespace eapi_cli
