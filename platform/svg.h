// svg.h — SVG drawings: parse into a scene, tessellate into coloured triangle geometries,
// fill meshes from them.
//
// Three steps, each a plain function:
//   1. parseSvg: SVG text → SvgScene, an ordered list of shapes (outlines with their
//      transform, fill and stroke). Covers path, rect, circle, ellipse, line, polyline,
//      polygon, g, use/symbol/defs, transforms, style and presentation attributes, colours
//      and viewBox. Gradients are drawn as one solid colour: the average of their stop
//      colours (stop-opacity included). Other elements (text, image, filters, clip paths,
//      masks, ...) are skipped with one warning per element kind and parse.
//   2. tessellateSvg: SvgScene → ordered list of SvgGeometry, in document order; for each
//      shape its fill (if any) and then its stroke (if any). Fills honour the nonzero and
//      even-odd rules; strokes have miter/round/bevel joins and butt/round/square caps.
//   3. fillSvgMesh: a list of geometries → one plat::Mesh, each geometry's triangles in its
//      current fill colour. Refilling the same mesh from the same geometries after a colour
//      change only rewrites the colours.
//
// Spaces. Scene units are SVG user units of the outermost viewport (after viewBox and
// preserveAspectRatio) divided by SvgParseOptions::pixelsPerUnit: x grows to the right,
// y grows DOWNWARDS, origin at the top-left corner of the drawing, as in SVG. Geometry
// vertices are in scene units; mesh positions are scene units / the pixels-per-unit divisor
// of fillSvgMesh, y still downwards (no flip). To show a 1024-unit drawing the right way up
// on a board whose y grows upwards, the object holding the mesh is flipped: local scale
// (1, −1) and its origin at the board's top-left corner, i.e. at (−512, +512) from the
// centre of a 1024-unit board. Triangles then face the other way; meshes are drawn without
// face culling.
//
// Limits. SvgLimits bounds text size, element count, nesting depth, path commands, `use`
// depth, shape count and output vertices, so that a hostile file fails with a logged error
// instead of exhausting memory. Every failure is logged as an error and returned as none.
// The tessellator's time grows with the square of an outline's self-crossings, so a fill
// whose edges cross more than 20000 times is skipped, and a translucent stroke that folds
// over itself that often is drawn without uniting its pieces (overlaps show darker), each
// with a warning.
#pragma once

#include "platform/limits.h"

#include "platform/geometry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum class SvgFillRule { NonZero, EvenOdd };
enum class SvgLineJoin { Miter, Round, Bevel };
enum class SvgLineCap { Butt, Round, Square };

// Bounds on what one parse or tessellation may build.
struct SvgLimits {
    size_t maxTextBytes = 64u << 20;               // SVG text length, bytes
    size_t maxElements = 200000;                   // XML elements, counted as instantiated (use copies too)
    int maxDepth = 100;                            // element nesting depth, use/symbol levels included
    size_t maxPathCommands = limits::pathCommands; // path commands (and points of polylines) per parse
    int maxUseDepth = limits::useDepth;            // use → use → ... chains
    size_t maxShapes = limits::shapes;             // shapes in the scene
    size_t maxVertices = 20000000;                 // vertices of all geometries of one tessellation
};

// How SVG text becomes scene units.
struct SvgParseOptions {
    float dotsPerInch = 0;     // for in/cm/mm/pt/pc lengths; 0 = 96, the CSS pixel density
    float pixelsPerUnit = 1;   // SVG user units per scene unit (all coordinates are divided by it)
    float viewportWidth = 0;   // viewport size in SVG user units, used when the root <svg> has
    float viewportHeight = 0;  //   no width/height (0 = take the viewBox size)
    bool clipViewport = false; // tessellation cuts triangles off at the viewport rectangle
    SvgLimits limits;
};

// One piece of an outline, in the shape's local units. Arcs are kept as arcs (centre form)
// so that flattening, not a Bézier approximation, sets their accuracy.
struct SvgSegment {
    enum class Kind { Line, Quad, Cubic, Arc };
    Kind kind = Kind::Line;
    // Line: p[0] = end. Quad: p[0] control, p[1] end. Cubic: p[0], p[1] controls, p[2] end.
    // Arc: p[0] = centre, p[1] = end point (exact, to avoid drift).
    Vec2f p[3];
    // Arc only: radii, x-axis rotation (radians), start angle and sweep (radians, sign = direction).
    float rx = 0, ry = 0, rotation = 0, startAngle = 0, sweep = 0;
};

