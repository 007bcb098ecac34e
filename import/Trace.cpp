// Tracing on the region map's border graph: every pixel edge between two regions belongs to
// one chain that runs from junction to junction (a corner where three regions meet, a
// diagonal touch, the canvas corners) or round a closed loop. Each chain is smoothed once,
// with its ends pinned, and both regions it separates use that same curve, one forwards
// and one backwards; the regions therefore tile the canvas exactly.
#include "import/Stages.h"
#include "tools/pack/Artwork.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace imp {

namespace {

constexpr int N = pack::CanvasSize;

struct Point {
    double x = 0, y = 0;
};

struct Chain {
    std::vector<Point> points;     // smoothed, pinned ends (closed loops: first == last)
    int32_t left = -1, right = -1; // regions on either side walking forwards (-1 = off canvas)
    int64_t from = 0, to = 0;      // end corner keys
    bool closed = false;           // a loop with no junction: smooth all round
};

// Directions: 0 right, 1 down, 2 left, 3 up (rows down).
constexpr int DX[4] = {1, 0, -1, 0}, DY[4] = {0, 1, 0, -1};

class BorderGraph {
public:
    explicit BorderGraph(const std::vector<int32_t>& ids) : ids_(ids), visited_(size_t(2) * (N + 1) * N, 0) {}

