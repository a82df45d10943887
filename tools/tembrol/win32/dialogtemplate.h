// Dialog templates built in memory from the layout tables, so the Windows front end shows the
// same controls at the same places as the Qt one without a second copy of the layouts.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tools/tembrol/layouts.h"

namespace tembrol {

// A DLGTEMPLATE with its items, each DWORD-aligned, as the dialog manager reads it. The font
// is the layouts' dialog font.
class DialogTemplate {
  public:
    DialogTemplate(DWORD style, DWORD exStyle, int width, int height, const char* caption);

    void AddControl(const ControlDef& control);
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

  private:
    void Word(WORD value) { words_.push_back(value); }
    void DoubleWord(DWORD value);
    void Text(const char* text);  // ANSI, stored as UTF-16 with its terminator
    void AlignToDoubleWord();

    std::vector<WORD> words_;
    static constexpr size_t kCountAt = 4;  // the item count follows style and extended style
};

// An ANSI text in UTF-16, the form the templates and the wide functions take.
std::wstring Wide(const char* text);

// The main window, layout 102: a popup with caption, system menu and modal frame, shown in
// the taskbar, with the marker frame where the sheet goes.
DialogTemplate MainWindowTemplate();
// A page of the sheet: a child dialog with every control of its layout.
DialogTemplate PageTemplate(const PageLayout& layout);

}  // namespace tembrol
