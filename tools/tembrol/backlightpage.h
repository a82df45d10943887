// The backlight page: switch the backlight on and off, read and set its brightness.
#pragma once

#include <string>

#include "tools/tembrol/tembrolpage.h"

namespace tembrol {

class CBackLightPage : public TembrolPage {
  public:
    CBackLightPage(DialogHost& host, EApiCalls& api, platform::Clock& clock);
    void OnInitDialog() override;
    void OnSetActive() override;
    void OnClicked(int id) override;
    void OnSelChange(int id) override;

  private:
    void SelectIdentifier();
    void ReadEnable();
    void ReadBrightness();

    uint32_t identifier_ = EAPI_ID_BACKLIGHT_1;
    uint32_t brightness_ = 0;
};

}  // namespace tembrol
