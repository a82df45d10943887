#include "tools/tembrol/win32/tembrolwindow.h"

#include <commctrl.h>
#include <prsht.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "tools/tembrol/appicon.h"

namespace tembrol {

namespace {

// The sheet's Apply button, which a sheet without PSH_NOAPPLYNOW would show.
constexpr int kApplyButtonId = 0x3021;
// Posted by the main window's initialisation when the pictures are asked for.
constexpr UINT kTakeScreenshots = WM_APP + 1;
// The read-only query that fills each page before its picture (none on the pages that
// would change the board).
constexpr int kScreenshotQueries[kPageCount] = {kGetInformationId, 0, 0, 0, wdt::kGetCaps,
                                                gpio::kGetCaps};

std::array<DialogTemplate, kPageCount> PageTemplates() {
    return {PageTemplate(*kTabOrder[0]), PageTemplate(*kTabOrder[1]), PageTemplate(*kTabOrder[2]),
            PageTemplate(*kTabOrder[3]), PageTemplate(*kTabOrder[4]), PageTemplate(*kTabOrder[5])};
}

std::array<DialogHost*, kPageCount> HostPointers(std::array<Win32PageHost, kPageCount>& hosts) {
    std::array<DialogHost*, kPageCount> pointers{};
    for (size_t i = 0; i < hosts.size(); ++i) {
        pointers[i] = &hosts[i];
    }
    return pointers;
}

// The sheet is made a child before its window exists: the template it is about to be built
// from loses the popup frame and caption. The template may be the extended form.
int CALLBACK SheetCallback(HWND, UINT message, LPARAM lParam) {
    if (message == PSCB_PRECREATE && lParam != 0) {
        auto* words = reinterpret_cast<WORD*>(lParam);
        const bool extended = words[1] == 0xFFFF;
        DWORD style;
        BYTE* at = reinterpret_cast<BYTE*>(lParam) + (extended ? 12 : 0);
        CopyMemory(&style, at, sizeof style);
        style &= ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CONTEXTHELP);
        style |= WS_CHILD | WS_VISIBLE;
        CopyMemory(at, &style, sizeof style);
    }
    return 0;
}

// Shows the wait cursor while a handler runs: the window does not respond until it returns.
class BusyCursor {
  public:
    BusyCursor() : previous_(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
    ~BusyCursor() { SetCursor(previous_); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

  private:
    HCURSOR previous_;
};

// The window as it is on the screen, frame included, as a 24-bit BMP file.
bool WriteWindowBitmap(HWND window, const std::string& path) {
    RECT rect;
    if (!GetWindowRect(window, &rect)) {
        return false;
    }
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    const DWORD stride = static_cast<DWORD>((width * 3 + 3) & ~3);
    const DWORD imageSize = stride * static_cast<DWORD>(height);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up, as a BMP file stores its rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = imageSize;

    HDC windowDc = GetWindowDC(window);
    HDC memoryDc = CreateCompatibleDC(windowDc);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = memoryDc != nullptr && bitmap != nullptr;
    if (ok) {
        HGDIOBJ old = SelectObject(memoryDc, bitmap);
        ok = BitBlt(memoryDc, 0, 0, width, height, windowDc, 0, 0, SRCCOPY) != 0;
        GdiFlush();
        SelectObject(memoryDc, old);
    }
    if (ok) {
        BITMAPFILEHEADER file{};
        file.bfType = 0x4D42;  // "BM"
        file.bfOffBits = sizeof file + sizeof info.bmiHeader;
        file.bfSize = file.bfOffBits + imageSize;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(&file), sizeof file);
        out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
        out.write(static_cast<const char*>(bits), imageSize);
        ok = static_cast<bool>(out);
    }
    if (bitmap != nullptr) {
        DeleteObject(bitmap);
    }
    if (memoryDc != nullptr) {
        DeleteDC(memoryDc);
    }
    ReleaseDC(window, windowDc);
    return ok;
}

// Each control of a page that has an id: "ID<tab>TEXT", with "<tab>checked" for a selected
// radio button, one a line; "ID<tab>(missing)" when the page has no such control.
bool WriteControlTexts(Win32PageHost& host, const PageLayout& layout, const std::string& path) {
    std::ofstream out(path, std::ios::trunc);
    for (const ControlDef& control : layout.controls) {
        if (control.id == kNoId) {
            continue;
        }
        if (GetDlgItem(host.Window(), control.id) == nullptr) {
            out << control.id << "\t(missing)\n";
            continue;
        }
        out << control.id << '\t' << host.GetText(control.id);
        if (control.kind == ControlKind::kRadio && host.GetCheck(control.id)) {
            out << "\tchecked";
        }
        out << '\n';
    }
    return static_cast<bool>(out);
}

// Lets the window process what its changes posted, so that it is drawn completely.
void Settle(HWND window) {
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (!IsDialogMessageA(window, &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    GdiFlush();
}

}  // namespace

TembrolWindow::TembrolWindow(EApiCalls& api, platform::Clock& clock)
    : templates_(PageTemplates()), sheet_(HostPointers(hosts_), api, clock) {
    for (int tab = 0; tab < kPageCount; ++tab) {
        const size_t i = static_cast<size_t>(tab);
        titles_[i] = Wide(kTabOrder[i]->caption);
        slots_[i] = {this, tab};
    }
}

TembrolWindow::~TembrolWindow() {
    for (HICON icon : {largeIcon_, smallIcon_}) {
        if (icon != nullptr) {
            DestroyIcon(icon);
        }
    }
}

bool TembrolWindow::Run(HINSTANCE instance, const std::string& screenshotFolder) {
    instance_ = instance;
    screenshotFolder_ = screenshotFolder;
    const DialogTemplate main = MainWindowTemplate();
    const INT_PTR result = DialogBoxIndirectParamW(instance, main.Get(), nullptr, MainProc,
                                                   reinterpret_cast<LPARAM>(this));
    if (result == -1) {
        return false;
    }
    return screenshotFolder_.empty() || screenshotsWritten_;
}

INT_PTR CALLBACK TembrolWindow::MainProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<TembrolWindow*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        self->OnInitDialog(dialog);
        return TRUE;  // the dialog manager sets the default focus
    }
    auto* self = reinterpret_cast<TembrolWindow*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (self == nullptr) {
        return FALSE;
    }
    switch (message) {
        case WM_COMMAND:
            // Enter in a page has no default button to press; Escape and the close command
            // end the program.
            if (LOWORD(wParam) == IDCANCEL) {
                EndDialog(dialog, 0);
            }
            return TRUE;
        case kTakeScreenshots:
            self->screenshotsWritten_ = self->WriteScreenshots();
            EndDialog(dialog, 0);
            return TRUE;
        case WM_DESTROY:
            self->OnDestroy();
            return FALSE;
        default:
            return FALSE;
    }
}

void TembrolWindow::OnInitDialog(HWND dialog) {
    main_ = dialog;
    SetIcons();
    if (!CreateSheet()) {
        EndDialog(dialog, -1);
        return;
    }
    PlaceSheet();
    started_ = true;
    sheet_.Start();  // the first page's initialisation, then the library's
    if (!screenshotFolder_.empty()) {
        PostMessageW(dialog, kTakeScreenshots, 0, 0);
    }
}

// The application icon, resource 128, as the window's large and small icon, each at the size
// the system shows it.
void TembrolWindow::SetIcons() {
    const auto load = [this](int metric) {
        const int size = GetSystemMetrics(metric);
        return static_cast<HICON>(
            LoadImageW(instance_, MAKEINTRESOURCEW(kAppIconResource), IMAGE_ICON, size, size, 0));
    };
    largeIcon_ = load(SM_CXICON);
    smallIcon_ = load(SM_CXSMICON);
    SendMessageW(main_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(largeIcon_));
    SendMessageW(main_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
}

bool TembrolWindow::CreateSheet() {
    std::array<PROPSHEETPAGEW, kPageCount> pages{};
    for (size_t i = 0; i < pages.size(); ++i) {
        PROPSHEETPAGEW& page = pages[i];
        page.dwSize = sizeof page;
        page.dwFlags = PSP_DLGINDIRECT | PSP_USETITLE;
        page.hInstance = instance_;
        page.pResource = templates_[i].Get();
        page.pszTitle = titles_[i].c_str();
        page.pfnDlgProc = PageProc;
        page.lParam = reinterpret_cast<LPARAM>(&slots_[i]);
    }
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    header.dwFlags =
        PSH_PROPSHEETPAGE | PSH_MODELESS | PSH_USECALLBACK | PSH_NOAPPLYNOW | PSH_NOCONTEXTHELP;
    header.hwndParent = main_;
    header.hInstance = instance_;
    header.nPages = kPageCount;
    header.ppsp = pages.data();
    header.pfnCallback = SheetCallback;
    sheetWindow_ = reinterpret_cast<HWND>(PropertySheetW(&header));
    if (sheetWindow_ == nullptr || sheetWindow_ == reinterpret_cast<HWND>(-1)) {
        sheetWindow_ = nullptr;
        return false;
    }
    // Tab moves focus into and through the pages.
    SetWindowLongPtrW(sheetWindow_, GWL_EXSTYLE,
                      GetWindowLongPtrW(sheetWindow_, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
    SetWindowLongPtrW(sheetWindow_, GWL_STYLE,
                      GetWindowLongPtrW(sheetWindow_, GWL_STYLE) | WS_TABSTOP);
    return true;
}

void TembrolWindow::PlaceSheet() {
    // Embedded, the sheet shows only the tab strip and the active page: its buttons go, and
    // with them the strip of the window that held them.
    for (int id : {IDOK, IDCANCEL, IDHELP, kApplyButtonId}) {
        if (HWND button = GetDlgItem(sheetWindow_, id)) {
            ShowWindow(button, SW_HIDE);
            EnableWindow(button, FALSE);
        }
    }
    HWND tabControl = PropSheet_GetTabControl(sheetWindow_);
    RECT tabs;
    GetWindowRect(tabControl, &tabs);
    MapWindowPoints(nullptr, sheetWindow_, reinterpret_cast<POINT*>(&tabs), 2);
    RECT sheet;
    GetWindowRect(sheetWindow_, &sheet);
    const int width = sheet.right - sheet.left;

    // The sheet's top-left corner lies a few pixels left of and above the marker's.
    RECT marker;
    GetWindowRect(GetDlgItem(main_, kSheetMarkerId), &marker);
    MapWindowPoints(nullptr, main_, reinterpret_cast<POINT*>(&marker), 2);
    const int left = marker.left - kSheetOffsetPixels;
    const int top = marker.top - kSheetOffsetPixels;

    // The tabs keep the size the sheet computed, except that their frame ends inside the
    // window with the margin it has at the top, so that it is drawn whole; the rows they give
    // up are below the pages' last controls.
    RECT client;
    GetClientRect(main_, &client);
    const int margin = std::max(top + static_cast<int>(tabs.top), 0);
    const int tabsHeight =
        std::min(static_cast<int>(tabs.bottom - tabs.top),
                 static_cast<int>(client.bottom) - margin - (top + static_cast<int>(tabs.top)));
    SetWindowPos(tabControl, nullptr, 0, 0, tabs.right - tabs.left, tabsHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    FitPage(PropSheet_GetCurrentPageHwnd(sheetWindow_));
    // The margin above the tabs, below them too.
    const int height = tabs.top + tabsHeight + tabs.top;
    SetWindowPos(sheetWindow_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// A page ends where the tabs' display area ends, above their frame.
void TembrolWindow::FitPage(HWND page) {
    if (page == nullptr) {
        return;
    }
    HWND tabControl = PropSheet_GetTabControl(sheetWindow_);
    RECT display;
    GetWindowRect(tabControl, &display);
    TabCtrl_AdjustRect(tabControl, FALSE, &display);
    RECT rect;
    GetWindowRect(page, &rect);
    if (rect.bottom > display.bottom) {
        SetWindowPos(page, nullptr, 0, 0, rect.right - rect.left, display.bottom - rect.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void TembrolWindow::OnDestroy() {
    if (started_ && !ended_) {
        ended_ = true;
        sheet_.End();
    }
}

INT_PTR CALLBACK TembrolWindow::PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        const auto* description = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
        auto* slot = reinterpret_cast<PageSlot*>(description->lParam);
        SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(slot));
        slot->window->hosts_[static_cast<size_t>(slot->tab)].Attach(page);
        return TRUE;
    }
    const auto* slot = reinterpret_cast<const PageSlot*>(GetWindowLongPtrW(page, DWLP_USER));
    if (slot == nullptr) {
        return FALSE;
    }
    return slot->window->PageMessage(*slot, message, wParam, lParam) ? TRUE : FALSE;
}

bool TembrolWindow::PageMessage(const PageSlot& slot, UINT message, WPARAM wParam, LPARAM lParam) {
    Win32PageHost& host = hosts_[static_cast<size_t>(slot.tab)];
    switch (message) {
        case WM_NOTIFY:
            // The first page becomes active while the sheet is made, before the library is
            // initialised: the start activates it then.
            if (reinterpret_cast<const NMHDR*>(lParam)->code == PSN_SETACTIVE) {
                FitPage(host.Window());
            }
            if (reinterpret_cast<const NMHDR*>(lParam)->code == PSN_SETACTIVE && started_) {
                BusyCursor busy;
                sheet_.Activate(slot.tab);
                SetWindowLongPtrW(host.Window(), DWLP_MSGRESULT, 0);
                return true;
            }
            return false;
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            if (HIWORD(wParam) == BN_CLICKED) {
                BusyCursor busy;
                ClickRadio(host, *kTabOrder[static_cast<size_t>(slot.tab)], id);
                sheet_.Page(slot.tab).OnClicked(id);
                return true;
            }
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                BusyCursor busy;
                sheet_.Page(slot.tab).OnSelChange(id);
                return true;
            }
            return false;
        }
        default:
            return false;
    }
}

bool TembrolWindow::WriteScreenshots() {
    CreateDirectoryA(screenshotFolder_.c_str(), nullptr);  // it may exist already
    bool ok = true;
    for (int tab = 0; tab < kPageCount; ++tab) {
        const size_t i = static_cast<size_t>(tab);
        PropSheet_SetCurSel(sheetWindow_, nullptr, tab);
        Settle(main_);
        if (const int query = kScreenshotQueries[i]; query != 0) {
            // As a click on the button would.
            SendMessageW(hosts_[i].Window(), WM_COMMAND, MAKEWPARAM(query, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(hosts_[i].Window(), query)));
        }
        Settle(main_);
        char name[32];
        std::snprintf(name, sizeof name, "\\page-%d", tab + 1);
        const std::string base = screenshotFolder_ + name;
        ok = WriteWindowBitmap(main_, base + ".bmp") && ok;
        ok = WriteControlTexts(hosts_[i], *kTabOrder[i], base + ".txt") && ok;
    }
    return ok;
}

}  // namespace tembrol
