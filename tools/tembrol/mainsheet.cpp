/*
 * Builds the six pages in tab order, each on its own dialog host, and runs the library's start and
 * end around them. Activate initialises a page's window on its first activation only, and
 * activates it every time. Start shows the first tab before initialising the library; each library
 * call is followed by the settle wait.
 */
#include "tools/tembrol/mainsheet.h"

#include "tools/tembrol/backlightpage.h"
#include "tools/tembrol/boardinfopage.h"
#include "tools/tembrol/gpiopage.h"
#include "tools/tembrol/i2cpage.h"
#include "tools/tembrol/storagepage.h"
#include "tools/tembrol/wdtpage.h"

namespace tembrol {

MainSheet::MainSheet(const std::array<DialogHost*, kPageCount>& hosts, EApiCalls& api,
                     platform::Clock& clock)
    : api_(api), clock_(clock) {
    // Page indexes match kTabOrder, so host i must belong to that layout's page.
    pages_[0] = std::make_unique<CBoardInfoPage>(*hosts[0], api, clock);
    pages_[1] = std::make_unique<CBackLightPage>(*hosts[1], api, clock);
    pages_[2] = std::make_unique<CStoragePageB>(*hosts[2], api, clock);
    pages_[3] = std::make_unique<CI2CPageA>(*hosts[3], api, clock);
    pages_[4] = std::make_unique<CWDTPage>(*hosts[4], api, clock);
    pages_[5] = std::make_unique<CGPIOPage>(*hosts[5], api, clock);
}

void MainSheet::Start() {
    Activate(0);
    api_.LibInitialize();  // a failure shows as each page's status later
    clock_.SleepMs(kLibrarySettleMs);
}

void MainSheet::End() {
    api_.LibUnInitialize();
    clock_.SleepMs(kLibrarySettleMs);
}

void MainSheet::Activate(int tab) {
    // Out-of-range tabs are ignored and leave the active tab unchanged.
    if (tab < 0 || tab >= kPageCount) {
        return;
    }
    active_ = tab;
    const size_t i = static_cast<size_t>(tab);
    // created_ keeps OnInitDialog to once per page, while OnSetActive runs on every activation,
    // the first included.
    if (!created_[i]) {
        created_[i] = true;
        pages_[i]->OnInitDialog();
    }
    pages_[i]->OnSetActive();
}

}  // namespace tembrol