struct SvgSubpath {
    Vec2f start;
    std::vector<SvgSegment> segments;
    bool closed = false;
};

struct SvgFill {
    ColorF color; // opacity and fill-opacity folded into alpha
    SvgFillRule rule = SvgFillRule::NonZero;
};

struct SvgStroke {
    ColorF color;    // opacity and stroke-opacity folded into alpha
    float width = 1; // local units
    SvgLineJoin join = SvgLineJoin::Miter;
    SvgLineCap cap = SvgLineCap::Butt;
    float miterLimit = 4;
};

// One clip path: the union of its pieces, each outline placed by its own transform.
struct SvgClipPiece {
    std::vector<SvgSubpath> subpaths; // the piece's local units
    Affine2 transform;                // local units → scene units
};
struct SvgClip {
    std::vector<SvgClipPiece> pieces;
};

struct SvgShape {
    std::vector<SvgSubpath> subpaths; // local units
    Affine2 transform;                // local units → scene units
    std::optional<SvgFill> fill;
    std::optional<SvgStroke> stroke;
    std::string id; // the element's id attribute ("" when none)
    // Where the shape came from, for messages and for rules that depend on the element:
    // its tag ("path", "line", ...), the byte offset of the element in the SVG text and
    // whether its fill was given (on it or an ancestor) rather than SVG's default black.
    std::string element;
    size_t sourceOffset = 0;
    bool fillGiven = false;
    // The clip paths of the element and its ancestors (clip-path, user-space units); the shape
    // shows only where all of them cover. The tessellator does not apply them: the content
    // tool does, and writes clipped shapes out as plain outlines.
    std::vector<SvgClip> clips;
};

struct SvgScene {
    std::vector<SvgShape> shapes; // document order
    Rectf viewport;               // scene units: the drawing's rectangle (x, y = top-left)
    bool clipViewport = false;    // copied from the parse options
    SvgLimits limits;             // copied from the parse options
};

// Parses SVG text; units as described above. None (and a logged error naming the cause, for
// broken XML pugixml's description and byte offset) when the text cannot be read.
std::optional<SvgScene> parseSvg(std::string_view text, const SvgParseOptions& options = {});

struct SvgTessellationOptions {
    // Longest straight piece a curve is cut into, scene units (0 = no such limit).
    float stepDistance = 1;
    // Fineness of curve flattening, scene units: a sampling step s is meant for viewing at zoom
    // 1.5 / s, so flattened curves stay within 2s/3 of the true curve (one pixel at that zoom):
    // 0.1 → within 1/15 unit, smooth at zoom 15; 1.0 → within 2/3 unit. Values below 0.001
    // count as 0.001.
    float samplingStepSize = 0.1f;
    // Tighter chord tolerance, scene units (0 = the sampling step decides alone).
    float maxCordDeviation = 0;
    // Largest turn between neighbouring pieces of a flattened curve, radians (0 = no limit).
    float maxTanAngleDeviation = 0;
};

// What a fill geometry was made from: the shape's position in SvgScene::shapes and its fill
// paint as parsed (unchanged by later writes to SvgGeometry::color).
struct SvgFillReference {
    size_t shapeIndex = 0;
    SvgFill paint;
};

// One tessellated fill or stroke. Vertices and indices are fixed once made; the colour is
// the writable part (the game recolours fills).
struct SvgGeometry {
    std::vector<Vec2f> vertices;          // scene units, y down
    std::vector<uint32_t> indices;        // three per triangle, into vertices
    ColorF color;                         // the colour fillSvgMesh paints the triangles in
    std::optional<SvgFillReference> fill; // present for fills, absent for strokes
};

using SvgGeometryPtr = std::shared_ptr<SvgGeometry>;

// Tessellates every shape, in order: its fill geometry, then its stroke geometry. A shape
// part with no area (an empty path, a stroke of width 0) gives no geometry. None (and a
// logged error) when the result would pass SvgLimits::maxVertices.
std::optional<std::vector<SvgGeometryPtr>> tessellateSvg(const SvgScene& scene,
                                                         const SvgTessellationOptions& options = {});

// Replaces the mesh's content with the triangles of the geometries in order, each in its
// current colour (converted with toColor32). Positions are scene units / pixelsPerUnit
// (a value ≤ 0 counts as 1), y not flipped. When the mesh already holds exactly these
// geometries at this divisor, positions and indices are kept and only colours are rewritten.
void fillSvgMesh(Mesh& mesh, std::span<const SvgGeometryPtr> geometries, float pixelsPerUnit = 1);

} // namespace plat
