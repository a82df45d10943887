// The GPIO page: direction and level of eight pins as radio pairs, through the bank or the
// individual pin identifiers. Each change writes all eight pins from the radios and reads
// them back, so a change the hardware refuses snaps back.
#pragma once

#include <string>

#include "tools/tembrol/tembrolpage.h"

namespace tembrol {

class CGPIOPage : public TembrolPage {
  public:
    CGPIOPage(DialogHost& host, EApiCalls& api, platform::Clock& clock);
    void OnInitDialog() override;
    void OnSetActive() override;
    void OnClicked(int id) override;

  private:
    enum class Mode { kNone, kBank, kIndividual };
    Mode SelectedMode();
    void Refresh();
    void Change(bool levels);
    // Selects one radio of a pair and deselects its partner.
    void ShowPair(int whenSet, int whenClear, bool set);
    void ReadDirections(Mode mode);
    void ReadLevels(Mode mode);
    void WriteDirections(Mode mode);
    void WriteLevels(Mode mode);
    void GetCapabilities();
    void Show(uint32_t status) { ShowReturnCode(StatusPage::kGpio, status); }

    std::string capabilities_;
};

}  // namespace tembrol
