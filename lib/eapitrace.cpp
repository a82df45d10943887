#include "lib/eapitrace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

EApiTraceHook g_traceHook = nullptr;

bool IsFlagOrWidth(char c) {
    return (c >= '0' && c <= '9') || std::strchr(".-+ #", c) != nullptr;
}

// vsnprintf does not know the Windows length modifiers: "%08I32X" is "%08X" here and
// "%I64u" is "%llu".
std::string PortableFormat(const char* format) {
    std::string out;
    for (const char* p = format; *p != '\0'; ++p) {
        out += *p;
        if (*p != '%') {
            continue;
        }
        if (p[1] == '%') {
            out += *++p;
            continue;
        }
        while (p[1] != '\0' && IsFlagOrWidth(p[1])) {
            out += *++p;
        }
        if (p[1] == 'I' && p[2] == '3' && p[3] == '2') {
            p += 3;
        } else if (p[1] == 'I' && p[2] == '6' && p[3] == '4') {
            out += "ll";
            p += 3;
        }
    }
    return out;
}

}  // namespace

EApiTraceHook EApiSetTraceHook(EApiTraceHook hook) {
    EApiTraceHook previous = g_traceHook;
    g_traceHook = hook;
    return previous;
}

const char* EApiSourceName(const char* file) {
    // The last "lib/" of the path: the tree itself may sit below a folder named lib.
    const char* name = file;
    for (const char* p = std::strstr(file, "lib/"); p != nullptr; p = std::strstr(p + 1, "lib/")) {
        name = p;
    }
    return name;
}

void EApiReport(char level, const char* source, const char* operation, int line, uint32_t status,
                const char* format, ...) {
    if (g_traceHook == nullptr) {
        return;  // the usual case: nothing is formatted, not even the source's name
    }
    source = EApiSourceName(source);
    const std::string portable = PortableFormat(format);
    char message[512];
    va_list args;
    va_start(args, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::vsnprintf(message, sizeof message, portable.c_str(), args);
#pragma GCC diagnostic pop
    va_end(args);
    g_traceHook(level, source, operation, line, status, message);
}
