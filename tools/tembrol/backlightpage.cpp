/*
 * Drives one backlight through the EApi seam. The constructor binds the brightness edit, the
 * return-code text and the identifier list. OnInitDialog fills that list and picks its only entry,
 * and OnSetActive reads the on/off state and the brightness each time the page is shown. Clicks
 * either write to the library and show its status, or read back into brightness_ and push it to
 * the window through WriteFields. identifier_ is the one piece of state that every library call
 * shares.
 */
#include "tools/tembrol/backlightpage.h"

namespace tembrol {

namespace {

// What the enable variable holds before the read: neither on nor off, so a read that leaves
// it unwritten selects neither radio.
constexpr uint32_t kEnableUnknown = 1;

}  // namespace

CBackLightPage::CBackLightPage(DialogHost& host, EApiCalls& api, platform::Clock& clock)
    : TembrolPage(kBacklightLayout, host, api, clock) {
    fields_ = {
        BoundField::Unsigned(backlight::kBrightness, &brightness_, true),
        BoundField::Text(backlight::kReturnCode, &returnCode_),
        BoundField::Control(backlight::kIdList),
    };
}

void CBackLightPage::OnInitDialog() {
    WriteFields();
    host_.AddListEntry(backlight::kIdList, "EAPI_ID_BACKLIGHT_1");
    host_.SetListSelection(backlight::kIdList, 0);
    SelectIdentifier();
}

void CBackLightPage::OnSetActive() {
    ReadEnable();
    ReadBrightness();
}

void CBackLightPage::OnSelChange(int id) {
    if (id == backlight::kIdList) {
        SelectIdentifier();
    }
}

void CBackLightPage::OnClicked(int id) {
    switch (id) {
        case backlight::kOn:
            // On and Off only write; nothing here touches the radios again until the next
            // OnSetActive reads the state back.
            ShowReturnCode(StatusPage::kBacklight,
                           api_.VgaSetBacklightEnable(identifier_, EAPI_BACKLIGHT_SET_ON));
            break;
        case backlight::kOff:
            ShowReturnCode(StatusPage::kBacklight,
                           api_.VgaSetBacklightEnable(identifier_, EAPI_BACKLIGHT_SET_OFF));
            break;
        case backlight::kGet:
            ReadBrightness();
            break;
        case backlight::kSet:
            // When ReadFields returns false, no library call is made and brightness_ goes unused.
            if (!ReadFields()) {
                return;
            }
            ShowReturnCode(StatusPage::kBacklight,
                           api_.VgaSetBacklightBrightness(identifier_, brightness_));
            break;
        default:
            break;
    }
}

void CBackLightPage::SelectIdentifier() {
    // Only index 0 maps to an identifier; any other selection, including -1 for none, leaves
    // identifier_ as it was.
    if (host_.GetListSelection(backlight::kIdList) == 0) {
        identifier_ = EAPI_ID_BACKLIGHT_1;
    }
}

void CBackLightPage::ReadEnable() {
    uint32_t enable = kEnableUnknown;
    ShowReturnCode(StatusPage::kBacklight, api_.VgaGetBacklightEnable(identifier_, &enable));
    // Both radios are cleared first because SetCheck deselects nothing else, so a stale selection
    // would otherwise stay beside the new one.
    host_.SetCheck(backlight::kOn, false);
    host_.SetCheck(backlight::kOff, false);
    if (enable == EAPI_BACKLIGHT_SET_ON) {
        host_.SetCheck(backlight::kOn, true);
    } else if (enable == EAPI_BACKLIGHT_SET_OFF) {
        host_.SetCheck(backlight::kOff, true);
    }
}

void CBackLightPage::ReadBrightness() {
    // The library writes straight into brightness_, which WriteFields then shows in the edit.
    ShowReturnCode(StatusPage::kBacklight,
                   api_.VgaGetBacklightBrightness(identifier_, &brightness_));
    WriteFields();
}

}  // namespace tembrol
