// The display brightness control ("\\.\LCD"): device path and control codes.
#pragma once

#include <cstdint>

namespace display {

constexpr uint32_t IOCTL_VIDEO_QUERY_SUPPORTED_BRIGHTNESS = 0x230494;
constexpr uint32_t IOCTL_VIDEO_QUERY_DISPLAY_BRIGHTNESS = 0x230498;
constexpr uint32_t IOCTL_VIDEO_SET_DISPLAY_BRIGHTNESS = 0x23049C;
constexpr const char* kLcdDevicePath = "\\\\.\\LCD";

}  // namespace display
