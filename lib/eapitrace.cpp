#include "lib/eapitrace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

EApiTraceHook g_traceHook = nullptr;

// vsnprintf does not know the Windows "I32" length modifier; "%08I32X" means "%08X" here.
std::string PortableFormat(const char* format) {
    std::string out;
    for (const char* p = format; *p != '\0'; ++p) {
        if (p[0] == 'I' && p[1] == '3' && p[2] == '2' && !out.empty() &&
            out.find_last_of('%') != std::string::npos &&
            out.find_first_not_of("0123456789.-+ #", out.find_last_of('%') + 1) ==
                std::string::npos) {
            p += 2;
            continue;
        }
        out += *p;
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
    const char* lib = std::strstr(file, "lib/");
    return lib != nullptr ? lib : file;
}

void EApiReport(char level, const char* source, const char* operation, int line, uint32_t status,
                const char* format, ...) {
    if (g_traceHook == nullptr) {
        return;
    }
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
