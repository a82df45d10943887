// Tembrol's main window on Win32: the dialog of layout 102, and the common-controls property
// sheet embedded as its child over the marker frame, with the six pages built from their
// layouts.
#pragma once

#include <windows.h>

#include <array>
#include <string>

#include "tools/tembrol/mainsheet.h"
#include "tools/tembrol/win32/dialogtemplate.h"
#include "tools/tembrol/win32/win32pagehost.h"

namespace tembrol {

class TembrolWindow {
  public:
    TembrolWindow(EApiCalls& api, platform::Clock& clock);
    ~TembrolWindow();
    TembrolWindow(const TembrolWindow&) = delete;
    TembrolWindow& operator=(const TembrolWindow&) = delete;

    // Runs the main window modally until it closes. With a folder, the window instead shows
    // each page in turn, presses the page's read-only query, writes FOLDER\page-N.bmp (the
    // window) and FOLDER\page-N.txt (each control's id and text), then closes. Returns false
    // when the window could not be made or a file not written.
    bool Run(HINSTANCE instance, const std::string& screenshotFolder);

  private:
    struct PageSlot {
        TembrolWindow* window;
        int tab;
    };

    static INT_PTR CALLBACK MainProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

    void OnInitDialog(HWND dialog);
    void SetIcons();
    bool CreateSheet();
    void PlaceSheet();
    void FitPage(HWND page);
    void OnDestroy();
    bool PageMessage(const PageSlot& slot, UINT message, WPARAM wParam, LPARAM lParam);
    bool WriteScreenshots();

    HINSTANCE instance_ = nullptr;
    std::array<DialogTemplate, kPageCount> templates_;
    std::array<std::wstring, kPageCount> titles_;
    std::array<Win32PageHost, kPageCount> hosts_;
    std::array<PageSlot, kPageCount> slots_;
    MainSheet sheet_;
    HWND main_ = nullptr;
    HWND sheetWindow_ = nullptr;
    HICON largeIcon_ = nullptr;
    HICON smallIcon_ = nullptr;
    bool started_ = false;
    bool ended_ = false;
    std::string screenshotFolder_;
    bool screenshotsWritten_ = false;
};

}  // namespace tembrol
