// Path data ("d" attribute) and the endpoint-to-centre conversion of elliptical arcs.
#include "platform/svg/svg_detail.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>

namespace plat::svgdetail {

namespace {

bool isCommand(char c) {
    // strchr also finds the terminating zero of its string, hence the separate test for '\0'.
    return std::strchr("MmLlHhVvCcSsQqTtAaZz", c) != nullptr && c != '\0';
}

// Arc flags are single characters and may touch the next number ("a1 1 0 00 1 1").
std::optional<bool> readFlag(std::string_view text, size_t& pos) {
    if (pos < text.size() && (text[pos] == '0' || text[pos] == '1'))
        return text[pos++] == '1';
    return std::nullopt;
}

// Signed angle from u to v, radians.
double angleOf(double ux, double uy, double vx, double vy) {
    // Cross product over dot product gives an angle from -pi to pi without normalising the
    // vectors, and avoids acos, which fails when rounding pushes a cosine past 1.
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
}

} // namespace

// Appends at most one segment: nothing when both points coincide, a line when a radius is 0,
// otherwise an arc in centre form. Doubles are used because the fourth-order products below
// overflow float early. From (1,0) to (0,1) with radius 1, sweep set and largeArc clear, it yields
// centre (0,0), start angle 0 and delta pi/2.
void appendArc(std::vector<SvgSegment>& out, Vec2f p0, float rxIn, float ryIn, float xAxisRotationDeg,
               bool largeArc, bool sweep, Vec2f p1) {
    if (p0 == p1)
        return;
    double rx = std::fabs(rxIn), ry = std::fabs(ryIn);
    if (rx == 0 || ry == 0) {
        SvgSegment line;
        line.p[0] = p1;
        out.push_back(line);
        return;
    }
    double phi = std::fmod(static_cast<double>(xAxisRotationDeg), 360.0) * std::numbers::pi / 180.0;
    double cs = std::cos(phi), sn = std::sin(phi);
    double dx = (p0.x - p1.x) / 2.0, dy = (p0.y - p1.y) / 2.0;
    double x1 = cs * dx + sn * dy, y1 = -sn * dx + cs * dy;
    // Radii too small to reach the end point grow uniformly until they just do.
    double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    // With radius 1 and end points 4 apart, x1 is 2 in size, lambda is 4 and both radii double to
    // 2, so the centre falls on the midpoint.
    if (lambda > 1) {
        double s = std::sqrt(lambda);
        rx *= s;
        ry *= s;
    }
    double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // After the radii have grown, num should be 0 but rounding may leave it slightly negative; the
    // clamp keeps sqrt from returning NaN.
    double coef = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
    // Two ellipses fit the points, and the sign picks the centre. In the quarter-circle example,
    // clearing sweep flips it and moves the centre from (0,0) to (1,1).
    if (largeArc == sweep)
        coef = -coef;
    double cx1 = coef * rx * y1 / ry, cy1 = -coef * ry * x1 / rx;
    double cx = cs * cx1 - sn * cy1 + (p0.x + p1.x) / 2.0;
    double cy = sn * cx1 + cs * cy1 + (p0.y + p1.y) / 2.0;
    double ux = (x1 - cx1) / rx, uy = (y1 - cy1) / ry;
    double vx = (-x1 - cx1) / rx, vy = (-y1 - cy1) / ry;
    double start = angleOf(1, 0, ux, uy);
    double delta = angleOf(ux, uy, vx, vy);
    // Forces the direction asked for. A raw delta of pi/2 with sweep clear becomes -3pi/2, the
    // long way round.
    if (!sweep && delta > 0)
        delta -= 2 * std::numbers::pi;
    else if (sweep && delta < 0)
        delta += 2 * std::numbers::pi;
    constexpr double kFloatMax = std::numeric_limits<float>::max();
    // Checked before narrowing to float. The negated form also catches NaN, and the arc then
    // degrades to a line that still reaches p1.
    if (!(std::fabs(cx) <= kFloatMax && std::fabs(cy) <= kFloatMax && rx <= kFloatMax && ry <= kFloatMax) ||
        !std::isfinite(delta)) {
        SvgSegment line;
        line.p[0] = p1;
        out.push_back(line);
        return;
    }
    SvgSegment arc;
    arc.kind = SvgSegment::Kind::Arc;
    // Readers of an arc segment rely on this layout: p[0] is the centre and p[1] the end point.
    // Angles are in radians.
    arc.p[0] = {static_cast<float>(cx), static_cast<float>(cy)};
    arc.p[1] = p1;
    arc.rx = static_cast<float>(rx);
    arc.ry = static_cast<float>(ry);
    arc.rotation = static_cast<float>(phi);
    arc.startAngle = static_cast<float>(start);
    arc.sweep = static_cast<float>(delta);
    out.push_back(arc);
}

// Keeps the pen position, the subpath start and the last control point from command to command. On
// an error it stops and returns what was complete before it. error is written only on failure, so
// the caller passes an empty string to tell the cases apart.
std::vector<SvgSubpath> readPathData(std::string_view text, size_t& commandBudget, std::string* error) {
    std::vector<SvgSubpath> subpaths;
    SvgSubpath current;
    bool haveSubpath = false;
    Vec2f point, start, lastControl;
    char previous = 0;
    char command = 0;
    size_t pos = 0;
    auto fail = [&](const std::string& what) {
        if (error)
            *error = what + " at offset " + std::to_string(pos);
    };
    auto flush = [&] {
        // A move without a drawing command, such as "M5 5" alone, leaves no subpath.
        if (haveSubpath && !current.segments.empty())
            subpaths.push_back(std::move(current));
        current = SvgSubpath{};
        haveSubpath = false;
    };
    // A drawing command right after Z continues from the closed subpath's start.
    auto ensureSubpath = [&] {
        if (!haveSubpath) {
            current = SvgSubpath{};
            current.start = point;
            haveSubpath = true;
        }
    };
    auto addSegment = [&](const SvgSegment& s) {
        ensureSubpath();
        current.segments.push_back(s);
    };

    skipSeparators(text, pos);
    while (pos < text.size()) {
        // A number where a command letter could be repeats the previous command (after M/m,
        // as L/l).
        char c = text[pos];
        // The cast matters because a negative char passed to isalpha is undefined behaviour.
        if (std::isalpha(static_cast<unsigned char>(c))) {
            if (!isCommand(c)) {
                fail(std::string("unknown path command '") + c + "'");
                break;
            }
            command = c;
            ++pos;
            skipSeparators(text, pos);
        } else if (command == 0) {
            fail("path data must start with a command");
            break;
        } else if (command == 'Z' || command == 'z') {
            fail("number after closepath");
            break;
        }
        if (commandBudget == 0) {
            fail("too many path commands");
            break;
        }
        // Repetitions without a letter cost as much as written commands: "M0 0 1 1 2 2" uses 3.
        --commandBudget;
        bool relative = std::islower(static_cast<unsigned char>(command));
        Vec2f base = relative ? point : Vec2f{0, 0};
        float v[7];
        // Fills v from the front and may leave it half written on failure, so each case checks the
        // result before touching the path.
        auto read = [&](int count) {
            for (int i = 0; i < count; ++i) {
                auto n = readNumber(text, pos);
                if (!n)
                    return false;
                v[i] = *n;
                skipSeparators(text, pos);
            }
            return true;
        };
        char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
        bool ok = true;
        switch (upper) {
        case 'Z':
            if (haveSubpath) {
                current.closed = true;
                // The pen returns to the subpath's start, which is where ensureSubpath() begins if
                // drawing goes on without a move.
                point = start;
                flush();
            }
            break;
        case 'M':
            if (!(ok = read(2)))
                break;
            flush();
            point = base + Vec2f{v[0], v[1]};
            start = point;
            ensureSubpath();
            command = relative ? 'l' : 'L'; // following pairs are line-tos
            break;
        case 'L':
        case 'H':
        case 'V': {
            if (!(ok = read(upper == 'L' ? 2 : 1)))
                break;
            Vec2f to = point;
            if (upper == 'L')
                to = base + Vec2f{v[0], v[1]};
            else if (upper == 'H')
                to.x = (relative ? point.x : 0) + v[0];
            else
                to.y = (relative ? point.y : 0) + v[0];
            SvgSegment s;
            s.p[0] = to;
            addSegment(s);
            point = to;
            break;
        }
        case 'C':
        case 'S': {
            if (!(ok = read(upper == 'C' ? 6 : 4)))
                break;
            SvgSegment s;
            s.kind = SvgSegment::Kind::Cubic;
            if (upper == 'C') {
                s.p[0] = base + Vec2f{v[0], v[1]};
                s.p[1] = base + Vec2f{v[2], v[3]};
                s.p[2] = base + Vec2f{v[4], v[5]};
            } else {
                // Reflects only after another cubic; otherwise the control point is the pen
                // itself. With the pen at (10,10) and the last control at (8,6), the new one is
                // (12,14). The zero test is needed because strchr matches the terminator.
                bool reflect = std::strchr("CcSs", previous) != nullptr && previous != 0;
                s.p[0] = reflect ? point * 2.0f - lastControl : point;
                s.p[1] = base + Vec2f{v[0], v[1]};
                s.p[2] = base + Vec2f{v[2], v[3]};
            }
            addSegment(s);
            lastControl = s.p[1];
            point = s.p[2];
            break;
        }
        case 'Q':
        case 'T': {
            if (!(ok = read(upper == 'Q' ? 4 : 2)))
                break;
            SvgSegment s;
            s.kind = SvgSegment::Kind::Quad;
            if (upper == 'Q') {
                s.p[0] = base + Vec2f{v[0], v[1]};
                s.p[1] = base + Vec2f{v[2], v[3]};
            } else {
                bool reflect = std::strchr("QqTt", previous) != nullptr && previous != 0;
                s.p[0] = reflect ? point * 2.0f - lastControl : point;
                s.p[1] = base + Vec2f{v[0], v[1]};
            }
            addSegment(s);
            // Stored for T as well, so a chain of T commands keeps reflecting the control point it
            // derived last.
            lastControl = s.p[0];
            point = s.p[1];
            break;
        }
        case 'A': {
            if (!(ok = read(3)))
                break;
            // Copied out because read(2) below overwrites v with the end point.
            float rx = v[0], ry = v[1], rotation = v[2];
            auto large = readFlag(text, pos);
            skipSeparators(text, pos);
            auto sweep = large ? readFlag(text, pos) : std::nullopt;
            skipSeparators(text, pos);
            if (!large || !sweep || !read(2)) {
                ok = false;
                break;
            }
            Vec2f to = base + Vec2f{v[0], v[1]};
            // appendArc() writes straight into current.segments, bypassing addSegment(), so the
            // subpath has to be opened here.
            ensureSubpath();
            appendArc(current.segments, point, rx, ry, rotation, *large, *sweep, to);
            point = to;
            break;
        }
        }
        if (!ok) {
            fail("bad number in path data");
            break;
        }
        previous = command;
    }
    // Reached after an error too, which is how the part before the error survives.
    flush();
    return subpaths;
}

} // namespace plat::svgdetail
