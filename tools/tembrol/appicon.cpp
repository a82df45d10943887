#include "tools/tembrol/appicon.h"

namespace tembrol {

namespace {

constexpr int kGrid = 16;

// A board module seen from above: the green board with its mounting holes, a chip with
// its pins and pin-1 mark, and the gold contacts of its edge connector.
constexpr std::array<const char*, kGrid> kGlyph = {
    "................",  //
    ".DDDDDDDDDDDDDD.",  //
    ".DGGGGGGGGGGGGD.",  //
    ".DGoGGGGGGGGoGD.",  //
    ".DGGGGGGGGGGGGD.",  //
    ".DGGSKKKKKKSGGD.",  //
    ".DGGGKwKKKKGGGD.",  //
    ".DGGSKKKKKKSGGD.",  //
    ".DGGGKKKKKKGGGD.",  //
    ".DGGSKKKKKKSGGD.",  //
    ".DGGGKKKKKKGGGD.",  //
    ".DGoGGGGGGGGoGD.",  //
    ".DGGGGGGGGGGGGD.",  //
    ".DDDDDDDDDDDDDD.",  //
    "..Y.Y.Y.Y.Y.Y...",  //
    "................",  //
};

struct Paint {
    char key;
    uint32_t argb;
};

constexpr Paint kPalette[] = {
    {'.', 0x00000000},  // transparent
    {'D', 0xFF0F4D22},  // board edge
    {'G', 0xFF1F8A3C},  // board
    {'o', 0xFFE8E8E8},  // mounting hole
    {'K', 0xFF202020},  // chip
    {'w', 0xFFF0F0F0},  // pin-1 mark
    {'S', 0xFFC8C8C8},  // chip pin
    {'Y', 0xFFE0B030},  // connector contact
};

uint32_t ColourOf(char key) {
    for (const Paint& paint : kPalette) {
        if (paint.key == key) {
            return paint.argb;
        }
    }
    return 0;
}

void Put16(std::string* out, uint32_t value) {
    out->push_back(static_cast<char>(value & 0xFF));
    out->push_back(static_cast<char>((value >> 8) & 0xFF));
}

void Put32(std::string* out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// One image of the file: its bitmap header (twice the height: the colour rows, then the
// transparency mask), the colour rows bottom up as B, G, R, A, then the mask rows bottom up,
// one bit a pixel, set where the icon is transparent, each row padded to 32 bits.
std::string IconImage(int size) {
    const std::vector<uint32_t> pixels = AppIconPixels(size);
    const uint32_t maskStride = static_cast<uint32_t>((size + 31) / 32 * 4);
    const uint32_t side = static_cast<uint32_t>(size);
    std::string image;
    Put32(&image, 40);  // BITMAPINFOHEADER
    Put32(&image, side);
    Put32(&image, side * 2);
    Put16(&image, 1);   // planes
    Put16(&image, 32);  // bits per pixel
    Put32(&image, 0);   // BI_RGB
    Put32(&image, side * side * 4 + maskStride * side);
    for (int i = 0; i < 4; ++i) {
        Put32(&image, 0);  // resolution and colour counts
    }
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            Put32(&image, pixels[static_cast<size_t>(y * size + x)]);  // little-endian: BGRA
        }
    }
    for (int y = size - 1; y >= 0; --y) {
        std::string row(maskStride, '\0');
        for (int x = 0; x < size; ++x) {
            if ((pixels[static_cast<size_t>(y * size + x)] >> 24) == 0) {
                row[static_cast<size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
            }
        }
        image += row;
    }
    return image;
}

}  // namespace

std::vector<uint32_t> AppIconPixels(int size) {
    const int scale = size / kGrid;
    std::vector<uint32_t> pixels(static_cast<size_t>(size) * static_cast<size_t>(size), 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const char key = kGlyph[static_cast<size_t>(y / scale)][x / scale];
            pixels[static_cast<size_t>(y * size + x)] = ColourOf(key);
        }
    }
    return pixels;
}

std::string AppIconFile() {
    std::vector<std::string> images;
    for (const int size : kAppIconSizes) {
        images.push_back(IconImage(size));
    }
    std::string file;
    Put16(&file, 0);  // reserved
    Put16(&file, 1);  // an icon
    Put16(&file, static_cast<uint32_t>(images.size()));
    uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const auto side = static_cast<char>(kAppIconSizes[i]);
        file += side;      // width
        file += side;      // height
        file += '\0';      // no palette
        file += '\0';      // reserved
        Put16(&file, 1);   // planes
        Put16(&file, 32);  // bits per pixel
        Put32(&file, static_cast<uint32_t>(images[i].size()));
        Put32(&file, offset);
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const std::string& image : images) {
        file += image;
    }
    return file;
}

}  // namespace tembrol
