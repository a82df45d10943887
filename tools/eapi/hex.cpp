#include "tools/eapi/hex.h"

#include <cstdio>

namespace eapi_cli {

namespace {

constexpr size_t kDumpBytesPerLine = 16;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool HasHexPrefix(const std::string& text, size_t at) {
    return text.size() > at + 1 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X');
}

bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == ',' || c == ':';
}

// One group of hex pairs from text[begin, end), appended to bytes.
bool ParseGroup(const std::string& text, size_t begin, size_t end, std::vector<uint8_t>& bytes) {
    if (HasHexPrefix(text, begin) && begin + 2 <= end) {
        begin += 2;
    }
    if (begin == end || (end - begin) % 2 != 0) {
        return false;
    }
    for (size_t i = begin; i < end; i += 2) {
        const int high = HexDigit(text[i]);
        const int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return true;
}

}  // namespace

std::optional<uint32_t> ParseNumber(const std::string& text) {
    const bool hex = HasHexPrefix(text, 0);
    const size_t first = hex ? 2 : 0;
    const uint64_t base = hex ? 16 : 10;
    if (text.size() == first) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (size_t i = first; i < text.size(); ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0 || static_cast<uint64_t>(digit) >= base) {
            return std::nullopt;
        }
        value = value * base + static_cast<uint64_t>(digit);
        if (value > UINT32_MAX) {
            return std::nullopt;
        }
    }
    return static_cast<uint32_t>(value);
}

std::optional<std::vector<uint8_t>> ParseHexBytes(const std::vector<std::string>& tokens,
                                                  std::string* error) {
    std::vector<uint8_t> bytes;
    for (const std::string& token : tokens) {
        size_t at = 0;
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
        std::snprintf(field, sizeof field, "%04zx ", static_cast<size_t>(firstOffset) + line);
        text += field;
        std::string printable;
        for (size_t i = line; i < line + kDumpBytesPerLine; ++i) {
            if (i < bytes.size()) {
                std::snprintf(field, sizeof field, " %02x", bytes[i]);
                text += field;
                printable +=
                    (bytes[i] >= 0x20 && bytes[i] < 0x7F) ? static_cast<char>(bytes[i]) : '.';
            } else {
                text += "   ";
            }
        }
        text += "  |" + printable + "|\n";
    }
    return text;
}

}  // namespace eapi_cli
