// Tembrol's application icon, drawn here so that both front ends show the same one: the Qt
// window builds it from these pixels, and Tembrol.exe carries it as icon resource 128 in
// win32/tembrol.ico, which the tembrol-icon program writes from them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tembrol {

inline constexpr int kAppIconResource = 128;
// Small (16), large (32) and the large icon of a high-dpi screen (48).
inline constexpr std::array<int, 3> kAppIconSizes = {16, 32, 48};

// The icon at size x size pixels (size a multiple of 16), rows from the top, each pixel
// 0xAARRGGBB; transparent around the board.
std::vector<uint32_t> AppIconPixels(int size);

// The icon as the contents of an .ico file: every size above, 32 bits per pixel with alpha.
std::string AppIconFile();

}  // namespace tembrol
