// eapi backlight: the flat panel's backlight.
#include <memory>
#include <string>

#include "include/EApi.h"
#include "tools/eapi/commands.h"
#include "tools/eapi/session.h"

namespace eapi_cli {

namespace {

constexpr EApiId_t kBacklight = EAPI_ID_BACKLIGHT_1;

int ReadEnabled(bool* on) {
    uint32_t enable = 0;
    const EApiStatus_t status = EApiVgaGetBacklightEnable(kBacklight, &enable);
    if (status != EAPI_STATUS_SUCCESS) {
        return Failed("EApiVgaGetBacklightEnable", status);
    }
    *on = enable == EAPI_BACKLIGHT_SET_ON;
    return kExitOk;
}

int SetBrightness(uint32_t brightness) {
    const EApiStatus_t status = EApiVgaSetBacklightBrightness(kBacklight, brightness);
    return status == EAPI_STATUS_SUCCESS ? kExitOk
                                         : Failed("EApiVgaSetBacklightBrightness", status);
}

int Show(bool json) {
    bool on = false;
    if (const int result = ReadEnabled(&on); result != kExitOk) {
        return result;
    }
    uint32_t brightness = 0;
    const EApiStatus_t status = EApiVgaGetBacklightBrightness(kBacklight, &brightness);
    if (status != EAPI_STATUS_SUCCESS) {
        return Failed("EApiVgaGetBacklightBrightness", status);
    }
    Emit(json, {{"enabled", on}, {"brightness", brightness}},
         std::string("Backlight   ") + (on ? "on" : "off") + "\nBrightness  " +
             std::to_string(brightness) + " of " + std::to_string(EAPI_BACKLIGHT_SET_BRIGHTEST) +
             "\n");
    return kExitOk;
}

// The library keeps the level a switch-off saved only inside the process that switched off,
// so a later run that switches on may find nothing to go back to: the panel would stay dark
// while the call reports success. It then gets the given brightness. A panel that is
// already on is left alone (switching on again is refused by the library).
int SwitchOn(uint32_t brightness) {
    bool on = false;
    if (const int result = ReadEnabled(&on); result != kExitOk || on) {
        return result;
    }
    const EApiStatus_t status = EApiVgaSetBacklightEnable(kBacklight, EAPI_BACKLIGHT_SET_ON);
    if (status != EAPI_STATUS_SUCCESS) {
        return Failed("EApiVgaSetBacklightEnable", status);
    }
    if (const int result = ReadEnabled(&on); result != kExitOk || on) {
        return result;
    }
    return SetBrightness(brightness);
}

// Switching off twice would overwrite the saved level with 0, so an unlit panel stays as is.
int SwitchOff() {
    bool on = false;
    if (const int result = ReadEnabled(&on); result != kExitOk || !on) {
        return result;
    }
    const EApiStatus_t status = EApiVgaSetBacklightEnable(kBacklight, EAPI_BACKLIGHT_SET_OFF);
    return status == EAPI_STATUS_SUCCESS ? kExitOk : Failed("EApiVgaSetBacklightEnable", status);
}

}  // namespace

void AddBacklightCommands(CLI::App& app, Cli& cli) {
    CLI::App* backlight = AddCommand(&app, "backlight", "Flat-panel backlight: get, set, on, off");
    backlight->require_subcommand(1);

    CLI::App* get =
        AddCommand(backlight, "get", "Show whether the backlight is on, and its brightness");
    OnChosenWithLibrary(get, cli, [](bool json) { return Show(json); });

    auto brightness = std::make_shared<uint32_t>(0);
    CLI::App* set = AddCommand(backlight, "set", "Set the brightness, 0 (dimmest) to 255");
    set->add_option("BRIGHTNESS", *brightness, "0 to 255")
        ->required()
        ->transform(NumberIn(EAPI_BACKLIGHT_SET_DIMEST, EAPI_BACKLIGHT_SET_BRIGHTEST));
    OnChosenWithLibrary(set, cli, [brightness](bool) { return SetBrightness(*brightness); });

    auto onBrightness = std::make_shared<uint32_t>(EAPI_BACKLIGHT_SET_BRIGHTEST);
    CLI::App* on = AddCommand(
        backlight, "on", "Switch the backlight on",
        "The level before a switch-off is known only to the run that switched off, so a panel\n"
        "switched off by an earlier run gets --brightness. A lit panel is left as it is.");
    on->add_option("--brightness", *onBrightness,
                   "Brightness when no earlier level is known (default 255)")
        ->transform(NumberIn(EAPI_BACKLIGHT_SET_DIMEST, EAPI_BACKLIGHT_SET_BRIGHTEST));
    OnChosenWithLibrary(on, cli, [onBrightness](bool) { return SwitchOn(*onBrightness); });

    CLI::App* off =
        AddCommand(backlight, "off", "Switch the backlight off", "A dark panel is left as it is.");
    OnChosenWithLibrary(off, cli, [](bool) { return SwitchOff(); });
}

}  // namespace eapi_cli
