// The watchdog page: capabilities, start with a reset timeout in seconds, trigger, stop.
#pragma once

#include <string>

#include "tools/tembrol/tembrolpage.h"

namespace tembrol {

class CWDTPage : public TembrolPage {
  public:
    CWDTPage(DialogHost& host, EApiCalls& api, platform::Clock& clock);
    void OnClicked(int id) override;

  private:
    uint32_t seconds_ = 0;
    std::string capabilities_;
};

}  // namespace tembrol
