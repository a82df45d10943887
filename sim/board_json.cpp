/*
 * Helpers shared by the board description and the state file: each reader checks one JSON value
 * and, when it is wrong, throws BoardError through Fail with a message that starts with the place
 * it was read from. Number, Bytes and Area build on one another; Area reads Bytes, and Bytes reads
 * each array element through Number with a limit of 0xFF. Hex, AddressKey and HexNumber format
 * values as those files and their error messages show them.
 */
#include "sim/board_json.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/file_io.h"

namespace sim {

using nlohmann::json;

// Each message is "where: what", so a caller passing "file: key[3]" as `where` gets an error that
// names the file and the spot in it.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw BoardError(where + ": " + what);
}

const json* Member(const json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const json& Object(const json& value, const std::string& where) {
    if (!value.is_object()) {
        Fail(where, "expected an object");
    }
    return value;
}

// JSON floats, booleans and nulls take the last branch, and negative JSON integers are refused
// with the allowed range.
uint64_t Number(const json& value, const std::string& where, uint64_t max) {
    uint64_t n = 0;
    if (value.is_number_unsigned()) {
        n = value.get<uint64_t>();
    } else if (value.is_number_integer()) {
        Fail(where, "expected a number from 0 to " + std::to_string(max));
    } else if (value.is_string()) {
        const std::string text = value.get<std::string>();
        size_t used = 0;
        try {
            // Base 0 takes a prefix: "0x2E" gives 46, and a leading 0 reads as octal, so "017"
            // gives 15.
            n = std::stoull(text, &used, 0);
        } catch (const std::exception&) {
            used = 0;
        }
        // An empty string or one stoull rejects leaves `used` at 0 before text[0] is read.
        // Trailing text such as "12k" stops `used` short of the size. A leading '-' is refused
        // because stoull would otherwise wrap it to a huge value.
        if (used == 0 || used != text.size() || text[0] == '-') {
            Fail(where, "\"" + text + "\" is not a number");
        }
    } else {
        Fail(where, "expected a number");
    }
    if (n > max) {
        Fail(where, std::to_string(n) + " is above " + std::to_string(max));
    }
    return n;
}

std::string Text(const json& value, const std::string& where) {
    if (!value.is_string()) {
        Fail(where, "expected a string");
    }
    return value.get<std::string>();
}

std::vector<uint8_t> Bytes(const json& value, const std::string& where, size_t maxSize) {
    std::vector<uint8_t> bytes;
    if (value.is_array()) {
        for (size_t i = 0; i < value.size(); ++i) {
            bytes.push_back(static_cast<uint8_t>(
                Number(value[i], where + "[" + std::to_string(i) + "]", 0xFF)));
        }
    } else if (value.is_string()) {
        // Whitespace is dropped anywhere, even inside a pair: "de ad" gives {0xDE, 0xAD}.
        std::string digits;
        for (char c : value.get<std::string>()) {
            if (std::isxdigit(static_cast<unsigned char>(c))) {
                digits += c;
            } else if (!std::isspace(static_cast<unsigned char>(c))) {
                Fail(where, "expected hexadecimal digits");
            }
        }
        if (digits.size() % 2 != 0) {
            Fail(where, "odd number of hexadecimal digits");
        }
        for (size_t i = 0; i < digits.size(); i += 2) {
            bytes.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
        }
    } else {
        Fail(where, "expected an array of bytes or a hexadecimal string");
    }
    // The size is checked only after every byte has been read.
    if (bytes.size() > maxSize) {
        Fail(where, std::to_string(bytes.size()) + " bytes, at most " + std::to_string(maxSize));
    }
    return bytes;
}

void Area(const json& value, const std::string& where, std::span<uint8_t> area) {
    const std::vector<uint8_t> bytes = Bytes(value, where, area.size());
    // The area is cleared first, so 3 bytes read into an 8-byte area leave its last 5 bytes 0.
    std::fill(area.begin(), area.end(), uint8_t{0});
    std::copy(bytes.begin(), bytes.end(), area.begin());
}

std::string Hex(const uint8_t* data, size_t size) {
    std::string text;
    char pair[3];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", data[i]);
        text += pair;
    }
    return text;
}

std::string AddressKey(uint8_t address) {
    char key[8];
    std::snprintf(key, sizeof key, "0x%02x", address);
    return key;
}

json ParseFile(const std::string& path, const std::string& what) {
    std::string text;
    if (!fileio::ReadAll(path, &text)) {
        throw BoardError("cannot read " + what + " \"" + path + "\"");
    }
    try {
        return json::parse(text);
    } catch (const json::parse_error& e) {
        throw BoardError(what + " \"" + path + "\" is not valid JSON: " + e.what());
    }
}

std::string HexNumber(uint32_t value) {
    char text[16];
    // Upper-case digits with no padding: 46 gives "0x2E".
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

}  // namespace sim
