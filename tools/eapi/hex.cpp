/*
 * Turns typed numbers and hexadecimal byte strings into values, and bytes back into text.
 * ParseNumber and ParseGroup both go through Digits, which accepts a range only when
 * std::from_chars takes all of it and the value fits in 32 bits. ParseHexBytes splits each token
 * at separators into groups and parses each group with ParseGroup into one shared vector, so the
 * bytes keep the order of the tokens and groups. HexString and HexDump format bytes with snprintf
 * into small fixed buffers.
 */
#include "tools/eapi/hex.h"

#include <charconv>
#include <cstdio>
#include <system_error>

namespace eapi_cli {

namespace {

constexpr size_t kDumpBytesPerLine = 16;

// The digits of text[begin, end) in `base`, nothing else, within 32 bits.
std::optional<uint32_t> Digits(const std::string& text, size_t begin, size_t end, int base) {
    uint32_t value = 0;
    const char* last = text.data() + end;
    const auto [stop, error] = std::from_chars(text.data() + begin, last, value, base);
    // A value over 32 bits, a bad digit, or a trailing character such as the 'g' in "1g" gives
    // nothing, as does an empty range.
    if (begin == end || error != std::errc() || stop != last) {
        return std::nullopt;
    }
    return value;
}

bool HasHexPrefix(const std::string& text, size_t at) {
    // Needs two characters from `at`, so a lone "0" at the end of the text is not taken as a
    // prefix.
    return text.size() > at + 1 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X');
}

bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == ',' || c == ':';
}

// One group of hex pairs from text[begin, end), appended to bytes.
bool ParseGroup(const std::string& text, size_t begin, size_t end, std::vector<uint8_t>& bytes) {
    // The "0x" prefix is skipped only at the start of this group, so "0xdead" yields de ad; "0x"
    // on its own becomes an empty group and is refused below.
    if (HasHexPrefix(text, begin) && begin + 2 <= end) {
        begin += 2;
    }
    // Odd lengths are refused so that every byte comes from exactly two digits: "dea" fails, while
    // "dead" gives 0xde and 0xad.
    if (begin == end || (end - begin) % 2 != 0) {
        return false;
    }
    for (size_t i = begin; i < end; i += 2) {
        const std::optional<uint32_t> byte = Digits(text, i, i + 2, 16);
        if (!byte) {
            return false;
        }
        bytes.push_back(static_cast<uint8_t>(*byte));
    }
    return true;
}

}  // namespace

std::optional<uint32_t> ParseNumber(const std::string& text) {
    const bool hex = HasHexPrefix(text, 0);
    return Digits(text, hex ? 2 : 0, text.size(), hex ? 16 : 10);
}

std::optional<std::vector<uint8_t>> ParseHexBytes(const std::vector<std::string>& tokens,
                                                  std::string* error) {
    std::vector<uint8_t> bytes;
    for (const std::string& token : tokens) {
        size_t at = 0;
        // Separators are skipped one at a time, so a run such as ", " or a trailing ':' adds no
        // empty group.
        while (at < token.size()) {
            if (IsSeparator(token[at])) {
                ++at;
                continue;
            }
            size_t end = at;
            while (end < token.size() && !IsSeparator(token[end])) {
                ++end;
            }
            if (!ParseGroup(token, at, end, bytes)) {
                *error = "'" + token.substr(at, end - at) +
                         "' is not hexadecimal bytes (two hex digits a byte, as in 'de ad' or "
                         "'dead')";
                return std::nullopt;
            }
            at = end;
        }
    }
    // A list that holds only separators, such as ":", reaches here with no bytes and is refused
    // like an empty list.
    if (bytes.empty()) {
        *error = "no bytes given";
        return std::nullopt;
    }
    return bytes;
}

std::string HexString(const std::vector<uint8_t>& bytes) {
    std::string text;
    char pair[3];
    for (uint8_t byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

std::string HexDump(const std::vector<uint8_t>& bytes, uint32_t firstOffset) {
    std::string text;
    char field[16];
    for (size_t line = 0; line < bytes.size(); line += kDumpBytesPerLine) {
        // Offsets count from firstOffset, so bytes read from 0x10 give lines led by 0010, 0020 and
        // so on; the trailing space plus each byte's leading space puts two spaces before the
        // first byte.
        std::snprintf(field, sizeof field, "%04zx ", static_cast<size_t>(firstOffset) + line);
        text += field;
        std::string printable;
        for (size_t i = line; i < line + kDumpBytesPerLine; ++i) {
            if (i < bytes.size()) {
                std::snprintf(field, sizeof field, " %02x", bytes[i]);
                text += field;
                // Only 0x20 to 0x7E are shown as characters; every other byte shows as '.'.
                printable +=
                    (bytes[i] >= 0x20 && bytes[i] < 0x7F) ? static_cast<char>(bytes[i]) : '.';
            } else {
                // Missing bytes on the last line are padded with three spaces each, so its
                // printable column lines up with that of full lines.
                text += "   ";
            }
        }
        text += "  |" + printable + "|\n";
    }
    return text;
}

}  // namespace eapi_cli
