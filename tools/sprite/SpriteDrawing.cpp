#include "tools/sprite/SpriteDrawing.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <vector>

#include "platform/svg.h"

namespace sprite {

namespace {

void tracePath(cairo_t* cr, const plat::SvgShape& shape) {
    const plat::Affine2& m = shape.transform;
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, m.a, m.b, m.c, m.d, m.e, m.f);
    cairo_save(cr);
    cairo_transform(cr, &matrix);
    cairo_new_path(cr);
    for (const plat::SvgSubpath& sub : shape.subpaths) {
        cairo_move_to(cr, sub.start.x, sub.start.y);
        plat::Vec2f current = sub.start;
        for (const plat::SvgSegment& s : sub.segments) {
            switch (s.kind) {
            case plat::SvgSegment::Kind::Line:
                cairo_line_to(cr, s.p[0].x, s.p[0].y);
                current = s.p[0];
                break;
            case plat::SvgSegment::Kind::Quad: {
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
                for (int i = 1; i <= steps; ++i) {
                    const float t =
                        s.startAngle + s.sweep * static_cast<float>(i) / static_cast<float>(steps);
                    const float x = s.rx * std::cos(t), y = s.ry * std::sin(t);
                    const float cs = std::cos(s.rotation), sn = std::sin(s.rotation);
                    const plat::Vec2f p =
                        i == steps ? s.p[1]
                                   : plat::Vec2f{s.p[0].x + x * cs - y * sn, s.p[0].y + x * sn + y * cs};
                    cairo_line_to(cr, p.x, p.y);
                }
                current = s.p[1];
                break;
            }
            }
        }
        if (sub.closed)
            cairo_close_path(cr);
    }
    cairo_restore(cr); // the path stays in device space; strokes below use the shape's frame again
}

void setColor(cairo_t* cr, const plat::ColorF& c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

void drawShape(cairo_t* cr, const plat::SvgShape& shape) {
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
        cairo_restore(cr);
    }
}

} // namespace

Surface drawSprite(std::string_view svgText, SpriteFont& font, std::string& error) {
    // Text is taken out first (each element left as a probe shape); a drawing without text
    // goes to the parser exactly as written.
    pugi::xml_document document;
    const pugi::xml_parse_result xml =
        document.load_buffer(svgText.data(), svgText.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!xml) {
        error = std::string("not readable XML: ") + xml.description() + " at offset " +
                std::to_string(xml.offset);
        return nullptr;
    }
    std::vector<TextRun> runs;
    if (!takeTextRuns(document, runs, error))
        return nullptr;
    std::string withProbes;
    if (!runs.empty()) {
        std::ostringstream out;
        document.save(out, "", pugi::format_raw, pugi::encoding_utf8);
        withProbes = out.str();
        svgText = withProbes;
    }

    std::optional<plat::SvgScene> scene = plat::parseSvg(svgText);
    if (!scene) {
        error = "not a readable SVG drawing";
        return nullptr;
    }
    const int width = static_cast<int>(std::ceil(scene->viewport.width));
    const int height = static_cast<int>(std::ceil(scene->viewport.height));
    if (width <= 0 || height <= 0 || width > maxSpriteSide || height > maxSpriteSide) {
        error = "no usable size (" + std::to_string(width) + " x " + std::to_string(height) + ")";
        return nullptr;
    }

    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    cairo_t* cr = cairo_create(surface.get());
    cairo_translate(cr, -scene->viewport.x, -scene->viewport.y);
    bool drawn = true;
    for (const plat::SvgShape& shape : scene->shapes) {
        const std::optional<size_t> run = probeIndex(shape.id);
        if (!run || *run >= runs.size()) {
            drawShape(cr, shape);
        } else if (shape.fill &&
                   !drawTextRun(cr, runs[*run], shape.transform, shape.fill->color, font, error)) {
            drawn = false;
            break;
        }
    }
    cairo_destroy(cr);
    if (!drawn)
        return nullptr;
    return surface;
}

int alphaAt(cairo_surface_t* surface, int x, int y) {
    cairo_surface_flush(surface);
    if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(surface) ||
        y >= cairo_image_surface_get_height(surface))
        return 0;
    const unsigned char* row =
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    uint32_t pixel = 0;
    std::copy_n(row + x * 4, 4, reinterpret_cast<unsigned char*>(&pixel));
    return static_cast<int>(pixel >> 24);
}

} // namespace sprite
