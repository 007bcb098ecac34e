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
// out.pixels is reused when it already holds the image's size (no clearing, no extra copy).
// An image wider or taller than maxSide is refused from its header, before any pixel is
// decoded (a few hundred bytes of zeros can claim 8192 x 8192 pixels).
bool decodePng(std::span<const uint8_t> data, Image& out, std::string& error, int maxSide = maxPngSide);

// Width and height (pixels) from a PNG's header, without decoding; false and error when the
// data is not a PNG or the size is over maxPngSide.
bool readPngSize(std::span<const uint8_t> data, int& width, int& height, std::string& error);

// Decodes PNG bytes as RGBA8 straight into a caller's buffer of exactly width × height × 4
// bytes, rows from the bottom; the PNG must have that size. False and error otherwise.
bool decodePngInto(std::span<const uint8_t> data, std::span<uint8_t> rgba, int width, int height,
                   std::string& error);

// Encodes an RGBA8 or RGB8 image as PNG. On failure returns false and sets error.
bool encodePng(const Image& image, std::vector<uint8_t>& out, std::string& error);

} // namespace plat
