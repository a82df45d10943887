// A page's window in Qt: the controls of its layout placed in pixels, and the dialog host
// the page logic works through.
#pragma once

#include <QWidget>
#include <map>
#include <string>

#include "tools/tembrol/dialoghost.h"
#include "tools/tembrol/layouts.h"
#include "tools/tembrol/qt/dialogunits.h"

namespace tembrol {

class TembrolPage;

class QtPageHost : public DialogHost {
  public:
    // Builds the layout's controls on the page widget.
    QtPageHost(QWidget* page, const PageLayout& layout, const DialogUnits& units);

    // Routes the controls' clicks and list changes to the page logic.
    void Connect(TembrolPage& page);
    // The control with this id, or null.
    QWidget* Control(int id) const;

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
    QWidget* page_;
    const PageLayout& layout_;
    std::map<int, QWidget*> controls_;
};

// Places one control of a layout on a parent, in pixels.
QWidget* CreateControl(QWidget* parent, const ControlDef& control, const DialogUnits& units);

}  // namespace tembrol
