/*
 * Replays parsed SVG subpaths as cairo path calls and copies stroke settings and affines into
 * cairo's own forms. Each subpath starts with a move, and its segments then continue from the
 * point where the previous one ended. Nothing is stroked or filled here, so the caller sets the
 * style and paints.
 */
#include "platform/svg_cairo.h"

namespace plat {

namespace {

// Appends an elliptical arc in centre form (the parser keeps arcs that way).
void addArc(cairo_t* cr, const SvgSegment& s) {
    // The negated test also catches a NaN radius. A zero scale would give cairo a matrix it cannot
    // invert and put the context into an error state.
    if (!(s.rx > 0 && s.ry > 0)) {
        cairo_line_to(cr, s.p[1].x, s.p[1].y);
        return;
    }
    cairo_matrix_t saved;
    cairo_get_matrix(cr, &saved);
    // These calls map the unit circle onto the ellipse; a point is scaled first, then rotated,
    // then moved. With centre (10, 10), radii 4 and 2 and no rotation, angle 0 lands on (14, 10).
    cairo_translate(cr, s.p[0].x, s.p[0].y);
    cairo_rotate(cr, s.rotation);
    cairo_scale(cr, s.rx, s.ry);
    // cairo_arc raises an end angle below the start by full turns, so a sweep of minus a quarter
    // turn would be drawn as three quarters the other way. Hence the separate negative call.
    if (s.sweep >= 0)
        cairo_arc(cr, 0, 0, 1, s.startAngle, s.startAngle + s.sweep);
    else
        cairo_arc_negative(cr, 0, 0, 1, s.startAngle, s.startAngle + s.sweep);
    // cairo transforms points as they are added, so restoring the matrix does not move the arc.
    cairo_set_matrix(cr, &saved);
}

} // namespace

cairo_matrix_t toCairoMatrix(const Affine2& m) {
    cairo_matrix_t out;
    cairo_matrix_init(&out, m.a, m.b, m.c, m.d, m.e, m.f);
    return out;
}

void setCairoStrokeStyle(cairo_t* cr, const SvgStroke& stroke) {
    cairo_set_line_width(cr, stroke.width);
    cairo_set_miter_limit(cr, stroke.miterLimit);
    switch (stroke.join) {
    case SvgLineJoin::Miter:
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        break;
    case SvgLineJoin::Round:
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        break;
    case SvgLineJoin::Bevel:
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
        break;
    }
    switch (stroke.cap) {
    case SvgLineCap::Butt:
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        break;
    case SvgLineCap::Round:
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        break;
    case SvgLineCap::Square:
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
        break;
    }
}

void addSvgSubpaths(cairo_t* cr, const std::vector<SvgSubpath>& subpaths) {
    for (const SvgSubpath& sp : subpaths) {
        cairo_move_to(cr, sp.start.x, sp.start.y);
        Vec2f current = sp.start;
        for (const SvgSegment& s : sp.segments) {
            switch (s.kind) {
            case SvgSegment::Kind::Line:
                cairo_line_to(cr, s.p[0].x, s.p[0].y);
                current = s.p[0];
                break;
            case SvgSegment::Kind::Quad: {
                // Each cubic control point lies two thirds of the way from an end point to the
                // quadratic's control point. From (0, 0) by (3, 3) to (6, 0) this gives (2, 2) and
                // (4, 2).
                const Vec2f c1 = current + (s.p[0] - current) * (2.0f / 3);
                const Vec2f c2 = s.p[1] + (s.p[0] - s.p[1]) * (2.0f / 3);
                cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, s.p[1].x, s.p[1].y);
                current = s.p[1];
                break;
            }
            case SvgSegment::Kind::Cubic:
                cairo_curve_to(cr, s.p[0].x, s.p[0].y, s.p[1].x, s.p[1].y, s.p[2].x, s.p[2].y);
                current = s.p[2];
                break;
            case SvgSegment::Kind::Arc:
                addArc(cr, s);
                current = s.p[1];
                break;
            }
        }
        if (sp.closed)
            cairo_close_path(cr);
    }
}

} // namespace plat
