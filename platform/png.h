// png.h — PNG decoding and encoding (libspng).
//
// Images are 8-bit RGBA (4 channels) or RGB (3 channels) with rows from the BOTTOM:
// pixel (x, y) at byte (x + y * width) * channels, y = 0 the bottom row, as textures
// and the board hold them. A PNG file stores rows top-down; the coder flips.
// Sizes over maxPngSide on a side, and malformed data, are errors with a clear text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace plat {

inline constexpr int maxPngSide = 8192;

// A pixel buffer with rows from the bottom.
struct Image {
    int width = 0;
    int height = 0;
    int channels = 4; // 4 = RGBA8, 3 = RGB8
    std::vector<uint8_t> pixels;
    bool empty() const { return width == 0 || height == 0; }
};

// Decodes PNG bytes to RGBA8 (any PNG colour type). On failure returns false and sets error.
bool decodePng(std::span<const uint8_t> data, Image& out, std::string& error);

// Encodes an RGBA8 or RGB8 image as PNG. On failure returns false and sets error.
bool encodePng(const Image& image, std::vector<uint8_t>& out, std::string& error);

} // namespace plat
