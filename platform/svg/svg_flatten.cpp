// Curve flattening. Piece counts come from bounds on the curve's second derivative, so the
// tolerance holds for every piece without measuring the curve.
#include "platform/svg/svg_detail.h"

#include <algorithm>
#include <cmath>

namespace plat::svgdetail {

namespace {

// A single curve never gets more pieces than this, whatever its size.
constexpr double kMaxPiecesPerCurve = 8192;

double len(Point a) {
    return std::hypot(a.x, a.y);
}
Point sub(Point a, Point b) {
    return {a.x - b.x, a.y - b.y};
}

// Turning of a control polygon: an upper bound of the curve's total tangent turn.
double controlTurn(const Point* p, int count) {
    double turn = 0;
    Point prev{0, 0};
    bool havePrev = false;
    for (int i = 1; i < count; ++i) {
        Point d = sub(p[i], p[i - 1]);
        if (len(d) == 0)
            continue;
        if (havePrev)
            turn += std::fabs(std::atan2(prev.x * d.y - prev.y * d.x, prev.x * d.x + prev.y * d.y));
        prev = d;
        havePrev = true;
    }
    return turn;
}

int pieceCount(double byTolerance, double length, double turn, const FlattenParams& params) {
    double n = byTolerance;
    if (params.stepDistance > 0)
        n = std::max(n, length / params.stepDistance);
    if (params.maxAngle > 0)
        n = std::max(n, turn / params.maxAngle);
    if (!std::isfinite(n))
        n = kMaxPiecesPerCurve;
    return static_cast<int>(std::clamp(std::ceil(n), 1.0, kMaxPiecesPerCurve));
}

} // namespace

double maxStretch(const Affine2& m) {
    return maxStretch(m.a, m.b, m.c, m.d);
}

double maxStretch(double a, double b, double c, double d) {
    double s = a * a + b * b + c * c + d * d;
    double t = std::sqrt(std::pow(a * a + b * b - c * c - d * d, 2) + 4 * std::pow(a * c + b * d, 2));
    return std::sqrt(std::max(0.0, (s + t) / 2));
}

bool flattenSubpath(const SvgSubpath& subpath, const PointMap& map, const FlattenParams& params,
                    std::vector<Point>& out) {
    double tol = std::max(params.tolerance, 1e-6);
    out.push_back(map.apply(subpath.start.x, subpath.start.y));
    for (const SvgSegment& s : subpath.segments) {
        if (out.size() > params.maxPoints)
            return false;
        Point p0 = out.back(); // the subpath's start is in out, so never empty here
        switch (s.kind) {
        case SvgSegment::Kind::Line:
            out.push_back(map.apply(s.p[0].x, s.p[0].y));
            break;
        case SvgSegment::Kind::Quad: {
            Point q[3] = {p0, map.apply(s.p[0].x, s.p[0].y), map.apply(s.p[1].x, s.p[1].y)};
            // |B''| = 2|P0 − 2P1 + P2|; a piece of parameter length h strays ≤ h²|B''|/8.
            double dd = len({q[0].x - 2 * q[1].x + q[2].x, q[0].y - 2 * q[1].y + q[2].y});
            int n = pieceCount(std::sqrt(dd / (4 * tol)), len(sub(q[1], q[0])) + len(sub(q[2], q[1])),
                               controlTurn(q, 3), params);
            for (int i = 1; i < n; ++i) {
                double t = double(i) / n, u = 1 - t;
                out.push_back({u * u * q[0].x + 2 * u * t * q[1].x + t * t * q[2].x,
                               u * u * q[0].y + 2 * u * t * q[1].y + t * t * q[2].y});
            }
            out.push_back(q[2]);
            break;
        }
        case SvgSegment::Kind::Cubic: {
            Point q[4] = {p0, map.apply(s.p[0].x, s.p[0].y), map.apply(s.p[1].x, s.p[1].y),
                          map.apply(s.p[2].x, s.p[2].y)};
            // |B''| ≤ 6 max(|P0 − 2P1 + P2|, |P1 − 2P2 + P3|).
            double d1 = len({q[0].x - 2 * q[1].x + q[2].x, q[0].y - 2 * q[1].y + q[2].y});
            double d2 = len({q[1].x - 2 * q[2].x + q[3].x, q[1].y - 2 * q[2].y + q[3].y});
            double length = len(sub(q[1], q[0])) + len(sub(q[2], q[1])) + len(sub(q[3], q[2]));
            int n = pieceCount(std::sqrt(0.75 * std::max(d1, d2) / tol), length, controlTurn(q, 4), params);
            for (int i = 1; i < n; ++i) {
                double t = double(i) / n, u = 1 - t;
                double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
                out.push_back({w0 * q[0].x + w1 * q[1].x + w2 * q[2].x + w3 * q[3].x,
                               w0 * q[0].y + w1 * q[1].y + w2 * q[2].y + w3 * q[3].y});
            }
            out.push_back(q[3]);
            break;
        }
        case SvgSegment::Kind::Arc: {
            double cs = std::cos(double(s.rotation)), sn = std::sin(double(s.rotation));
            double rx = s.rx, ry = s.ry;
            // The ellipse's axes u, v in output units; |B''| = |u cos a + v sin a| ≤ the largest
            // stretch of the matrix [u v].
            Point u{map.m.a * cs * rx + map.m.c * sn * rx, map.m.b * cs * rx + map.m.d * sn * rx};
            Point v{-map.m.a * sn * ry + map.m.c * cs * ry, -map.m.b * sn * ry + map.m.d * cs * ry};
            double r = maxStretch(u.x, u.y, v.x, v.y);
            double sweep = std::fabs(double(s.sweep));
            int n = pieceCount(sweep * std::sqrt(r / (8 * tol)), sweep * r, sweep, params);
            if (sweep >= 6.28 && n < 3)
                n = 3; // a full ellipse needs an area
            for (int i = 1; i < n; ++i) {
                double a = s.startAngle + double(s.sweep) * i / n;
                double ex = rx * std::cos(a), ey = ry * std::sin(a);
                out.push_back(map.apply(s.p[0].x + cs * ex - sn * ey, s.p[0].y + sn * ex + cs * ey));
            }
            out.push_back(map.apply(s.p[1].x, s.p[1].y));
            break;
        }
        }
    }
    return out.size() <= params.maxPoints;
}

} // namespace plat::svgdetail
