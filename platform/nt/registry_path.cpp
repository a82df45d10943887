/*
 * Builds the kernel's name for a key under the machine hive. It prefixes the hive root unless the
 * path already starts with it, comparing ASCII letters without regard to case, and it empties the
 * output whenever it returns false.
 */
#include "platform/nt/registry_path.h"

#include <initializer_list>

namespace {

constexpr char kMachine[] = "\\Registry\\Machine\\";

char FoldAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool StartsWithMachine(const char* path) {
    for (size_t i = 0; kMachine[i] != '\0'; ++i) {
        if (FoldAscii(path[i]) != FoldAscii(kMachine[i])) {
            return false;  // also at the path's end
        }
    }
    return true;
}

}  // namespace

bool NtMachineKeyPath(const char* keyPath, char* out, size_t size) {
    if (out == nullptr || size == 0) {
        return false;
    }
    out[0] = '\0';
    if (keyPath == nullptr) {
        return false;
    }
    size_t n = 0;
    for (const char* part : {StartsWithMachine(keyPath) ? "" : kMachine, keyPath}) {
        for (const char* c = part; *c != '\0'; ++c) {
            // One byte stays reserved for the terminator, so size 4 holds at most three
            // characters; running out leaves out empty.
            if (n + 1 >= size) {
                out[0] = '\0';
                return false;
            }
            out[n++] = *c;
        }
    }
    out[n] = '\0';
    return true;
}
