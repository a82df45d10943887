// The main window's logic: the six pages in tab order, the library's start and end, and
// which page windows exist. A front end creates one dialog host per page and reports tab
// selections.
#pragma once

#include <array>
#include <memory>

#include "tools/tembrol/tembrolpage.h"

namespace tembrol {

inline constexpr int kPageCount = 6;
// The wait after initialising and after un-initialising the library.
inline constexpr uint32_t kLibrarySettleMs = 100;

class MainSheet {
  public:
    // One host per page, in tab order.
    MainSheet(const std::array<DialogHost*, kPageCount>& hosts, EApiCalls& api,
              platform::Clock& clock);

    TembrolPage& Page(int tab) { return *pages_[static_cast<size_t>(tab)]; }
    int ActiveTab() const { return active_; }

    // The sheet exists with its first page; then the library is initialised.
    void Start();
    // The main window is gone: the library is un-initialised.
    void End();
    // A tab became the active one: its page's window is initialised the first time, then
    // the page is activated.
    void Activate(int tab);

  private:
    std::array<std::unique_ptr<TembrolPage>, kPageCount> pages_;
    std::array<bool, kPageCount> created_{};
    EApiCalls& api_;
    platform::Clock& clock_;
    int active_ = -1;
};

}  // namespace tembrol
