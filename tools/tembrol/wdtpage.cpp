/*
 * The watchdog page binds a 0-to-255 seconds field, a capabilities text and the return-code line,
 * and maps its four buttons to the watchdog calls. Get Caps shows the call's status, then formats
 * the three limits into the capabilities text and writes every field back. Start validates the
 * fields first and passes the timeout in milliseconds; Trigger and Stop take no input.
 */
#include "tools/tembrol/wdtpage.h"

namespace tembrol {

CWDTPage::CWDTPage(DialogHost& host, EApiCalls& api, platform::Clock& clock)
    : TembrolPage(kWdtLayout, host, api, clock) {
    // ReadFields and WriteFields visit this list in order, so a refused seconds value stops the
    // read before the text fields.
    fields_ = {
        BoundField::Unsigned(wdt::kSeconds, &seconds_, true),
        BoundField::Text(wdt::kCapsText, &capabilities_),
        BoundField::Text(wdt::kReturnCode, &returnCode_),
    };
}

void CWDTPage::OnClicked(int id) {
    switch (id) {
        case wdt::kGetCaps: {
            uint32_t maxDelay = 0;
            uint32_t maxEventTimeout = 0;
            uint32_t maxResetTimeout = 0;
            const uint32_t status = api_.WDogGetCap(&maxDelay, &maxEventTimeout, &maxResetTimeout);
            ShowReturnCode(StatusPage::kWatchdog, status);
            // The text is built whatever the status, from values that stay zero if the call leaves
            // them. For example, a reset timeout of 5000 shows "5000 Miliseconds (5 Seconds)".
            capabilities_ = Format(
                "MaxDelay = %d, MaxEventTimeout = %d, MaxResetTimeout = %d Miliseconds (%d "
                "Seconds) ",
                static_cast<int>(maxDelay), static_cast<int>(maxEventTimeout),
                static_cast<int>(maxResetTimeout), static_cast<int>(maxResetTimeout / 1000));
            // Every bound member is pushed, so the seconds control also returns to the last value
            // read.
            WriteFields();
            break;
        }
        case wdt::kStart:
            // On refusal the message and focus are already handled and the return-code line keeps
            // its text.
            if (!ReadFields()) {
                return;
            }
            // At most 255 s, so the milliseconds fit in 32 bits.
            ShowReturnCode(StatusPage::kWatchdog, api_.WDogStart(0, 0, seconds_ * 1000));
            break;
        case wdt::kTrigger:
            ShowReturnCode(StatusPage::kWatchdog, api_.WDogTrigger());
            break;
        case wdt::kStop:
            ShowReturnCode(StatusPage::kWatchdog, api_.WDogStop());
            break;
        default:
            break;
    }
}

}  // namespace tembrol
