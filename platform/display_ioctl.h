// The display brightness control ("\\.\LCD"): device path, control codes and the
// DISPLAY_BRIGHTNESS record.
#pragma once

#include <cstdint>

namespace display {

constexpr uint32_t IOCTL_VIDEO_QUERY_SUPPORTED_BRIGHTNESS = 0x230494;
constexpr uint32_t IOCTL_VIDEO_QUERY_DISPLAY_BRIGHTNESS = 0x230498;
constexpr uint32_t IOCTL_VIDEO_SET_DISPLAY_BRIGHTNESS = 0x23049C;
constexpr const char* kLcdDevicePath = "\\\\.\\LCD";

// DISPLAY_BRIGHTNESS: policy byte, AC level, DC level.
constexpr uint32_t kBrightnessRecordSize = 3;
constexpr uint8_t kDisplayPolicyAc = 1;
constexpr uint8_t kDisplayPolicyDc = 2;
constexpr uint8_t kDisplayPolicyBoth = 3;

}  // namespace display
