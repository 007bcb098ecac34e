// Counting where the edges of a set of contours cross, up to a budget.
//
// The GLU tessellator splits every crossing into new vertices and triangles, so its time
// and output grow with the square of the edges of a self-crossing outline: a star polygon
// of a thousand points, or a wide translucent stroke folding over itself, takes seconds.
// A grid of about one edge per cell finds the crossings of ordinary outlines in linear
// time; each crossing is counted in the cell that holds it, so pairs met in several cells
// count once.
#include "platform/svg/svg_detail.h"

#include <algorithm>
#include <cmath>

namespace plat::svgdetail {

namespace {

struct Edge {
    Point a, b;
};

double orient(Point a, Point b, Point c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Proper crossings only: edges that share an end point or merely touch do not count.
bool crossAt(const Edge& e, const Edge& f, Point& at) {
    double d1 = orient(e.a, e.b, f.a), d2 = orient(e.a, e.b, f.b);
    double d3 = orient(f.a, f.b, e.a), d4 = orient(f.a, f.b, e.b);
    if (!(((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))))
        return false;
    double t = d3 / (d3 - d4);
    at = {e.a.x + t * (e.b.x - e.a.x), e.a.y + t * (e.b.y - e.a.y)};
    return true;
}

} // namespace

bool crossingsWithin(const Contours& contours, size_t maxCrossings) {
    std::vector<Edge> edges;
    edges.reserve(contours.points.size());
    for (size_t k = 0; k < contours.count(); ++k) {
        size_t first = contours.begin(k), last = contours.end(k);
        if (last - first < 3)
            continue; // the tessellator skips these too
        for (size_t i = first; i < last; ++i) {
            Point a = contours.points[i], b = contours.points[i + 1 < last ? i + 1 : first];
            if (a.x != b.x || a.y != b.y)
                edges.push_back({a, b});
        }
    }
    if (edges.size() < 4)
        return true;

    double minX = edges[0].a.x, maxX = minX, minY = edges[0].a.y, maxY = minY;
    for (const Edge& e : edges) {
        minX = std::min({minX, e.a.x, e.b.x});
        maxX = std::max({maxX, e.a.x, e.b.x});
        minY = std::min({minY, e.a.y, e.b.y});
        maxY = std::max({maxY, e.a.y, e.b.y});
    }
    const int side = static_cast<int>(std::clamp(std::sqrt(double(edges.size())), 1.0, 1024.0));
    const double cellW = (maxX - minX) / side, cellH = (maxY - minY) / side;
    // Written so that a NaN (huge coordinates whose differences overflow) lands in cell 0.
    auto cellOf = [side](double v, double origin, double size) {
        double f = std::floor((v - origin) / size);
        if (!(f > 0))
            return 0;
        return f >= side - 1 ? side - 1 : static_cast<int>(f);
    };

    // Edges by cell (every cell an edge's box covers), as index lists in one array.
    std::vector<size_t> start(size_t(side) * side + 1, 0);
    // A budget on the work itself, so long edges covering many cells cannot make the count slow.
    const size_t maxWork = std::max<size_t>(size_t{64} * edges.size(), size_t{1} << 22);
    size_t work = 0;
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<size_t> fill;
        std::vector<size_t> members;
        if (pass == 1) {
            for (size_t c = 1; c < start.size(); ++c)
                start[c] += start[c - 1];
            fill.assign(start.begin(), start.end() - 1);
            members.resize(start.back());
        }
        for (size_t i = 0; i < edges.size(); ++i) {
            const Edge& e = edges[i];
            int x0 = cellOf(std::min(e.a.x, e.b.x), minX, cellW),
                x1 = cellOf(std::max(e.a.x, e.b.x), minX, cellW);
            int y0 = cellOf(std::min(e.a.y, e.b.y), minY, cellH),
                y1 = cellOf(std::max(e.a.y, e.b.y), minY, cellH);
            work += size_t(x1 - x0 + 1) * size_t(y1 - y0 + 1);
            if (work > maxWork)
                return false;
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    size_t c = size_t(y) * side + x;
                    if (pass == 0)
                        ++start[c + 1];
                    else
                        members[fill[c]++] = i;
                }
        }
        if (pass == 0)
            continue;

        size_t crossings = 0;
        for (size_t c = 0; c + 1 < start.size(); ++c) {
            const int cx = static_cast<int>(c % side), cy = static_cast<int>(c / side);
            for (size_t p = start[c]; p < start[c + 1]; ++p)
                for (size_t q = p + 1; q < start[c + 1]; ++q) {
                    if (++work > maxWork)
                        return false;
                    Point at;
                    if (crossAt(edges[members[p]], edges[members[q]], at) &&
                        cellOf(at.x, minX, cellW) == cx && cellOf(at.y, minY, cellH) == cy &&
                        ++crossings > maxCrossings)
                        return false;
                }
        }
    }
    return true;
}

} // namespace plat::svgdetail
