/*
 * Turns artwork shapes and pixel regions into SVG text. writeKeyedSvg walks the artwork in drawing
 * order, picks each shape's fill from its role and its KeyedShape, and writes its segments in
 * local units with a matrix onto the canvas. Traced regions are slotted in between the shapes,
 * since later paths paint over earlier ones. traceOutline makes path data for such regions by
 * collecting the boundary edges of pixels and chaining them into closed loops. Coordinates in both
 * go through the same number formatting.
 */
#include "tools/pack/SvgWriter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <unordered_map>

namespace pack {

namespace {

// to_chars gives the shortest text that reads back as the same float and ignores the locale, so a
// decimal comma cannot get in. If it fails, nothing is appended.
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

// For an arc, p[0] is the centre and p[1] the end point. The angle is taken on the unrotated
// ellipse in radians, then the offset is turned by rotation: rx 10, ry 5, rotation 0 at a quarter
// turn gives the centre plus (0, 5).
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
    // The small subtraction absorbs float rounding: a full turn stored as a float is slightly more
    // than 4 quarter turns and would otherwise round up to 5 pieces. A zero sweep still gives one
    // piece.
    const int pieces =
        std::max(1, int(std::ceil(std::fabs(double(s.sweep)) / (std::numbers::pi / 2) - 1e-6)));
    for (int i = 1; i <= pieces; ++i) {
        // The last piece ends on the stored end point, not a computed one, so rounding cannot open
        // a gap before the next segment.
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

// Segments store no start point; each continues from where the previous one ended, so their order
// must be kept.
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

// Works on pixel corners: each side of an inside pixel that faces an outside one becomes a
// directed edge, and walking the edges gives the loops. Loops around holes run the opposite way to
// outer ones, which brings the winding there to zero. An empty box gives an empty string.
std::string traceOutline(const std::vector<int32_t>& map, int32_t id, PixelBox box,
                         const std::function<bool(size_t)>& exclude) {
    constexpr int N = CanvasSize;
    // The box test comes first, so neighbours beyond the box are never looked up in map; a box
    // within the canvas therefore keeps the index in range. A region reaching past the box is cut
    // off at its border.
    auto inside = [&](int x, int y) {
        if (x < box.xmin || x > box.xmax || y < box.ymin || y > box.ymax)
            return false;
        const size_t p = size_t(y) * N + x;
        return map[p] == id && !(exclude && exclude(p));
    };
    // Directed pixel edges, region on the right going round clockwise (y down): keyed by
    // their start corner; a corner where two regions touch diagonally starts two.
    const int w = box.xmax - box.xmin + 2;
    // A row has one more corner than pixels, hence the 2 in w. For x 10 to 12 and ymin 10, w is 4
    // and corner (12, 11) is 1 * 4 + 2 = 6, which position() turns back.
    auto corner = [&](int x, int y) { return uint32_t(y - box.ymin) * uint32_t(w) + uint32_t(x - box.xmin); };
    std::unordered_map<uint32_t, std::array<uint32_t, 2>> next;
    auto add = [&](uint32_t from, uint32_t to) {
        auto [it, fresh] = next.try_emplace(from, std::array<uint32_t, 2>{UINT32_MAX, UINT32_MAX});
        it->second[it->second[0] == UINT32_MAX ? 0 : 1] = to;
    };
    for (int y = box.ymin; y <= box.ymax; ++y) {
        for (int x = box.xmin; x <= box.xmax; ++x) {
            if (!inside(x, y))
                continue;
            if (!inside(x, y - 1))
                add(corner(x, y), corner(x + 1, y));
            if (!inside(x + 1, y))
                add(corner(x + 1, y), corner(x + 1, y + 1));
            if (!inside(x, y + 1))
                add(corner(x + 1, y + 1), corner(x, y + 1));
            if (!inside(x - 1, y))
                add(corner(x, y + 1), corner(x, y));
        }
    }
    auto position = [&](uint32_t c) {
        return plat::Vec2f{float(box.xmin + int(c % uint32_t(w))), float(box.ymin + int(c / uint32_t(w)))};
    };
    // Uses up one edge leaving the corner and erases the entry with its last edge, so next holds
    // just the edges not yet walked.
    auto take = [&](uint32_t from) {
        auto it = next.find(from);
        if (it == next.end())
            return UINT32_MAX;
        std::array<uint32_t, 2>& to = it->second;
        const int k = to[1] != UINT32_MAX ? 1 : 0;
        const uint32_t t = to[k];
        to[k] = UINT32_MAX;
        if (to[0] == UINT32_MAX && to[1] == UINT32_MAX)
            next.erase(it);
        return t;
    };
    std::vector<uint32_t> starts;
    starts.reserve(next.size());
    for (const auto& [from, to] : next)
        starts.push_back(from);
    // The hash map's order is unspecified; sorting makes the output repeatable. It also starts
    // each loop at its topmost, then leftmost corner, a real turn that never needs dropping.
    std::sort(starts.begin(), starts.end());
    std::string d;
    for (uint32_t start : starts) {
        while (next.contains(start)) {
            // One loop; only its corners (where the direction turns) are written.
            std::vector<plat::Vec2f> loop{position(start)};
            uint32_t at = start;
            for (;;) {
                const uint32_t to = take(at);
                if (to == UINT32_MAX)
                    break;
                const plat::Vec2f p = position(to);
                // Drops the middle of three points in line: two pixels side by side at (3, 5) give
                // M3 5L5 5L5 6L3 6Z. This runs before the check for start, so a straight run into
                // the start is shortened too.
                if (loop.size() >= 2) {
                    const plat::Vec2f a = loop[loop.size() - 2], b = loop.back();
                    if ((a.x == b.x && b.x == p.x) || (a.y == b.y && b.y == p.y))
                        loop.pop_back();
                }
                at = to;
                if (to == start)
                    break;
                loop.push_back(p);
            }
            if (loop.size() < 3)
                continue;
            d += 'M';
            point(d, loop[0]);
            for (size_t i = 1; i < loop.size(); ++i) {
                d += 'L';
                point(d, loop[i]);
            }
            d += 'Z';
        }
    }
    return d;
}

std::string writeKeyedSvg(const Artwork& art, const std::vector<KeyedShape>& keyed,
                          const std::vector<TracedRegion>& traced) {
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1024\" height=\"1024\" "
                      "viewBox=\"0 0 1024 1024\">\n";
    auto writeTraced = [&](size_t after) {
        for (const TracedRegion& t : traced) {
            if (t.afterShape == after && !t.pathData.empty())
                out += "<path d=\"" + t.pathData + "\" fill=\"" + hexColor(t.key) + "\"/>\n";
        }
    };
    writeTraced(size_t(-1));
    for (size_t i = 0; i < art.shapes.size(); ++i) {
        // Done at the top of the loop so that the skips below cannot lose a traced region. For i =
        // 0 the value -2 stands in, because i - 1 would wrap to -1 and repeat the regions already
        // written above.
        writeTraced(i > 0 ? i - 1 : size_t(-2));
        const ArtShape& a = art.shapes[i];
        const plat::SvgShape& shape = art.scene.shapes[a.index];
        const KeyedShape k = i < keyed.size() ? keyed[i] : KeyedShape{};
        if (k.omit)
            continue;
        std::string fill;
        // A region fill is painted only for Key and Black; Keep and Hidden leave the text empty,
        // so just a stroke can remain. Line fills come out black whatever the KeyedShape says.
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
        // The matrix scales the stroke along with the path, so the width below is written in local
        // units.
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
            // A set a.stroke requires shape.stroke to hold a value; it is dereferenced without a
            // check.
            const plat::SvgStroke& s = *shape.stroke;
            out += " stroke=\"" + colorText(s.color) + "\" stroke-width=\"";
            number(out, s.width);
            out += "\"";
            if (s.color.a < 1) {
                out += " stroke-opacity=\"";
                number(out, s.color.a);
                out += "\"";
            }
            // Indexed by enum value, so the order of these names must follow the join and cap
            // enums.
            static const char* joins[] = {"miter", "round", "bevel"};
            static const char* caps[] = {"butt", "round", "square"};
            out += std::string(" stroke-linejoin=\"") + joins[int(s.join)] + "\" stroke-linecap=\"" +
                   caps[int(s.cap)] + "\" stroke-miterlimit=\"";
            number(out, s.miterLimit);
            out += "\"";
        }
        out += "/>\n";
    }
    // With no shapes, size() - 1 would wrap to -1 and write the leading regions twice.
    if (!art.shapes.empty())
        writeTraced(art.shapes.size() - 1);
    out += "</svg>\n";
    return out;
}

} // namespace pack
