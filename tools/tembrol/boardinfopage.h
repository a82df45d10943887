// The board information page: one button reads every board string and value.
#pragma once

#include <array>
#include <string>

#include "tools/tembrol/tembrolpage.h"

namespace tembrol {

// A board value as its row shows it; statusOk matters only to the "N/A" rows.
std::string FormatBoardValue(BoardFormat format, uint32_t value, bool statusOk);

class CBoardInfoPage : public TembrolPage {
  public:
    CBoardInfoPage(DialogHost& host, EApiCalls& api, platform::Clock& clock);
    void OnClicked(int id) override;

  private:
    static constexpr uint32_t kStringBufferSize = 150;
    void GetInformation();

    std::array<std::string, kBoardRows.size()> texts_;
};

}  // namespace tembrol
