// svg_cairo.h — parsed SVG outlines as cairo paths, for the tools that draw with cairo.
//
// The content tools, their tests and the picture writer link this (plat_svg_cairo); the game
// draws SVG through its own meshes and meets cairo only through the writer, when it turns a
// photo into a picture.
#pragma once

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

} // namespace plat
