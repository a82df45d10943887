/*
 * Implements the dialog-host calls over the attached page window. Each call looks its control up
 * by dialog id and, while no page is attached or the id has no control, does nothing or returns an
 * empty, false or -1 value. Text goes through the ANSI window calls, checks through button
 * messages, and lists through combo-box messages.
 */
#include "tools/tembrol/win32/win32pagehost.h"

namespace tembrol {

std::string Win32PageHost::GetText(int id) {
    HWND control = Control(id);
    if (control == nullptr) {
        return "";
    }
    const int length = GetWindowTextLengthA(control);
    // One byte more than the length leaves room for the terminating zero. The length can be larger
    // than the text actually copied, so the string is cut to the count GetWindowTextA returns, or
    // to empty when it returns 0.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const int copied = GetWindowTextA(control, text.data(), length + 1);
    text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    return text;
}

void Win32PageHost::SetText(int id, const std::string& text) {
    HWND control = Control(id);
    if (control == nullptr) {
        return;
    }
    // An edit keeps its caret and scroll position when the text does not change.
    if (GetText(id) != text) {
        SetWindowTextA(control, text.c_str());
    }
}

bool Win32PageHost::GetCheck(int id) {
    HWND control = Control(id);
    // Only BST_CHECKED counts, so an indeterminate box reads as unchecked.
    return control != nullptr && SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32PageHost::SetCheck(int id, bool checked) {
    if (HWND control = Control(id)) {
        SendMessageA(control, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

void Win32PageHost::Enable(int id, bool enabled) {
    if (HWND control = Control(id)) {
        EnableWindow(control, enabled);
    }
}

bool Win32PageHost::IsEnabled(int id) {
    HWND control = Control(id);
    return control != nullptr && IsWindowEnabled(control);
}

void Win32PageHost::AddListEntry(int id, const std::string& text) {
    if (HWND control = Control(id)) {
        SendMessageA(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
}

void Win32PageHost::SetListSelection(int id, int index) {
    if (HWND control = Control(id)) {
        SendMessageA(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
}

int Win32PageHost::GetListSelection(int id) {
    HWND control = Control(id);
    // CB_GETCURSEL gives CB_ERR, which is -1, when no entry is selected, the same value as a
    // missing control.
    return control == nullptr ? -1 : static_cast<int>(SendMessageA(control, CB_GETCURSEL, 0, 0));
}

void Win32PageHost::MessageBox(const std::string& text) {
    // The user answers the box with the normal cursor, whatever runs around it.
    HCURSOR busy = ::SetCursor(LoadCursor(nullptr, IDC_ARROW));
    ::MessageBoxA(page_ ? GetAncestor(page_, GA_ROOT) : nullptr, text.c_str(), "Tembrol",
                  MB_OK | MB_ICONEXCLAMATION);
    ::SetCursor(busy);
}

void Win32PageHost::SetFocus(int id) {
    // Through the dialog manager, so an edit gets its text selected as with the Tab key.
    if (HWND control = Control(id)) {
        // TRUE in lParam makes wParam the control's handle rather than a next-or-previous flag.
        SendMessageA(page_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
    }
}

void Win32PageHost::DebugOutput(const std::string& line) {
    OutputDebugStringA((line + "\n").c_str());
}

}  // namespace tembrol
