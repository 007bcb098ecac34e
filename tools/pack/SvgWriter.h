// SvgWriter.h — the pure-vector picture's SVG: the artwork on the 1024-unit canvas with
// every region filled in its key colour.
//
// Each shape is written as one path in its own local units with its full transform onto
// the canvas, so curves, arcs and stroke widths come out exactly as drawn. The document
// is 1024 × 1024 user units with a matching viewBox (y down, as SVG).
#pragma once

#include "tools/pack/Artwork.h"

#include <string>
#include <vector>

namespace pack {

struct KeyedShape {
    enum class Fill { Keep, Key, Black, Hidden };
    Fill fill = Fill::Keep; // Keep: line art and unfilled shapes as they are
    plat::Color32 key;      // the fill for Fill::Key
};

// `keyed` has one entry per artwork shape. Hidden shapes lose their fill (and vanish when
// they have no stroke either).
std::string writeKeyedSvg(const Artwork& art, const std::vector<KeyedShape>& keyed);

} // namespace pack
