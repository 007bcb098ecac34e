// Outlines of the basic shapes, as SVG defines them in terms of path segments.
#include "platform/svg/svg_detail.h"

#include <algorithm>
#include <numbers>

namespace plat::svgdetail {

namespace {

// Builds the outlines of rectangles and ellipses as closed subpaths of line and arc segments. A
// segment stores its end but no start point, so it begins where the previous one stopped, and the
// order in each list matters.
SvgSegment lineTo(float x, float y) {
    SvgSegment s;
    s.p[0] = {x, y};
    return s;
}

SvgSegment arcSegment(Vec2f centre, float rx, float ry, float start, float sweep, Vec2f end) {
    SvgSegment s;
    s.kind = SvgSegment::Kind::Arc;
    s.p[0] = centre;
    s.p[1] = end;
    s.rx = rx;
    s.ry = ry;
    s.startAngle = start;
    s.sweep = sweep;
    return s;
}

} // namespace

std::optional<SvgSubpath> rectOutline(float x, float y, float w, float h, float rx, float ry) {
    // Written as a negation so that NaN is refused along with zero and negative sizes; the clamps
    // below also need w / 2 and h / 2 to be positive.
    if (!(w > 0) || !(h > 0))
        return std::nullopt;
    // With w = 10, rx = 8 becomes 5: the corner arcs then meet and the top and bottom lines shrink
    // to zero length.
    rx = std::clamp(rx, 0.0f, w / 2);
    ry = std::clamp(ry, 0.0f, h / 2);
    SvgSubpath sp;
    sp.closed = true;
    if (rx == 0 || ry == 0) {
        sp.start = {x, y};
        sp.segments = {lineTo(x + w, y), lineTo(x + w, y + h), lineTo(x, y + h), lineTo(x, y)};
        return sp;
    }
    // Clockwise on screen (y down) from the end of the top-left corner, as SVG draws it.
    constexpr float kQuarter = std::numbers::pi_v<float> / 2;
    sp.start = {x + rx, y};
    // Angle 0 points right and grows towards +y, so the top-right arc runs from -90° (top) to 0
    // (right). Each arc must start where the line before it ends.
    sp.segments = {
        lineTo(x + w - rx, y),
        arcSegment({x + w - rx, y + ry}, rx, ry, -kQuarter, kQuarter, {x + w, y + ry}),
        lineTo(x + w, y + h - ry),
        arcSegment({x + w - rx, y + h - ry}, rx, ry, 0, kQuarter, {x + w - rx, y + h}),
        lineTo(x + rx, y + h),
        arcSegment({x + rx, y + h - ry}, rx, ry, kQuarter, kQuarter, {x, y + h - ry}),
        lineTo(x, y + ry),
        arcSegment({x + rx, y + ry}, rx, ry, 2 * kQuarter, kQuarter, {x + rx, y}),
    };
    return sp;
}

std::optional<SvgSubpath> ellipseOutline(float cx, float cy, float rx, float ry) {
    if (!(rx > 0) || !(ry > 0))
        return std::nullopt;
    SvgSubpath sp;
    sp.start = {cx + rx, cy};
    sp.closed = true;
    // The end equals the start, so only the sweep of 2π tells a full ellipse from an empty arc.
    sp.segments = {arcSegment({cx, cy}, rx, ry, 0, 2 * std::numbers::pi_v<float>, sp.start)};
    return sp;
}

} // namespace plat::svgdetail
