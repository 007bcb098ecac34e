// svg_cairo.h — parsed SVG outlines as cairo paths, for the tools that draw with cairo.
//
// Only the content tools and their tests link this (plat_svg_cairo): the game draws SVG
// through its own meshes and never depends on cairo.
#pragma once

#include <cairo-ft.h>
#include <cairo.h>

#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/svg.h"

namespace plat {

// The affine as a cairo matrix (both map column vectors the same way).
cairo_matrix_t toCairoMatrix(const Affine2& m);

// Appends the subpaths to cairo's current path in cairo's current user space. Quadratic
// segments become the equal cubics; arcs stay true elliptical arcs (an arc with a zero radius
// is the straight line to its end). Leaves the current matrix as it found it.
void addSvgSubpaths(cairo_t* cr, const std::vector<SvgSubpath>& subpaths);

// Sets cairo's line width, miter limit, join and cap to the stroke's (not its colour).
void setCairoStrokeStyle(cairo_t* cr, const SvgStroke& stroke);

// A cairo face for face `index` of a font file, emboldened by cairo when `bold`; `ft` gets
// the FreeType face it draws from (the caller keeps both open). Null with the reason when
// the file cannot be opened or cairo cannot use it. Each weight needs a face of its own:
// cairo shares one font face per FT_Face, so emboldening would reach the regular one too.
cairo_font_face_t* openCairoFontFace(FT_Library library, const std::string& file, long index, bool bold,
                                     FT_Face& ft, std::string& error);

} // namespace plat
