// The drivers' debug trace lines: a printf of the few conversions they use, free of any C
// library so that it builds into a kernel driver.
#pragma once

#include <cstdint>

namespace drivers {

// Writes `format` into text[0..size) with its conversions replaced by args[0..argCount) in
// order: %d and %ld in decimal, %x in lower-case hexadecimal (the 32 bits unsigned), each
// with an optional width (%8d pads with spaces, %04x with zeros); %% is a percent sign. A
// conversion past the last argument shows 0; a format ending inside a conversion stops
// there. The text is cut to size - 1 characters and always terminated (size > 0). Returns
// its length.
uint32_t FormatTrace(char* text, uint32_t size, const char* format, const int32_t* args,
                     uint32_t argCount);

}  // namespace drivers
