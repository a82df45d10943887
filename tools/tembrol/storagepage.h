// The storage page: write and read the user storage area with hexadecimal bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/tembrol/tembrolpage.h"

namespace tembrol {

// The storage page logic, built on the TembrolPage field binding and driven by the host's click
// and selection calls.
class CStoragePageB : public TembrolPage {
  public:
    CStoragePageB(DialogHost& host, EApiCalls& api, platform::Clock& clock);
    void OnInitDialog() override;
    void OnClicked(int id) override;
    void OnSelChange(int id) override;

  private:
    void SelectArea();
    void EnableCount(int enabled);
    void Transfer();

    // The library id of the area the page works on.
    uint32_t area_ = EAPI_ID_STORAGE_STD;
    // The area's size from StorageCap, and the length of both buffers.
    uint32_t size_ = 0;
    std::vector<uint8_t> writeBuffer_;
    std::vector<uint8_t> readBuffer_;

    std::string readData_;
    std::string writeData_;
    std::string maximum_;
    // Clamped to size_ before each transfer.
    uint32_t writeCount_ = 0;
    uint32_t readCount_ = 0;
    uint32_t offset_ = 0;
};

}  // namespace tembrol
