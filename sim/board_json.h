// What the board description and the state file share: reading JSON values with an error
// that names the file and the place in it, and writing bytes and addresses as those files
// hold them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace sim {

// A description or state file that does not say what it should. The message names the file
// and the place in it.
struct BoardError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const std::string& where, const std::string& what);

// The member `key` of an object, null when it has none.
const nlohmann::json* Member(const nlohmann::json& object, const char* key);
// `value`, which must be an object.
const nlohmann::json& Object(const nlohmann::json& value, const std::string& where);
// A number: a JSON integer, or a string in decimal or 0x-hexadecimal, at most `max`.
uint64_t Number(const nlohmann::json& value, const std::string& where, uint64_t max);
std::string Text(const nlohmann::json& value, const std::string& where);
// Bytes: an array of numbers, or a string of hexadecimal digit pairs (spaces allowed).
std::vector<uint8_t> Bytes(const nlohmann::json& value, const std::string& where, size_t maxSize);
// Bytes into `area`, the rest of it 0.
void Area(const nlohmann::json& value, const std::string& where, std::span<uint8_t> area);
// Bytes as a string of lower-case hexadecimal digit pairs.
std::string Hex(const uint8_t* data, size_t size);
// An I2C address as the state file keys its EEPROMs: "0x50".
std::string AddressKey(uint8_t address);
// A number as an error message shows it: "0x2E".
std::string HexNumber(uint32_t value);
// The JSON a file holds; `what` names the file in the error.
nlohmann::json ParseFile(const std::string& path, const std::string& what);

}  // namespace sim
