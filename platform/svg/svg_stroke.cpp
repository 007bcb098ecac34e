// Stroke outlines as convex pieces: one quad per segment, one piece per join, one per cap.
// Their union is the stroked area; pieces overlap where segments meet, which is what
// closes every join without gaps.
#include "platform/svg/svg_detail.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

namespace plat::svgdetail {

namespace {

constexpr double kPi = std::numbers::pi;

Point add(Point a, Point b) {
    return {a.x + b.x, a.y + b.y};
}
Point sub(Point a, Point b) {
    return {a.x - b.x, a.y - b.y};
}
Point mul(Point a, double s) {
    return {a.x * s, a.y * s};
}
double dotp(Point a, Point b) {
    return a.x * b.x + a.y * b.y;
}
double crossp(Point a, Point b) {
    return a.x * b.y - a.y * b.x;
}
double lengthOf(Point a) {
    return std::hypot(a.x, a.y);
}
Point unit(Point a) {
    double l = lengthOf(a);
    return l > 0 ? Point{a.x / l, a.y / l} : Point{0, 0};
}
Point leftNormal(Point d) {
    return {-d.y, d.x};
}
Point rotate(Point v, double angle) {
    double c = std::cos(angle), s = std::sin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

int arcSteps(double radius, double delta, double tolerance) {
    double n = std::fabs(delta) * std::sqrt(radius / (8 * tolerance));
    if (!std::isfinite(n))
        return 1024;
    return static_cast<int>(std::clamp(std::ceil(n), 1.0, 1024.0));
}

class PieceBuilder {
public:
    PieceBuilder(const SvgStroke& stroke, double tolerance, size_t maxPoints, Contours& out)
        : stroke_(stroke), half_(stroke.width / 2.0), tolerance_(tolerance), maxPoints_(maxPoints),
          out_(out) {}

    bool full() const { return out_.points.size() > maxPoints_; }

    void segment(Point a, Point b) {
        Point n = mul(leftNormal(unit(sub(b, a))), half_);
        piece({add(a, n), add(b, n), sub(b, n), sub(a, n)});
    }

    // The corner at p between incoming direction d0 and outgoing d1 (unit vectors).
    void join(Point p, Point d0, Point d1) {
        double turn = crossp(d0, d1), along = dotp(d0, d1);
        if (std::fabs(turn) < 1e-12 && along > 0)
            return; // straight on: the quads already meet
        // The outer side of the corner lies opposite to the turn.
        double side = turn > 0 ? -1 : 1;
        Point o0 = mul(leftNormal(d0), half_ * side), o1 = mul(leftNormal(d1), half_ * side);
        switch (stroke_.join) {
        case SvgLineJoin::Miter: {
            double phi = std::atan2(std::fabs(turn), along);
            double ratio = 1.0 / std::cos(phi / 2);
            Point bisector = unit(add(o0, o1));
            if (std::isfinite(ratio) && ratio <= stroke_.miterLimit && lengthOf(bisector) > 0) {
                piece({p, add(p, o0), add(p, mul(bisector, half_ * ratio)), add(p, o1)});
                return;
            }
            piece({p, add(p, o0), add(p, o1)});
            return;
        }
        case SvgLineJoin::Bevel:
            piece({p, add(p, o0), add(p, o1)});
            return;
        case SvgLineJoin::Round: {
            double delta = std::atan2(crossp(o0, o1), dotp(o0, o1));
            // The arc bulges forward along d0 (and back along d1); a U-turn picks that way too.
            if (dotp(rotate(o0, delta / 2), sub(d0, d1)) < 0)
                delta += delta > 0 ? -2 * kPi : 2 * kPi;
            out_.points.push_back(p);
            arc(p, o0, delta, true);
            out_.close();
            return;
        }
        }
    }

    // The cap at end point p of a line whose direction away from the cap is d.
    void cap(Point p, Point d) {
        Point n = mul(leftNormal(d), half_);
        Point back = mul(d, -half_);
        switch (stroke_.cap) {
        case SvgLineCap::Butt:
            return;
        case SvgLineCap::Square:
            piece({add(p, n), add(add(p, n), back), add(sub(p, n), back), sub(p, n)});
            return;
        case SvgLineCap::Round:
            arc(p, n, kPi, true);
            out_.close();
            return;
        }
    }

    // A subpath of zero length: round and square caps still draw a dot.
    void dot(Point p) {
        if (stroke_.cap == SvgLineCap::Round) {
            arc(p, {half_, 0}, 2 * kPi, false);
            out_.close();
        } else if (stroke_.cap == SvgLineCap::Square) {
            piece({{p.x - half_, p.y - half_},
                   {p.x + half_, p.y - half_},
                   {p.x + half_, p.y + half_},
                   {p.x - half_, p.y + half_}});
        }
    }

private:
    void piece(std::initializer_list<Point> points) {
        out_.points.insert(out_.points.end(), points);
        out_.close();
    }

    // Points from centre + from, turning by delta radians; the last one only if withEnd.
    void arc(Point centre, Point from, double delta, bool withEnd) {
        int n = arcSteps(lengthOf(from), delta, tolerance_);
        // Rotating by a fixed step avoids a sine and cosine per point.
        double c = std::cos(delta / n), s = std::sin(delta / n);
        Point v = from;
        for (int i = 0; i < n; ++i) {
            out_.points.push_back(add(centre, v));
            v = {v.x * c - v.y * s, v.x * s + v.y * c};
        }
        if (withEnd)
            out_.points.push_back(add(centre, rotate(from, delta)));
    }

    const SvgStroke& stroke_;
    double half_;
    double tolerance_;
    size_t maxPoints_;
    Contours& out_;
};

} // namespace

bool strokePieces(const std::vector<std::vector<Point>>& polylines, const std::vector<bool>& closed,
                  const SvgStroke& stroke, double tolerance, size_t maxPoints, Contours& pieces) {
    pieces = {};
    PieceBuilder builder(stroke, std::max(tolerance, 1e-6), maxPoints, pieces);
    if (!(stroke.width > 0))
        return true;
    for (size_t k = 0; k < polylines.size() && !builder.full(); ++k) {
        // Repeated points have no direction; they would make joins and caps meaningless.
        std::vector<Point> pts;
        for (const Point& p : polylines[k])
            if (pts.empty() || p.x != pts.back().x || p.y != pts.back().y)
                pts.push_back(p);
        bool isClosed = closed[k];
        if (isClosed && pts.size() > 1 && pts.front().x == pts.back().x && pts.front().y == pts.back().y)
            pts.pop_back();
        if (pts.size() == 1) {
            builder.dot(pts[0]);
            continue;
        }
        size_t n = pts.size();
        size_t segments = isClosed ? n : n - 1;
        for (size_t i = 0; i < segments; ++i)
            builder.segment(pts[i], pts[(i + 1) % n]);
        for (size_t i = isClosed ? 0 : 1; i < (isClosed ? n : n - 1) && !builder.full(); ++i) {
            Point prev = pts[(i + n - 1) % n], next = pts[(i + 1) % n];
            builder.join(pts[i], unit(sub(pts[i], prev)), unit(sub(next, pts[i])));
        }
        if (!isClosed) {
            builder.cap(pts[0], unit(sub(pts[1], pts[0])));
            builder.cap(pts[n - 1], unit(sub(pts[n - 2], pts[n - 1])));
        }
    }
    return !builder.full();
}

} // namespace plat::svgdetail
