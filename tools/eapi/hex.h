// Numbers and byte strings as a user types them, and bytes as a user reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace eapi_cli {

// A whole unsigned number, decimal ("16") or hexadecimal ("0x10"); no sign, no spaces, at
// most 0xFFFFFFFF. A leading 0 does not mean octal.
std::optional<uint32_t> ParseNumber(const std::string& text);

// Bytes in hexadecimal: each token is one or more pairs of hex digits ("de", "dead", "0xde"),
// and a token may hold several such groups separated by ',', ':' or spaces ("de:ad:be:ef").
// Null with *error set when a token does not parse or nothing is given.
std::optional<std::vector<uint8_t>> ParseHexBytes(const std::vector<std::string>& tokens,
                                                  std::string* error);

// "deadbeef"
std::string HexString(const std::vector<uint8_t>& bytes);

// Sixteen bytes a line, each line led by the offset of its first byte (counted from
// firstOffset) and followed by the printable characters:
// "0010  de ad be ef 41                                   |....A|"
std::string HexDump(const std::vector<uint8_t>& bytes, uint32_t firstOffset);

}  // namespace eapi_cli
