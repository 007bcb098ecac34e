// render_sprite — draws one SVG sprite source into a PNG at build time.
//
//   render_sprite IN.svg OUT.png
//
// The SVG is read by the engine's own parser (so sprites use the same subset of SVG as
// the pictures) and its outlines are drawn with cairo, antialiased, at one pixel per SVG
// user unit; the PNG is the drawing's viewport, transparent where nothing is drawn.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/log.h"
#include "platform/svg.h"

namespace {

// Makes the shape's outlines cairo's current path and paints nothing; the caller sets rule, colour
// and pen and then fills or strokes. Painting uses the path up, so it is traced anew for each.
void tracePath(cairo_t* cr, const plat::SvgShape& shape) {
    const plat::Affine2& m = shape.transform;
    cairo_matrix_t matrix;
    // The matrix maps x to a·x + c·y + e and y to b·x + d·y + f.
    cairo_matrix_init(&matrix, m.a, m.b, m.c, m.d, m.e, m.f);
    cairo_save(cr);
    cairo_transform(cr, &matrix);
    cairo_new_path(cr);
    for (const plat::SvgSubpath& sub : shape.subpaths) {
        cairo_move_to(cr, sub.start.x, sub.start.y);
        // The pen position, which only the quadratic case reads but each case must keep up to
        // date.
        plat::Vec2f current = sub.start;
        for (const plat::SvgSegment& s : sub.segments) {
            switch (s.kind) {
            case plat::SvgSegment::Kind::Line:
                cairo_line_to(cr, s.p[0].x, s.p[0].y);
                current = s.p[0];
                break;
            case plat::SvgSegment::Kind::Quad: {
                // Cairo has only cubic curves. Moving both control points two thirds of the way to
                // the quadratic one gives the same curve: heights 0, 3, 0 become 0, 2, 2, 0, and
                // both reach 1.5 halfway.
                const plat::Vec2f c1 = current + (s.p[0] - current) * (2.0f / 3.0f);
                const plat::Vec2f c2 = s.p[1] + (s.p[0] - s.p[1]) * (2.0f / 3.0f);
                cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, s.p[1].x, s.p[1].y);
                current = s.p[1];
                break;
            }
            case plat::SvgSegment::Kind::Cubic:
                cairo_curve_to(cr, s.p[0].x, s.p[0].y, s.p[1].x, s.p[1].y, s.p[2].x, s.p[2].y);
                current = s.p[2];
                break;
            case plat::SvgSegment::Kind::Arc: {
                // Flattened finely: the arc is an ellipse in a rotated frame.
                const int steps = std::max(8, static_cast<int>(std::fabs(s.sweep) * std::max(s.rx, s.ry)));
                // About one chord per unit of arc length on the larger radius, at least 8: half a
                // turn at radius 10 takes 31. Starts at 1 because the pen already stands on the
                // arc's start.
                for (int i = 1; i <= steps; ++i) {
                    const float t = s.startAngle + s.sweep * static_cast<float>(i) / static_cast<float>(steps);
                    const float x = s.rx * std::cos(t), y = s.ry * std::sin(t);
                    const float cs = std::cos(s.rotation), sn = std::sin(s.rotation);
                    // p[0] is the centre and p[1] the end point. The last chord goes to the stored
                    // end, so rounding leaves no gap before the next segment.
                    const plat::Vec2f p = i == steps ? s.p[1]
                                                     : plat::Vec2f{s.p[0].x + x * cs - y * sn, s.p[0].y + x * sn + y * cs};
                    cairo_line_to(cr, p.x, p.y);
                }
                current = s.p[1];
                break;
            }
            }
        }
        // Closing joins the last corner to the first; merely returning to the start would leave
        // two line caps there.
        if (sub.closed)
            cairo_close_path(cr);
    }
    cairo_restore(cr); // the path stays in device space; strokes below use the shape's frame again
}

void setColor(cairo_t* cr, const plat::ColorF& c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

} // namespace

int main(int argc, char** argv) {
    // Wrong usage exits with 2, every later failure with 1.
    if (argc != 3) {
        std::fprintf(stderr, "usage: render_sprite IN.svg OUT.png\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "render_sprite: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::optional<plat::SvgScene> scene = plat::parseSvg(text);
    if (!scene) {
        std::fprintf(stderr, "render_sprite: %s is not a readable SVG drawing\n", argv[1]);
        return 1;
    }
    // Rounded up so that a fractional viewport is not cut: 100.2 becomes 101 pixels.
    const int width = static_cast<int>(std::ceil(scene->viewport.width));
    const int height = static_cast<int>(std::ceil(scene->viewport.height));
    // The upper bound keeps the surface within 64 MiB at four bytes per pixel.
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
        std::fprintf(stderr, "render_sprite: %s has no usable size (%d x %d)\n", argv[1], width, height);
        return 1;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    // Moves the viewport's corner to pixel (0, 0); the shape transforms are applied on top of
    // this.
    cairo_translate(cr, -scene->viewport.x, -scene->viewport.y);
    // Later shapes cover earlier ones, and a shape's stroke goes over its own fill, so the inner
    // half of the line stays visible.
    for (const plat::SvgShape& shape : scene->shapes) {
        if (shape.fill) {
            tracePath(cr, shape);
            cairo_set_fill_rule(cr, shape.fill->rule == plat::SvgFillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD
                                                                                  : CAIRO_FILL_RULE_WINDING);
            setColor(cr, shape.fill->color);
            cairo_fill(cr);
        }
        if (shape.stroke) {
            tracePath(cr, shape);
            const plat::SvgStroke& s = *shape.stroke;
            cairo_save(cr);
            const plat::Affine2& m = shape.transform;
            cairo_matrix_t matrix;
            cairo_matrix_init(&matrix, m.a, m.b, m.c, m.d, m.e, m.f);
            // The pen is shaped by the frame in force when stroking, so the transform must be set
            // again: a width of 2 under a scale of 3 draws 6 pixels.
            cairo_transform(cr, &matrix);
            cairo_set_line_width(cr, s.width);
            cairo_set_line_join(cr, s.join == plat::SvgLineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                                    : s.join == plat::SvgLineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                                         : CAIRO_LINE_JOIN_MITER);
            cairo_set_line_cap(cr, s.cap == plat::SvgLineCap::Round    ? CAIRO_LINE_CAP_ROUND
                                   : s.cap == plat::SvgLineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                                       : CAIRO_LINE_CAP_BUTT);
            cairo_set_miter_limit(cr, s.miterLimit);
            setColor(cr, s.color);
            cairo_stroke(cr);
            // Drops the shape's frame, leaving only the viewport shift for the next shape.
            cairo_restore(cr);
        }
    }
    cairo_destroy(cr);
    // A surface that could not be created is caught here as well, since cairo returns its error
    // status from the write.
    const cairo_status_t status = cairo_surface_write_to_png(surface, argv[2]);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "render_sprite: cannot write %s: %s\n", argv[2], cairo_status_to_string(status));
        return 1;
    }
    return 0;
}
