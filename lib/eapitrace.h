// The library's one diagnostic report. Every failed check, and every failed check or normal
// end in the implementations, passes through EApiReport. By default it discards everything;
// a tracing build or a test installs a hook.
#pragma once

#include <cstdint>

// level: 'E' failure, 'L' normal end or information. message: the formatted text.
using EApiTraceHook = void (*)(char level, const char* source, const char* operation, int line,
                               uint32_t status, const char* message);

// Installs a hook (nullptr: discard again). Returns the previous one.
EApiTraceHook EApiSetTraceHook(EApiTraceHook hook);

// source is the reporting source file's path (__FILE__), passed on as EApiSourceName gives
// it. format is printf-style; the Windows length modifiers "I32" (32 bits) and "I64" (64 bits)
// are accepted.
void EApiReport(char level, const char* source, const char* operation, int line, uint32_t status,
                const char* format, ...);

// The common forms: a failure or a normal end with a plain message text.
#define EAPI_REPORT_ERR(status, text) \
    EApiReport('E', __FILE__, __func__, __LINE__, (status), "%s\n", (text))
#define EAPI_REPORT_LOG(status, text) \
    EApiReport('L', __FILE__, __func__, __LINE__, (status), "%s\n", (text))
// An information line with its own format and arguments.
#define EAPI_REPORT_LOGF(status, ...) \
    EApiReport('L', __FILE__, __func__, __LINE__, (status), __VA_ARGS__)

// The source file's name from its path: "lib/eapiapi.cpp" from ".../lib/eapiapi.cpp".
const char* EApiSourceName(const char* file);
