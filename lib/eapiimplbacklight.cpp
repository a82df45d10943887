#include "lib/eapiimplbacklight.h"

#include "lib/eapitrace.h"
#include "lib/velmarstate.h"
#include "platform/display_ioctl.h"
#include "platform/services.h"

namespace {

// DISPLAY_BRIGHTNESS: policy, AC level, DC level.
constexpr uint8_t kPolicyAc = 1;
constexpr uint8_t kPolicyBoth = 3;
constexpr uint32_t kBrightnessRecordSize = 3;

// The display answers one byte per supported level, ascending.
constexpr uint32_t kSupportedLevelsSize = 512;
constexpr uint32_t kDefaultMaximumLevel = 100;

constexpr uint32_t kEnableOn = EAPI_BACKLIGHT_SET_ON;
constexpr uint32_t kEnableOff = EAPI_BACKLIGHT_SET_OFF;
constexpr uint32_t kApiScale = 255;

BacklightState& State() {
    return Velmar().backlight;
}

bool DisplayUsable() {
    return win::IsUsable(State().display);
}

BacklightEntry* FindBacklight(uint32_t id) {
    for (BacklightEntry& entry : State().table) {
        if (entry.id == id) {
            return &entry;
        }
    }
    return nullptr;
}

// Whatever went wrong, callers see the same answer.
uint32_t Unsupported(int line, const char* operation) {
    EApiReport('E', __FILE__, operation, line, EAPI_STATUS_UNSUPPORTED, "%s\n",
               "Unrecognised Backlight ID");
    return EAPI_STATUS_UNSUPPORTED;
}
#define BACKLIGHT_UNSUPPORTED() Unsupported(__LINE__, __func__)

uint32_t Success(int line, const char* operation) {
    EApiReport('L', __FILE__, operation, line, EAPI_STATUS_SUCCESS, "%s\n", "Success");
    return EAPI_STATUS_SUCCESS;
}
#define BACKLIGHT_SUCCESS() Success(__LINE__, __func__)

// Reads the display's level into the entry; the AC level counts only under the AC policy.
bool QueryDisplayLevel(BacklightEntry& entry) {
    uint8_t record[kBrightnessRecordSize] = {0, 0, 0};
    uint32_t returned = 0;
    if (!platform::Services().device->Control(State().display,
                                              display::IOCTL_VIDEO_QUERY_DISPLAY_BRIGHTNESS,
                                              nullptr, 0, record, sizeof record, &returned)) {
        return false;
    }
    entry.currentLevel = record[0] == kPolicyAc ? record[1] : record[2];
    return true;
}

// Sets the same level for both power sources.
bool SetDisplayLevel(uint32_t level) {
    const uint8_t byteLevel = static_cast<uint8_t>(level);
    const uint8_t record[kBrightnessRecordSize] = {kPolicyBoth, byteLevel, byteLevel};
    uint32_t returned = 0;
    return platform::Services().device->Control(State().display,
                                                display::IOCTL_VIDEO_SET_DISPLAY_BRIGHTNESS, record,
                                                sizeof record, nullptr, 0, &returned);
}

// Both conversions run in single precision and truncate, so a value set and read back can
// come back lower.
uint32_t LevelToBright(uint32_t level, uint32_t maximumLevel) {
    if (maximumLevel == 0) {
        return 0;  // a display without levels has no brightness to scale
    }
    const float ratio = static_cast<float>(level) / static_cast<float>(maximumLevel);
    return static_cast<uint32_t>(ratio * static_cast<float>(kApiScale));
}

uint32_t BrightToLevel(uint32_t bright, uint32_t maximumLevel) {
    if (bright > kApiScale) {
        bright = kApiScale;  // keeps the level within the display's range
    }
    const float ratio = static_cast<float>(bright) / static_cast<float>(kApiScale);
    return static_cast<uint32_t>(static_cast<float>(maximumLevel) * ratio);
}

}  // namespace

void BacklightOpenDisplay() {
    BacklightState& state = State();
    state.display = platform::Services().device->Open(
        display::kLcdDevicePath, win::kGenericRead | win::kGenericWrite, 0, win::kOpenExisting);
    if (!DisplayUsable()) {
        return;
    }
    uint8_t levels[kSupportedLevelsSize] = {};
    uint32_t returned = 0;
    const bool ok = platform::Services().device->Control(
        state.display, display::IOCTL_VIDEO_QUERY_SUPPORTED_BRIGHTNESS, nullptr, 0, levels,
        sizeof levels, &returned);
    const bool haveLevels = ok && returned > 0 && returned <= sizeof levels;
    state.table[0].maximumLevel = haveLevels ? levels[returned - 1] : kDefaultMaximumLevel;
}

void BacklightCloseDisplay() {
    BacklightState& state = State();
    if (DisplayUsable()) {
        platform::Services().device->Close(state.display);
    }
    // A closed handle must not be used again, nor closed twice.
    state.display = win::kInvalidHandle;
}

uint32_t EApiVgaGetBacklightEnableImpl(uint32_t Id, uint32_t* pEnable) {
    BacklightEntry* entry = FindBacklight(Id);
    if (entry == nullptr || !DisplayUsable()) {
        return BACKLIGHT_UNSUPPORTED();
    }
    const bool queried = QueryDisplayLevel(*entry);
    entry->enable = entry->currentLevel == 0 ? kEnableOff : kEnableOn;
    if (!queried) {
        return BACKLIGHT_UNSUPPORTED();
    }
    *pEnable = entry->enable;
    return BACKLIGHT_SUCCESS();
}

uint32_t EApiVgaSetBacklightEnableImpl(uint32_t Id, uint32_t Enable) {
    BacklightEntry* entry = FindBacklight(Id);
    if (entry == nullptr || !DisplayUsable()) {
        return BACKLIGHT_UNSUPPORTED();
    }
    if (Enable == kEnableOff) {
        QueryDisplayLevel(*entry);  // a stale level is still worth keeping
        entry->savedLevel = entry->currentLevel;
        entry->currentLevel = 0;
    } else if (Enable == kEnableOn) {
        QueryDisplayLevel(*entry);
        if (entry->currentLevel != 0) {
            return BACKLIGHT_UNSUPPORTED();  // already lit: keep its level
        }
        entry->currentLevel = entry->savedLevel;
    } else {
        return BACKLIGHT_UNSUPPORTED();
    }
    if (!SetDisplayLevel(entry->currentLevel)) {
        return BACKLIGHT_UNSUPPORTED();
    }
    return BACKLIGHT_SUCCESS();
}

uint32_t EApiVgaGetBacklightBrightnessImpl(uint32_t Id, uint32_t* pBright) {
    BacklightEntry* entry = FindBacklight(Id);
    if (entry == nullptr || !DisplayUsable() || !QueryDisplayLevel(*entry)) {
        return BACKLIGHT_UNSUPPORTED();
    }
    *pBright = LevelToBright(entry->currentLevel, entry->maximumLevel);
    return BACKLIGHT_SUCCESS();
}

uint32_t EApiVgaSetBacklightBrightnessImpl(uint32_t Id, uint32_t Bright) {
    BacklightEntry* entry = FindBacklight(Id);
    if (entry == nullptr) {
        return BACKLIGHT_UNSUPPORTED();
    }
    // Recorded at once, even when the display then refuses it.
    entry->currentLevel = BrightToLevel(Bright, entry->maximumLevel);
    if (!DisplayUsable() || !SetDisplayLevel(entry->currentLevel)) {
        return BACKLIGHT_UNSUPPORTED();
    }
    return BACKLIGHT_SUCCESS();
}
