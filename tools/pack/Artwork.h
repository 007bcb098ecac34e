// Artwork.h — an SVG artwork read for the content tool: its shapes sorted into colour
// regions and line art, and placed on the 1024-pixel picture canvas.
//
// A colour region is a filled shape whose fill is not black; line art is every black fill
// and every stroke, whatever its colour: in a colour-by-number picture the outlines are what
// the player colours inside, so a coloured stroke is still an outline. Fills follow SVG's
// painting rules: each subpath is filled as if closed, a shape without a fill attribute fills
// black, and <line> and <polyline> are left unfilled unless a fill is given (they are how
// artists draw strokes). The drawing's viewport is scaled uniformly to fit the canvas and
// centred on it. Canvas coordinates are pixels with x to the right and y DOWNWARDS from the
// top-left corner, as in SVG.
#pragma once

#include "platform/geometry.h"
#include "platform/svg.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pack {

inline constexpr int CanvasSize = plat::Board::size;

// Artwork files larger than this are refused: they are not hand-made drawings.
inline constexpr size_t MaxArtworkBytes = size_t{4} << 20;

enum class FillRole { None, Region, Line };

struct ArtShape {
    size_t index = 0; // position in scene.shapes
    FillRole fill = FillRole::None;
    plat::Color32 color; // fill colour, opaque (regions and line fills)
    bool stroke = false; // has a visible stroke
};

struct Artwork {
    std::string source;                // the file, for messages ("" when unnamed)
    std::string text;                  // the SVG text the scene was parsed from
    bool rewritten = false;            // text carries the original line numbers (ArtworkScan)
    std::vector<std::string> warnings; // what is not drawn as written, each naming the file
    plat::SvgScene scene;
    plat::Affine2 toCanvas;       // scene units → canvas pixels (y down)
    std::vector<ArtShape> shapes; // one per scene shape, in document order
    size_t regionShapes = 0;      // shapes with FillRole::Region
};

// Reads artwork text; false with a message naming the problem (too large, not SVG, an
// empty viewport). `source` names the file in messages.
bool loadArtwork(std::string_view text, Artwork& out, std::string& error, size_t maxBytes = MaxArtworkBytes,
                 const std::string& source = {});

// The shape as an artist finds it in the file: "<path id="sky"> (line 12)".
std::string describeShape(const Artwork& art, size_t shapeIndex);

// "file: " or "" when the artwork has no file name.
std::string filePrefix(const Artwork& art);

// The shape's transform onto the canvas: local units → canvas pixels.
plat::Affine2 shapeToCanvas(const Artwork& art, const plat::SvgShape& shape);

// "#rrggbb".
std::string hexColor(plat::Color32 c);

} // namespace pack
