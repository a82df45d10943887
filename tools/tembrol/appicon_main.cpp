// tembrol-icon FILE
//
// Writes Tembrol's application icon as an .ico file; tools/tembrol/win32/tembrol.ico is its
// output, carried by Tembrol.exe as icon resource 128.
#include <cstdio>
#include <fstream>

#include "tools/tembrol/appicon.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tembrol-icon FILE\n");
        return 2;
    }
    const std::string icon = tembrol::AppIconFile();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(icon.data(), static_cast<std::streamsize>(icon.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "tembrol-icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
