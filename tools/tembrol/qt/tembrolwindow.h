// Tembrol's main window in Qt: fixed size, the sheet of six pages placed over the marker
// frame, the library initialised once the sheet exists and un-initialised when it closes.
#pragma once

#include <QIcon>
#include <QTabWidget>
#include <QWidget>
#include <array>
#include <memory>

#include "tools/tembrol/mainsheet.h"
#include "tools/tembrol/qt/qtpagehost.h"

namespace tembrol {

class TembrolWindow : public QWidget {
  public:
    TembrolWindow(EApiCalls& api, platform::Clock& clock);
    ~TembrolWindow() override;

    // Shows the window and initialises the library.
    void Start();
    // Un-initialises the library (once; also when the window closes).
    void End();

    QTabWidget* Tabs() { return tabs_; }
    QtPageHost& Host(int tab) { return *hosts_[static_cast<size_t>(tab)]; }
    MainSheet& Sheet() { return *sheet_; }
    // Selects a tab as a click on it would, and lets the window draw it.
    void SelectTab(int tab);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    DialogUnits units_;
    QWidget* sheetWindow_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    std::array<std::unique_ptr<QtPageHost>, kPageCount> hosts_;
    std::unique_ptr<MainSheet> sheet_;
    bool started_ = false;
    bool ended_ = false;
};

// The application icon (resource 128 of Tembrol.exe), small and large.
QIcon ApplicationIcon();

// The real clock of the window: its waits keep the window drawn (user input waits for them).
class QtClock : public platform::Clock {
  public:
    void SleepMs(uint32_t ms) override;
    uint64_t NowMs() override;
};

// Writes DIR/page-1.png ... DIR/page-6.png, one picture of the window per tab, after the
// queries that fill a page without changing the board. Returns false when a file could not be
// written.
bool WriteScreenshots(TembrolWindow& window, const QString& dir);

}  // namespace tembrol
