// LineTrace.h — the line art of a raster picture as an SVG drawing.
//
// The line drawing is what the picture shows of its line art after every region shape has
// covered the lines beneath it, so writing the artwork's shapes again would bring hidden
// lines back. Instead the visible line art is rasterised finely and its outline traced with
// potrace into smooth curves: the same outlines the line drawing shows, sharp at any zoom.
#pragma once

#include "tools/pack/Artwork.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pack {

// Canvas pixels are split this many times each way for the trace: outlines land within about
// a quarter of a canvas pixel of where the line drawing has them.
inline constexpr int LineTraceScale = 2;

// The outline of the set pixels of `mask` (side × side, rows down) as SVG path data in canvas
// units (`side` / CanvasSize pixels per unit), one path per outer outline with its holes;
// empty when no pixel is set or potrace fails.
std::vector<std::string> traceMask(const std::vector<uint8_t>& mask, int side);

// The visible line art of the artwork as a 1024-unit SVG document (y down), black on
// nothing; a document without paths when there is no line art.
std::string traceLineArt(const Artwork& art);

} // namespace pack
