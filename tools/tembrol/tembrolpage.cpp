/*
 * Shared logic of the tool's pages: binding page fields to members, parsing and checking the
 * user's numbers and hexadecimal bytes, formatting, radio groups and status names. WriteFields
 * pushes bound members to the host and ReadFields pulls them back, refusing with a message box and
 * focus on the first bad number of an enabled field. Hexadecimal input is checked by HexFits or
 * AcceptByteList before ParseHex and ByteListInput convert it, since the converters themselves
 * skip bad digits silently. Status names depend on the page, so the same status can have a name on
 * one page and show as a hexadecimal number on another.
 */
#include "tools/tembrol/tembrolpage.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <limits>

namespace tembrol {

namespace {

// One bit per StatusPage, shifted by the enum's value, saying on which pages a status has a name.
enum PageMask : uint8_t {
    kWdt = 1u << static_cast<int>(StatusPage::kWatchdog),
    kGpio = 1u << static_cast<int>(StatusPage::kGpio),
    kBacklight = 1u << static_cast<int>(StatusPage::kBacklight),
    kStorage = 1u << static_cast<int>(StatusPage::kStorage),
    kI2c = 1u << static_cast<int>(StatusPage::kI2c),
    kAll = kWdt | kGpio | kBacklight | kStorage | kI2c,
};

struct StatusName {
    uint32_t status;
    const char* name;
    uint8_t pages;
};

// A status missing from a page's mask is shown by ReturnCodeText as a hexadecimal number on that
// page, for example RUNNING on the storage page.
constexpr StatusName kStatusNames[] = {
    {EAPI_STATUS_SUCCESS, "EAPI_STATUS_SUCCESS", kAll},
    {EAPI_STATUS_ERROR, "EAPI_STATUS_ERROR", kAll},
    {EAPI_STATUS_UNSUPPORTED, "EAPI_STATUS_UNSUPPORTED", kAll},
    {EAPI_STATUS_INVALID_PARAMETER, "EAPI_STATUS_INVALID_PARAMETER", kAll},
    {EAPI_STATUS_NOT_INITIALIZED, "EAPI_STATUS_NOT_INITIALIZED", kAll},
    {EAPI_STATUS_RUNNING, "EAPI_STATUS_RUNNING", kWdt},
    {EAPI_STATUS_INVALID_BITMASK, "EAPI_STATUS_INVALID_BITMASK", kGpio | kBacklight | kStorage},
    {EAPI_STATUS_INVALID_DIRECTION, "EAPI_STATUS_INVALID_DIRECTION", kGpio | kBacklight | kStorage},
    {EAPI_STATUS_INVALID_BLOCK_LENGTH, "EAPI_STATUS_INVALID_BLOCK_LENGTH", kStorage | kI2c},
    {EAPI_STATUS_MORE_DATA, "EAPI_STATUS_MORE_DATA", kStorage | kI2c},
    {EAPI_STATUS_READ_ERROR, "EAPI_STATUS_READ_ERROR", kStorage | kI2c},
    {EAPI_STATUS_WRITE_ERROR, "EAPI_STATUS_WRITE_ERROR", kStorage | kI2c},
    {EAPI_STATUS_BUSY_COLLISION, "EAPI_STATUS_BUSY_COLLISION", kI2c},
    {EAPI_STATUS_TIMEOUT, "EAPI_STATUS_TIMEOUT", kI2c},
    {EAPI_STATUS_NOT_FOUND, "EAPI_STATUS_NOT_FOUND", kI2c},
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    // The cast to unsigned char keeps toupper defined for bytes above 127.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper >= 'A' && upper <= 'F') {
        return upper - 'A' + 10;
    }
    return -1;
}

// Where the digits start: after an optional 0x or 0X.
size_t DigitsStart(const std::string& text) {
    return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') ? 2 : 0;
}

// An unsigned decimal number in 32 bits, optionally surrounded by spaces.
bool ParseUnsigned(const std::string& text, uint32_t* value) {
    size_t i = 0;
    // Only spaces count as padding; a tab makes the text invalid.
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    // Sixty-four bits let the check below see a value beyond 32 bits before it could wrap.
    uint64_t v = 0;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        v = v * 10 + static_cast<uint64_t>(text[i] - '0');
        if (v > std::numeric_limits<uint32_t>::max()) {
            return false;
        }
    }
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    // Rejects an empty or space-only text, and anything after the digits: "12 34" stops at '3' and
    // fails, as do "-1" and "4294967296".
    if (digits == 0 || i != text.size()) {
        return false;
    }
    *value = static_cast<uint32_t>(v);
    return true;
}

bool IsSeparator(char c) {
    return c == ' ' || c == '\r' || c == '\n';
}

}  // namespace

void WriteFields(DialogHost& host, const std::vector<BoundField>& fields) {
    for (const BoundField& field : fields) {
        switch (field.kind) {
            case BoundField::Kind::kText:
                host.SetText(field.id, *field.text);
                break;
            case BoundField::Kind::kUnsigned:
                host.SetText(field.id, std::to_string(*field.number));
                break;
            case BoundField::Kind::kControl:
                break;
        }
    }
}

bool ReadFields(DialogHost& host, const std::vector<BoundField>& fields) {
    for (const BoundField& field : fields) {
        // A text field takes whatever the host returns; only unsigned fields can be refused.
        if (field.kind == BoundField::Kind::kText) {
            *field.text = host.GetText(field.id);
        } else if (field.kind == BoundField::Kind::kUnsigned) {
            uint32_t value = 0;
            const char* refusal = nullptr;
            if (!ParseUnsigned(host.GetText(field.id), &value)) {
                refusal = kEnterPositiveInteger;
            } else if (field.byteRange && value > 255) {
                refusal = kEnterByteRange;
            }
            // A disabled field with a bad value is skipped and keeps its member's old value.
            if (refusal != nullptr && !host.IsEnabled(field.id)) {
                continue;
            }
            if (refusal != nullptr) {
                host.MessageBox(refusal);
                host.SetFocus(field.id);
                // Fields read before the refused one already hold their new values.
                return false;
            }
            *field.number = value;
        }
    }
    return true;
}