    int32_t label(int x, int y) const {
        return x < 0 || y < 0 || x >= N || y >= N ? -1 : ids_[size_t(y) * N + x];
    }
    // The pixels left and right of the step from corner (x, y) in direction d.
    void sides(int x, int y, int d, int32_t& left, int32_t& right) const {
        switch (d) {
        case 0:
            left = label(x, y - 1), right = label(x, y);
            break;
        case 1:
            left = label(x, y), right = label(x - 1, y);
            break;
        case 2:
            left = label(x - 1, y), right = label(x - 1, y - 1);
            break;
        default:
            left = label(x - 1, y - 1), right = label(x, y - 1);
            break;
        }
    }
    bool exists(int x, int y, int d) const {
        const int nx = x + DX[d], ny = y + DY[d];
        return nx >= 0 && ny >= 0 && nx <= N && ny <= N;
    }
    bool isBorder(int x, int y, int d) const {
        if (!exists(x, y, d))
            return false;
        int32_t l, r;
        sides(x, y, d, l, r);
        return l != r;
    }
    size_t edge(int x, int y, int d) const {
        // Normalise to the edge leaving its top-left corner rightwards or downwards.
        if (d == 2)
            x -= 1, d = 0;
        else if (d == 3)
            y -= 1, d = 1;
        return d == 0 ? size_t(y) * N + x : size_t(N + 1) * N + size_t(y) * (N + 1) + x;
    }
    int degree(int x, int y) const {
        int n = 0;
        for (int d = 0; d < 4; ++d)
            n += isBorder(x, y, d);
        return n;
    }
    bool junction(int x, int y) const {
        const bool canvasCorner = (x == 0 || x == N) && (y == 0 || y == N);
        const int n = degree(x, y);
        return canvasCorner || (n != 0 && n != 2);
    }
    std::vector<uint8_t>& visited() { return visited_; }

private:
    const std::vector<int32_t>& ids_;
    std::vector<uint8_t> visited_;
};

int64_t key(int x, int y) {
    return int64_t(y) * (N + 1) + x;
}

// Walks one chain from corner (x, y) leaving in direction d; returns its lattice corners.
std::vector<Point> walk(BorderGraph& g, int x, int y, int d, bool pinnedStart) {
    std::vector<Point> corners{{double(x), double(y)}};
    const int sx = x, sy = y;
    for (;;) {
        g.visited()[g.edge(x, y, d)] = 1;
        x += DX[d];
        y += DY[d];
        corners.push_back({double(x), double(y)});
        if ((pinnedStart && g.junction(x, y)) || (x == sx && y == sy))
            break;
        int next = -1;
        for (int e = 0; e < 4; ++e)
            if (e != (d + 2) % 4 && g.isBorder(x, y, e) && !g.visited()[g.edge(x, y, e)])
                next = e;
        if (next < 0)
            break;
        d = next;
    }
    return corners;
}

double segmentDistance(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

void simplify(const std::vector<Point>& p, size_t a, size_t b, double tolerance, std::vector<Point>& out) {
    double worst = 0;
    size_t at = a;
    for (size_t i = a + 1; i < b; ++i) {
        const double d = segmentDistance(p[i], p[a], p[b]);
        if (d > worst) {
            worst = d;
            at = i;
        }
    }
    if (worst > tolerance) {
        simplify(p, a, at, tolerance, out);
        simplify(p, at, b, tolerance, out);
    } else {
        out.push_back(p[b]);
    }
}

// Staircase corners → edge midpoints, a little Laplacian smoothing, then Douglas–Peucker.
std::vector<Point> smoothChain(const std::vector<Point>& corners, bool closed, bool onCanvasEdge) {
    if (onCanvasEdge || corners.size() <= 2)
        return {corners.front(), corners.back()};
    std::vector<Point> p;
    if (!closed)
        p.push_back(corners.front());
    for (size_t i = 0; i + 1 < corners.size(); ++i)
        p.push_back({(corners[i].x + corners[i + 1].x) / 2, (corners[i].y + corners[i + 1].y) / 2});
    if (!closed)
        p.push_back(corners.back());
    const size_t n = p.size();
    for (int pass = 0; pass < 4; ++pass) {
        std::vector<Point> q = p;
        for (size_t i = 0; i < n; ++i) {
            if (!closed && (i == 0 || i == n - 1))
                continue;
            const Point& a = p[(i + n - 1) % n];
            const Point& c = p[(i + 1) % n];
            q[i] = {0.25 * a.x + 0.5 * p[i].x + 0.25 * c.x, 0.25 * a.y + 0.5 * p[i].y + 0.25 * c.y};
        }
        p = std::move(q);
    }
    constexpr double Tolerance = 0.35;
    std::vector<Point> out{p.front()};
    if (closed) {
        // Split the loop at its farthest point from the start, then close it on the start.
        p.push_back(p.front());
        size_t far = 1;
        double farthest = -1;
        for (size_t i = 1; i + 1 < p.size(); ++i) {
            const double d = std::hypot(p[i].x - p[0].x, p[i].y - p[0].y);
            if (d > farthest) {
                farthest = d;
                far = i;
            }
        }
        simplify(p, 0, far, Tolerance, out);
        simplify(p, far, p.size() - 1, Tolerance, out);
    } else {
        simplify(p, 0, p.size() - 1, Tolerance, out);
    }
    return out;
}

void number(std::string& out, double v) {
    char text[24];
    int n = std::snprintf(text, sizeof text, "%.2f", v);
    while (n > 0 && text[n - 1] == '0')
        --n;
    if (n > 0 && text[n - 1] == '.')
        --n;
    if (n == 2 && text[0] == '-' && text[1] == '0')
        n = 1, text[0] = '0';
    out.append(text, size_t(n));
}

void point(std::string& out, Point p) {
    number(out, p.x);
    out += ',';
    number(out, p.y);
}

Point unit(Point v) {
    const double l = std::hypot(v.x, v.y);
    return l > 0 ? Point{v.x / l, v.y / l} : Point{0, 0};
}

// Cubic Béziers through the points (after an M at the first point). Each point's tangent
// bisects its two neighbours' directions, handles are a third of the piece's length (so
// long straight pieces next to short ones cannot overshoot), and where the outline turns
// by more than about 55° the point stays a corner. The curve between two points does not
// depend on the direction it is written in. A closed loop (first point == last) is smooth
// at its first point too.
void curves(std::string& out, const std::vector<Point>& p, bool forwards, bool closed) {
    const size_t n = p.size();
    const ptrdiff_t loop = ptrdiff_t(n) - 1; // distinct points of a closed loop
    const bool cyclic = closed && loop >= 3;
    auto at = [&](ptrdiff_t i) {
        if (cyclic)
            i = ((i % loop) + loop) % loop;
        return forwards ? p[size_t(i)] : p[n - 1 - size_t(i)];
    };
    auto inner = [&](ptrdiff_t i) { return cyclic || (i > 0 && i < ptrdiff_t(n) - 1); };
    // The tangent at point i for the piece that leaves it forwards (towards) or arrives.
    auto tangent = [&](ptrdiff_t i, bool leaving) {
        const Point b = at(i);
        if (!inner(i)) {
            const Point o = leaving ? at(i + 1) : at(i - 1);
            return leaving ? unit({o.x - b.x, o.y - b.y}) : unit({b.x - o.x, b.y - o.y});
        }
        const Point a = at(i - 1), c = at(i + 1);
        const Point in = unit({b.x - a.x, b.y - a.y}), outDir = unit({c.x - b.x, c.y - b.y});
        if (in.x * outDir.x + in.y * outDir.y < 0.57) // a corner
            return leaving ? outDir : in;
        return unit({in.x + outDir.x, in.y + outDir.y});
    };
    for (size_t i = 0; i + 1 < n; ++i) {
        const ptrdiff_t k = ptrdiff_t(i);
        const Point b = at(k), c = at(k + 1);
        if (n == 2) {
            out += 'L';
            point(out, c);
            continue;
        }
        // Handles no longer than a third of the shorter piece at each end.
        const double length = std::hypot(c.x - b.x, c.y - b.y);
        auto piece = [&](ptrdiff_t from, ptrdiff_t to) { // only asked of points that exist
            const Point u = at(from), v = at(to);
            return std::hypot(v.x - u.x, v.y - u.y);
        };
        const double hb = (inner(k) ? std::min(length, piece(k - 1, k)) : length) / 3;
        const double hc = (inner(k + 1) ? std::min(length, piece(k + 1, k + 2)) : length) / 3;
        const Point tb = tangent(k, true), tc = tangent(k + 1, false);
        out += 'C';
        point(out, {b.x + tb.x * hb, b.y + tb.y * hb});
        out += ' ';
        point(out, {c.x - tc.x * hc, c.y - tc.y * hc});
        out += ' ';
        point(out, c);
    }
}

} // namespace

std::string traceArtwork(const std::vector<int32_t>& ids, int32_t regions,
                         const std::vector<uint8_t>& colours, const std::vector<plat::Color32>& palette) {
    BorderGraph g(ids);
    std::vector<Chain> chains;
    auto addChain = [&](int x, int y, int d, bool pinned) {
        Chain c;
        g.sides(x, y, d, c.left, c.right);
        const std::vector<Point> corners = walk(g, x, y, d, pinned);
        const bool closed = !pinned;
        c.from = key(x, y);
        c.to = key(int(corners.back().x), int(corners.back().y));
        c.closed = closed;
        c.points = smoothChain(corners, closed, c.left < 0 || c.right < 0);
        chains.push_back(std::move(c));
    };
    // Chains between junctions first, then the closed loops that have none.
    for (int y = 0; y <= N; ++y)
        for (int x = 0; x <= N; ++x)
            if (g.junction(x, y))
                for (int d = 0; d < 4; ++d)
                    if (g.isBorder(x, y, d) && !g.visited()[g.edge(x, y, d)])
                        addChain(x, y, d, true);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x <= N; ++x)
            for (int d : {0, 1})
                if (g.isBorder(x, y, d) && !g.visited()[g.edge(x, y, d)])
                    addChain(x, y, d, false);

