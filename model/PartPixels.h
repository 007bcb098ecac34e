// PartPixels.h — painting a raster region's pixels into a picture-sized buffer.
//
// Every screen that shows a raster picture paints regions the same way: the decoded pixel
// list (texture pixels, rows from the bottom), each pixel dropped when it lies outside the
// buffer, so that a broken mask can never write past it. Row runs make the painting a copy
// per run instead of a store per pixel.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "model/Part.h"
#include "platform/geometry.h"
#include "platform/render.h"

namespace Tintora1 {

// One run of a region's pixels on a texture row: x0 .. x1 - 1 on row y (rows from the bottom).
struct PixelSpan {
    int32_t y = 0, x0 = 0, x1 = 0;
    friend bool operator==(const PixelSpan&, const PixelSpan&) = default;
};

// The runs of a region's pixel list, in list order (rows from the bottom, each left to
// right), cut to 0..limit - 1 on both axes. Empty when the list is not decoded.
std::vector<PixelSpan> SpansOf(const Part& part, int32_t limit = 1024);

// Paints spans of one colour into an RGBA buffer of width × height pixels (rows from the
// bottom) and returns the rectangle they touched (empty when none). Spans reaching past
// the buffer are cut to it.
plat::PixelRect PaintSpans(std::span<const PixelSpan> spans, std::span<uint8_t> rgba, int32_t width,
                           int32_t height, plat::Color32 color);

// Paints the region's decoded pixels in one colour into an RGBA buffer of width × height
// pixels (rows from the bottom); pixels outside it are dropped. Nothing when the list is
// not decoded. Returns the rectangle touched.
plat::PixelRect PaintPart(const Part& part, std::span<uint8_t> rgba, int32_t width, int32_t height,
                          plat::Color32 color);

// Calls visit(x, y) for each decoded pixel of the region inside width × height, in list
// order; for painters whose colour changes from pixel to pixel.
template <class Visit> void ForEachPartPixel(const Part& part, int32_t width, int32_t height, Visit&& visit) {
    if (!part.PixelsVectors)
        return;
    for (const Vec2& p : *part.PixelsVectors)
        if (p.x >= 0 && p.y >= 0 && p.x < width && p.y < height)
            visit(p.x, p.y);
}

} // namespace Tintora1
