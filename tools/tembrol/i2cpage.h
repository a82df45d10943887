// The I2C page: probe, write, read or write-then-read on the external bus, with hexadecimal
// address, command and data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/tembrol/tembrolpage.h"

namespace tembrol {

class CI2CPageA : public TembrolPage {
  public:
    CI2CPageA(DialogHost& host, EApiCalls& api, platform::Clock& clock);
    void OnInitDialog() override;
    void OnClicked(int id) override;
    void OnSelChange(int id) override;

  private:
    void SetFunctionControls(int function);
    void SelectBus();
    uint32_t EncodedAddress();
    uint32_t CommandWord();
    bool AcceptInput(int function);
    void Transfer();
    void Show(uint32_t status) { ShowReturnCode(StatusPage::kI2c, status); }
    void Debug(const char* format, uint32_t value);

    // Changed only by SelectBus, and only when the bus list's first entry is selected.
    uint32_t bus_ = EAPI_ID_I2C_EXTERNAL;
    // The bus's block maximum from I2CGetBusCap. It sizes both buffers and caps the counts in
    // Transfer.
    uint32_t maxBlock_ = 0;
    // Filled from writeData_ by WriteDataInput just before a write.
    std::vector<uint8_t> writeBuffer_;
    std::vector<uint8_t> readBuffer_;

    // The hex dump of the last successful read, shown in the read-only box.
    std::string readData_;
    std::string writeData_;
    std::string address_;
    std::string stdCommand_;
    std::string extCommandHigh_;
    std::string extCommandLow_;
    uint32_t writeCount_ = 0;
    uint32_t readCount_ = 0;
    // The decimal text of maxBlock_ shown beside Max.
    std::string maximum_;
};

}  // namespace tembrol
