#include "tools/pack/SvgWriter.h"

#include <charconv>
#include <cmath>
#include <numbers>

namespace pack {

namespace {

void number(std::string& out, float v) {
    if (v == 0)
        v = 0; // no "-0"
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, v);
    out.append(text, ec == std::errc() ? end : text);
}

void point(std::string& out, plat::Vec2f p) {
    number(out, p.x);
    out += ' ';
    number(out, p.y);
}

plat::Vec2f arcPoint(const plat::SvgSegment& s, double angle) {
    const double cs = std::cos(double(s.rotation)), sn = std::sin(double(s.rotation));
    const double ex = s.rx * std::cos(angle), ey = s.ry * std::sin(angle);
    return {float(s.p[0].x + cs * ex - sn * ey), float(s.p[0].y + sn * ex + cs * ey)};
}

// Arcs are kept in centre form; written in quarter turns at most, so the endpoint form
// never meets its ambiguous half and full turns.
void arc(std::string& out, const plat::SvgSegment& s) {
    if (!(s.rx > 0 && s.ry > 0)) {
        out += 'L';
        point(out, s.p[1]);
        return;
    }
    const int pieces =
        std::max(1, int(std::ceil(std::fabs(double(s.sweep)) / (std::numbers::pi / 2) - 1e-6)));
    for (int i = 1; i <= pieces; ++i) {
        const plat::Vec2f end =
            i == pieces ? s.p[1] : arcPoint(s, s.startAngle + double(s.sweep) * i / pieces);
        out += 'A';
        number(out, s.rx);
        out += ' ';
        number(out, s.ry);
        out += ' ';
        number(out, float(s.rotation * 180 / std::numbers::pi));
        out += s.sweep > 0 ? " 0 1 " : " 0 0 ";
        point(out, end);
    }
}

std::string pathData(const plat::SvgShape& shape) {
    std::string d;
    for (const plat::SvgSubpath& sp : shape.subpaths) {
        d += 'M';
        point(d, sp.start);
        for (const plat::SvgSegment& s : sp.segments) {
            switch (s.kind) {
            case plat::SvgSegment::Kind::Line:
                d += 'L';
                point(d, s.p[0]);
                break;
            case plat::SvgSegment::Kind::Quad:
                d += 'Q';
                point(d, s.p[0]);
                d += ' ';
                point(d, s.p[1]);
                break;
            case plat::SvgSegment::Kind::Cubic:
                d += 'C';
                point(d, s.p[0]);
                d += ' ';
                point(d, s.p[1]);
                d += ' ';
                point(d, s.p[2]);
                break;
            case plat::SvgSegment::Kind::Arc:
                arc(d, s);
                break;
            }
        }
        if (sp.closed)
            d += 'Z';
    }
    return d;
}

std::string colorText(plat::ColorF c) {
    return hexColor(plat::toColor32(c));
}

} // namespace

std::string writeKeyedSvg(const Artwork& art, const std::vector<KeyedShape>& keyed) {
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1024\" height=\"1024\" "
                      "viewBox=\"0 0 1024 1024\">\n";
    for (size_t i = 0; i < art.shapes.size(); ++i) {
        const ArtShape& a = art.shapes[i];
        const plat::SvgShape& shape = art.scene.shapes[a.index];
        const KeyedShape k = i < keyed.size() ? keyed[i] : KeyedShape{};
        std::string fill;
        if (a.fill == FillRole::Region) {
            if (k.fill == KeyedShape::Fill::Key)
                fill = hexColor(k.key);
            else if (k.fill == KeyedShape::Fill::Black)
                fill = "#000000";
        } else if (a.fill == FillRole::Line) {
            fill = "#000000";
        }
        if (fill.empty() && !a.stroke)
            continue;
        const plat::Affine2 m = shapeToCanvas(art, shape);
        out += "<path d=\"" + pathData(shape) + "\" transform=\"matrix(";
        const float values[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
        for (int v = 0; v < 6; ++v) {
            if (v > 0)
                out += ' ';
            number(out, values[v]);
        }
        out += ")\" fill=\"" + (fill.empty() ? std::string("none") : fill) + "\"";
        if (!fill.empty() && shape.fill && shape.fill->rule == plat::SvgFillRule::EvenOdd)
            out += " fill-rule=\"evenodd\"";
        if (a.stroke) {
            const plat::SvgStroke& s = *shape.stroke;
            out += " stroke=\"" + colorText(s.color) + "\" stroke-width=\"";
            number(out, s.width);
            out += "\"";
            if (s.color.a < 1) {
                out += " stroke-opacity=\"";
                number(out, s.color.a);
                out += "\"";
            }
            static const char* joins[] = {"miter", "round", "bevel"};
            static const char* caps[] = {"butt", "round", "square"};
            out += std::string(" stroke-linejoin=\"") + joins[int(s.join)] + "\" stroke-linecap=\"" +
                   caps[int(s.cap)] + "\" stroke-miterlimit=\"";
            number(out, s.miterLimit);
            out += "\"";
        }
        out += "/>\n";
    }
    out += "</svg>\n";
    return out;
}

} // namespace pack
