// What a page needs of the window it lives in: its controls by id, the modal message box
// and the debugger output. The Qt front end implements it over widgets, the tests over a
// table of control states.
#pragma once

#include <string>

namespace tembrol {

class DialogHost {
  public:
    virtual ~DialogHost() = default;

    // Text of an edit or a static text; texts are in the system's ANSI code page.
    virtual std::string GetText(int id) = 0;
    virtual void SetText(int id, const std::string& text) = 0;

    // Radio buttons: whether one is selected; selecting one here deselects nothing else.
    virtual bool GetCheck(int id) = 0;
    virtual void SetCheck(int id, bool checked) = 0;

    virtual void Enable(int id, bool enabled) = 0;
    virtual bool IsEnabled(int id) = 0;

    // Drop-down lists: entries and the selected index (-1 for none).
    virtual void AddListEntry(int id, const std::string& text) = 0;
    virtual void SetListSelection(int id, int index) = 0;
    virtual int GetListSelection(int id) = 0;

    // The modal message box of a refused input (an exclamation, one OK button); returns when
    // the user has closed it.
    virtual void MessageBox(const std::string& text) = 0;
    virtual void SetFocus(int id) = 0;

    // One line to the debugger output, not shown in the window.
    virtual void DebugOutput(const std::string& line) = 0;
};

}  // namespace tembrol