    // Each region's sides, oriented with the region on the left.
    struct Side {
        size_t chain;
        bool forwards;
    };
    std::vector<std::vector<Side>> sidesOf(static_cast<size_t>(regions));
    for (size_t i = 0; i < chains.size(); ++i) {
        if (chains[i].left >= 0)
            sidesOf[chains[i].left].push_back({i, true});
        if (chains[i].right >= 0)
            sidesOf[chains[i].right].push_back({i, false});
    }

    std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1024\" height=\"1024\" viewBox=\"0 0 "
        "1024 1024\">\n";
    std::vector<int32_t> colourOfRegion(size_t(regions), 0);
    for (size_t p = 0; p < ids.size(); ++p)
        colourOfRegion[ids[p]] = colours[p];
    for (int32_t r = 0; r < regions; ++r) {
        const std::vector<Side>& sides = sidesOf[r];
        std::multimap<int64_t, size_t> byStart; // start corner → side
        for (size_t s = 0; s < sides.size(); ++s) {
            const Chain& c = chains[sides[s].chain];
            byStart.insert({sides[s].forwards ? c.from : c.to, s});
        }
        std::vector<uint8_t> used(sides.size(), 0);
        svg += "<path fill=\"" + pack::hexColor(palette[colourOfRegion[r]]) + "\" fill-rule=\"evenodd\" d=\"";
        for (size_t s0 = 0; s0 < sides.size(); ++s0) {
            if (used[s0])
                continue;
            // Follow sides end to start; sides in and out balance at every corner, so the walk
            // stops on its first corner (evenodd filling makes the pairing at pinches free).
            const Chain& first = chains[sides[s0].chain];
            svg += 'M';
            point(svg, sides[s0].forwards ? first.points.front() : first.points.back());
            size_t s = s0;
            for (;;) {
                used[s] = 1;
                const Chain& c = chains[sides[s].chain];
                curves(svg, c.points, sides[s].forwards, c.closed);
                const int64_t end = sides[s].forwards ? c.to : c.from;
                size_t next = sides.size();
                for (auto [it, last] = byStart.equal_range(end); it != last; ++it)
                    if (!used[it->second]) {
                        next = it->second;
                        break;
                    }
                if (next == sides.size())
                    break;
                s = next;
            }
            svg += 'Z';
        }
        svg += "\"/>\n";
    }
    // The outline: every border inside the canvas drawn once.
    svg += "<path fill=\"none\" stroke=\"#3c3c3c\" stroke-width=\"1.6\" stroke-linecap=\"round\" "
           "stroke-linejoin=\"round\" d=\"";
    for (const Chain& c : chains) {
        if (c.left < 0 || c.right < 0)
            continue;
        svg += 'M';
        point(svg, c.points.front());
        curves(svg, c.points, true, c.closed);
    }
    svg += "\"/>\n</svg>\n";
    return svg;
}

} // namespace imp