std::string ReturnCodeText(StatusPage page, uint32_t status) {
    // For example StatusPage value 3 gives the bit 8, matched against each entry's page mask.
    const uint8_t bit = static_cast<uint8_t>(1u << static_cast<int>(page));
    for (const StatusName& entry : kStatusNames) {
        if (entry.status == status && (entry.pages & bit) != 0) {
            return entry.name;
        }
    }
    // The number is printed in hexadecimal without a 0x prefix.
    return Format("Unknow code: %x", status);
}

uint32_t ParseHex(const std::string& text) {
    uint32_t value = 0;
    // Stops at the first character that is not a hexadecimal digit, so "0x1G" gives 1 and "" gives
    // 0; more than 8 digits shift the high ones out.
    for (size_t i = DigitsStart(text); i < text.size(); ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0) {
            break;
        }
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    return value;
}

bool HexFits(const std::string& text) {
    size_t significant = 0;
    for (size_t i = DigitsStart(text); i < text.size(); ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0) {
            break;
        }
        // Leading zeros are not counted, so "0x000000012345678" fits while "123456789" does not.
        if (significant > 0 || digit != 0) {
            ++significant;
        }
    }
    return significant <= 8;
}

std::vector<std::string> ByteListTokens(const std::string& text) {
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < text.size()) {
        // Only space, CR and LF separate tokens; "0A  ff\r\n1" gives "0A", "ff" and "1", while a
        // tab stays inside its token.
        while (i < text.size() && IsSeparator(text[i])) {
            ++i;
        }
        const size_t start = i;
        while (i < text.size() && !IsSeparator(text[i])) {
            ++i;
        }
        if (i > start) {
            tokens.push_back(text.substr(start, i - start));
        }
    }
    return tokens;
}

size_t ByteListInput(const std::string& text, uint8_t* buffer, size_t capacity) {
    size_t stored = 0;
    for (const std::string& token : ByteListTokens(text)) {
        if (stored == capacity) {
            break;
        }
        // Only the low byte is kept: "1FF" passes HexFits and is stored as 0xFF.
        buffer[stored++] = static_cast<uint8_t>(ParseHex(token) & 0xFF);
    }
    return stored;
}

size_t WriteDataInput(const std::string& text, std::vector<uint8_t>* buffer) {
    // Bytes past the listed ones are zero, not left from the previous write.
    std::fill(buffer->begin(), buffer->end(), 0);
    return ByteListInput(text, buffer->data(), buffer->size());
}

void HexDump(const uint8_t* bytes, size_t count, std::string* text) {
    for (size_t i = 0; i < count; ++i) {
        *text += Format("%.2X ", bytes[i]);
    }
}

std::string Format(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // A formatting error gives an empty string; results longer than 511 characters are cut there
    // by vsnprintf.
    return n < 0 ? std::string() : std::string(buffer);
}

void ClickRadio(DialogHost& host, const PageLayout& layout, int id) {
    const ControlDef* clicked = FindControl(layout, id);
    // Unknown ids and non-radio controls leave every check as it is, so any button's click can
    // pass through here.
    if (clicked == nullptr || clicked->kind != ControlKind::kRadio) {
        return;
    }
    for (const ControlDef& control : layout.controls) {
        if (control.kind == ControlKind::kRadio && control.radioGroup == clicked->radioGroup &&
            control.id != id) {
            // Siblings are unchecked first, then the clicked radio is checked, so its group ends
            // with exactly one radio set.
            host.SetCheck(control.id, false);
        }
    }
    host.SetCheck(id, true);
}

const ControlDef* FindControl(const PageLayout& layout, int id) {
    for (const ControlDef& control : layout.controls) {
        // kNoId never matches, even when many controls carry it.
        if (control.id == id && id != kNoId) {
            return &control;
        }
    }
    return nullptr;
}

TembrolPage::TembrolPage(const PageLayout& layout, DialogHost& host, EApiCalls& api,
                         platform::Clock& clock)
    : layout_(layout), host_(host), api_(api), clock_(clock) {}

void TembrolPage::ShowReturnCode(StatusPage page, uint32_t status) {
    // The field passes through an empty text before the new name, even when the same status
    // repeats.
    returnCode_.clear();
    WriteFields();
    returnCode_ = ReturnCodeText(page, status);
    WriteFields();
}

bool TembrolPage::Refuse(int id, const std::string& message) {
    host_.MessageBox(message);
    host_.SetFocus(id);
    // Always false, so callers can write Check() || Refuse(...).
    return false;
}

bool TembrolPage::AcceptHex(int id, const std::string& text) {
    return HexFits(text) || Refuse(id, kHexTooLong);
}

bool TembrolPage::AcceptByteList(int id, const std::string& text, size_t capacity) {
    const std::vector<std::string> tokens = ByteListTokens(text);
    // With no buffer nothing is stored: the call is still made, so that its status shows.
    if (capacity > 0 && tokens.size() > capacity) {
        return Refuse(id, Format(kTooManyBytes, static_cast<unsigned>(capacity)));
    }
    for (const std::string& token : tokens) {
        // The first token longer than 8 significant digits refuses the whole list.
        if (!AcceptHex(id, token)) {
            return false;
        }
    }
    return true;
}

}  // namespace tembrol
