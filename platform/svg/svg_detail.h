// svg_detail.h — pieces shared by the SVG parser and tessellator (not part of svg.h).
//
// Number, colour, transform and path-data readers work on attribute text and report
// failure as none; flattening turns outline segments into polylines; the GLU wrapper
// triangulates polygon sets.
#pragma once

#include "platform/svg.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::svgdetail {

// ---- text readers -------------------------------------------------------------------

// Skips SVG white space and at most one comma.
void skipSeparators(std::string_view text, size_t& pos);
// Reads one SVG number ("1.5", ".5", "1e-3", "-2") at pos, leaving pos after it. Accepts
// "1.5.5" as 1.5 followed by .5, as SVG path data does. None for no number or a value
// that is not a finite float.
std::optional<float> readNumber(std::string_view text, size_t& pos);
// The whole text as a list of numbers separated by white space and/or commas.
std::optional<std::vector<float>> readNumberList(std::string_view text);

// A colour value: #rgb, #rgba, #rrggbb, #rrggbbaa, rgb()/rgba() with numbers or
// percentages, or a CSS colour name. None for anything else (none, currentColor, url()
// are handled by the caller).
std::optional<ColorF> readColor(std::string_view text);
// The float a byte value becomes; toColor32 gives the byte back unchanged.
float byteToUnit(int byte);

// A transform attribute: a list of matrix/translate/scale/rotate/skewX/skewY, applied left
// to right as SVG says (the leftmost is outermost). None when the text is malformed.
std::optional<Affine2> readTransform(std::string_view text);

// Path data into subpaths (local units). Stops at the first error, keeping what came
// before it, as SVG renderers do; the error (with its byte offset) goes to *error.
// commandBudget is decreased per command; running out is an error too.
std::vector<SvgSubpath> readPathData(std::string_view text, size_t& commandBudget, std::string* error);

// An elliptical arc from p0 to p1 in SVG endpoint form, as centre-form segments (appended),
// or a line when a radius is zero. Nothing when the endpoints coincide.
void appendArc(std::vector<SvgSegment>& out, Vec2f p0, float rx, float ry, float xAxisRotationDeg,
               bool largeArc, bool sweep, Vec2f p1);

std::string_view trim(std::string_view text);

// ---- basic shapes -------------------------------------------------------------------

// A rectangle (local units) with corner radii, clamped to half the sides; none when it has
// no area.
std::optional<SvgSubpath> rectOutline(float x, float y, float width, float height, float rx, float ry);
// An ellipse (local units); none when a radius is not positive.
std::optional<SvgSubpath> ellipseOutline(float cx, float cy, float rx, float ry);

// ---- flattening ---------------------------------------------------------------------

struct Point {
    double x = 0, y = 0;
};

struct FlattenParams {
    double tolerance = 1.0 / 15; // chord distance from the curve, output units
    double stepDistance = 0;     // longest piece, output units (0 = none)
    double maxAngle = 0;         // radians (0 = none)
    size_t maxPoints = SIZE_MAX; // flattening gives up past this many points
};

// Maps local units to output units while flattening.
struct PointMap {
    Affine2 m;
    Point apply(double x, double y) const { return {m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f}; }
};

// The largest factor by which the linear part of m (or of [a c; b d]) stretches a length.
double maxStretch(const Affine2& m);
double maxStretch(double a, double b, double c, double d);

// Appends the subpath as a polyline in output units: its start point, then the end of every
// flattened piece. Curves are cut so that every piece stays within the tolerance.
// Pieces per curve are capped, so a hostile radius cannot demand millions of points. False
// when out would pass params.maxPoints points.
bool flattenSubpath(const SvgSubpath& subpath, const PointMap& map, const FlattenParams& params,
                    std::vector<Point>& out);

// ---- triangulation ------------------------------------------------------------------

enum class Winding { NonZero, EvenOdd, Positive };

// Closed polygons in one point list (a stroke has thousands of small pieces; one
// allocation for all of them keeps tessellation off the allocator).
struct Contours {
    std::vector<Point> points;
    std::vector<size_t> ends; // contour k is points[k ? ends[k − 1] : 0, ends[k])

    size_t count() const { return ends.size(); }
    size_t begin(size_t k) const { return k ? ends[k - 1] : 0; }
    size_t end(size_t k) const { return ends[k]; }
    // Ends the contour made of the points added since the previous one.
    void close() { ends.push_back(points.size()); }
};

// Triangulates the contours with the GLU tessellator under the winding rule, appending
// vertices and triangles to the geometry. False when GLU reports an error.
bool tessellateContours(const Contours& contours, Winding winding, SvgGeometry& out);

// Most edge crossings an outline may have for the tessellator (its time grows with them).
inline constexpr size_t maxTessellatedCrossings = 20000;

// Whether the contours' edges cross each other at most maxCrossings times; false also when
// counting them would take unreasonably long.
bool crossingsWithin(const Contours& contours, size_t maxCrossings);

// Outline pieces of a stroke: convex polygons whose union is the stroked area (local units).
// False when the pieces would hold more than maxPoints points.
bool strokePieces(const std::vector<std::vector<Point>>& polylines, const std::vector<bool>& closed,
                  const SvgStroke& stroke, double tolerance, size_t maxPoints, Contours& pieces);

} // namespace plat::svgdetail
