// SvgWriter.h — the pure-vector picture's SVG: the artwork on the 1024-unit canvas with
// every region filled in its key colour.
//
// Each shape is written as one path in its own local units with its full transform onto
// the canvas, so curves, arcs and stroke widths come out exactly as drawn. The document
// is 1024 × 1024 user units with a matching viewBox (y down, as SVG).
#pragma once

#include "tools/pack/Artwork.h"

#include <functional>
#include <string>
#include <vector>

namespace pack {

struct KeyedShape {
    enum class Fill { Keep, Key, Black, Hidden };
    Fill fill = Fill::Keep; // Keep: line art and unfilled shapes as they are
    plat::Color32 key;      // the fill for Fill::Key
    bool omit = false;      // not written at all (a traced outline stands in for it)
};

// A region written as its outline on the canvas rather than as an artwork shape: drawn
// right after scene shape `afterShape` (before every shape when NoTracedPlace).
struct TracedRegion {
    size_t afterShape = size_t(-1);
    plat::Color32 key;    // the fill (black for clipped line art)
    std::string pathData; // canvas units
};

// `keyed` has one entry per artwork shape. Hidden shapes lose their fill (and vanish when
// they have no stroke either).
std::string writeKeyedSvg(const Artwork& art, const std::vector<KeyedShape>& keyed,
                          const std::vector<TracedRegion>& traced = {});

struct PixelBox {
    int xmin = 0, ymin = 0, xmax = -1, ymax = -1; // inclusive
};

// The outline of the pixels of `map` (CanvasSize × CanvasSize, rows down) equal to `id`
// inside `box`, leaving out the pixels (index y * CanvasSize + x) that `exclude` names: path data along pixel
// edges, each loop clockwise on screen around the region, so the nonzero rule fills
// exactly those pixels.
std::string traceOutline(const std::vector<int32_t>& map, int32_t id, PixelBox box,
                         const std::function<bool(size_t)>& exclude = {});

} // namespace pack
