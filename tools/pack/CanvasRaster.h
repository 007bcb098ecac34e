// CanvasRaster.h — rasterising an artwork onto the 1024-pixel canvas with cairo.
//
// Rows are counted DOWNWARDS here (row 0 at the top), as in the artwork; conversion to
// images with rows from the bottom happens only in toImage. Maps used for regions are drawn
// without antialiasing so that every pixel belongs to exactly one shape; pictures meant for
// the eye (line drawing, finished image) are antialiased.
#pragma once

#include "platform/png.h"
#include "tools/pack/Artwork.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pack {

// An ARGB32 canvas as cairo leaves it: premultiplied, native-endian 32-bit pixels, rows down.
struct CanvasPixels {
    int size = CanvasSize;
    std::vector<uint32_t> argb; // size * size
};

// Which shape's fill each pixel shows, counting only colour regions: the region shape
// number + 1 (in order of FillRole::Region shapes), 0 where no region shape was drawn.
// Line art is ignored here, so the region under a line keeps the pixel.
std::vector<int32_t> rasteriseRegionIds(const Artwork& art);

// Which line art shows at each pixel, without antialiasing: its position in art.shapes + 1,
// 0 where none does.
std::vector<int32_t> rasteriseLineIds(const Artwork& art);

// Where one shape (by its position in art.shapes) paints, fill and stroke (or its stroke
// alone), on its own and within its clip paths, without antialiasing: 1 painted, 0 not.
std::vector<uint8_t> rasteriseShapeMask(const Artwork& art, size_t index, bool strokeOnly = false);

// Whether visible line art covers each pixel (no antialiasing): 1 covered, 0 not. With a
// scale, on a canvas of that many pixels per canvas pixel (CanvasSize · scale square).
std::vector<uint8_t> rasteriseLineMask(const Artwork& art, int scale = 1);

// The visible line art in its own colours on transparent, antialiased.
CanvasPixels rasteriseLineDrawing(const Artwork& art);

// The finished picture on white, antialiased: each region shape in the colour the callback
// gives for its region-shape number (none = draw it black, as line art).
CanvasPixels rasteriseFinished(const Artwork& art,
                               const std::function<std::optional<plat::Color32>(size_t)>& regionColor);

// Cairo's pixels as an RGBA image with rows from the bottom, unpremultiplied.
plat::Image toImage(const CanvasPixels& pixels);

} // namespace pack
