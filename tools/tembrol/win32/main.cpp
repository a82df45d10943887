// Tembrol.exe: the interactive test tool of the EAPI library.
//   Tembrol.exe                      the window
//   Tembrol.exe --screenshot FOLDER  FOLDER\page-1.bmp ... page-6.bmp of the board, with each
//                                    page's control texts in page-N.txt, then exit
// clang-format off
#include <windows.h>
#include <commctrl.h>  // after windows.h, whose types it uses
// clang-format on

#include <cstring>
#include <string>

#include "platform/win32/backends.h"
#include "tools/tembrol/eapicalls.h"
#include "tools/tembrol/win32/tembrolwindow.h"

int main(int argc, char** argv) {
    std::string screenshotFolder;
    if (argc == 3 && std::strcmp(argv[1], "--screenshot") == 0) {
        screenshotFolder = argv[2];
    } else if (argc != 1) {
        MessageBoxA(nullptr, "usage: Tembrol.exe [--screenshot FOLDER]", "Tembrol",
                    MB_OK | MB_ICONEXCLAMATION);
        return 2;
    }

    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);

    LibraryCalls api;
    platform::win32_backend::Win32Clock clock;
    tembrol::TembrolWindow window(api, clock);
    return window.Run(GetModuleHandleW(nullptr), screenshotFolder) ? 0 : 1;
}
