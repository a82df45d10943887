// A page's dialog host over its Win32 dialog window: the controls by their dialog ids.
#pragma once

#include <windows.h>

#include "tools/tembrol/dialoghost.h"

namespace tembrol {

class Win32PageHost : public DialogHost {
  public:
    // The page's window exists from its dialog initialisation on; before, nothing is shown.
    void Attach(HWND page) { page_ = page; }
    HWND Window() const { return page_; }

    std::string GetText(int id) override;
    void SetText(int id, const std::string& text) override;
    bool GetCheck(int id) override;
    void SetCheck(int id, bool checked) override;
    void Enable(int id, bool enabled) override;
    bool IsEnabled(int id) override;
    void AddListEntry(int id, const std::string& text) override;
    void SetListSelection(int id, int index) override;
    int GetListSelection(int id) override;
    void MessageBox(const std::string& text) override;
    void SetFocus(int id) override;
    void DebugOutput(const std::string& line) override;

  private:
    HWND Control(int id) const { return page_ ? GetDlgItem(page_, id) : nullptr; }

    HWND page_ = nullptr;
};

}  // namespace tembrol
