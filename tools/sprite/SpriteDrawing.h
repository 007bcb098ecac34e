// SpriteDrawing.h — one SVG sprite source drawn into a cairo image.
//
// Shapes are read by the engine's own SVG parser, so sprites use the same subset of SVG as
// the pictures (gradients come out as one flat colour, the average of their stops); text is
// read and drawn by the sprite tool (SpriteText.h). Everything is antialiased and drawn in
// document order at one pixel per scene unit; the image is the drawing's viewport,
// transparent where nothing is drawn. Pixels are cairo's ARGB32: premultiplied,
// native-endian 32-bit words, rows from the top.
#pragma once

#include <cairo.h>

#include <memory>
#include <string>
#include <string_view>

#include "tools/sprite/SpriteText.h"

namespace sprite {

struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

// Largest side of a sprite, pixels.
inline constexpr int maxSpriteSide = 4096;

// Draws the SVG text; `font` is used only when the drawing has text. Null with `error` set
// when the text is not a readable drawing, its size is 0 or above maxSpriteSide on a side,
// or a text run cannot be drawn.
Surface drawSprite(std::string_view svgText, SpriteFont& font, std::string& error);

// The alpha of pixel (x, y), rows from the top; 0 outside the image.
int alphaAt(cairo_surface_t* surface, int x, int y);

} // namespace sprite
