/*
 * Formats a trace line into a fixed buffer in a single walk of the format. Plain characters are
 * copied as they are, and each conversion is expanded from the next argument. Every character goes
 * through put, which keeps one byte free for the terminator.
 */
#include "drivers/common/trace_format.h"

namespace drivers {

uint32_t FormatTrace(char* text, uint32_t size, const char* format, const int32_t* args,
                     uint32_t argCount) {
    if (text == nullptr || size == 0) {
        return 0;
    }
    uint32_t n = 0;
    auto put = [&](char ch) {
        // Room for the terminator is always kept: with size 4, at most 3 characters are written.
        if (n + 1 < size) {
            text[n++] = ch;
        }
    };
    uint32_t next = 0;
    for (const char* p = format == nullptr ? "" : format; *p != '\0'; ++p) {
        if (*p != '%') {
            put(*p);
            continue;
        }
        ++p;
        if (*p == '%') {
            put('%');
            continue;
        }
        // Zero padding only when the width starts with '0'; that digit then also goes through the
        // width loop and adds nothing.
        const char pad = *p == '0' ? '0' : ' ';
        uint32_t width = 0;
        while (*p >= '0' && *p <= '9') {
            width = width * 10 + static_cast<uint32_t>(*p++ - '0');
        }
        if (*p == 'l') {
            ++p;
        }
        if (*p == '\0') {
            break;
        }
        // Arguments are taken in order and a missing one reads as 0.
        const int32_t v = next < argCount ? args[next++] : 0;
        // Ten decimal digits or eight hex digits fit with room to spare.
        char digits[12];
        uint32_t k = 0;
        // Hex shows the raw 32 bits, so -1 with %x prints ffffffff.
        const bool negative = *p != 'x' && v < 0;
        // Negating in unsigned arithmetic handles INT32_MIN: -2147483648 becomes 2147483648 with
        // no signed overflow.
        uint32_t u = negative ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
        const uint32_t base = *p == 'x' ? 16 : 10;
        do {
            digits[k++] = "0123456789abcdef"[u % base];
            u /= base;
        } while (u != 0);
        // The width counts the sign: %5d of -42 gives used 3, so two spaces come before "-42".
        for (uint32_t used = k + (negative ? 1 : 0); used < width && n + 1 < size; ++used) {
            put(pad);
        }
        if (negative) {
            put('-');
        }
        while (k > 0) {
            put(digits[--k]);
        }
    }
    // n is always below size here, because put never lets it reach size - 1 + 1.
    text[n] = '\0';
    return n;
}

}  // namespace drivers
