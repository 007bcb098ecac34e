// Scene → geometries: fills through the GLU tessellator, strokes from outline pieces.
#include "platform/log.h"
#include "platform/svg/svg_detail.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace plat {

using namespace svgdetail;

namespace {

double signedArea(const Contours& c, size_t k) {
    double a = 0;
    size_t b = c.begin(k), e = c.end(k);
    for (size_t i = b; i < e; ++i) {
        const Point& p = c.points[i];
        const Point& q = c.points[i + 1 < e ? i + 1 : b];
        a += p.x * q.y - q.x * p.y;
    }
    return a / 2;
}

bool allFinite(const std::vector<Point>& points) {
    for (const Point& q : points)
        if (!std::isfinite(q.x) || !std::isfinite(q.y) || std::fabs(q.x) > 1e30 || std::fabs(q.y) > 1e30)
            return false;
    return true;
}

// Whether the contours are one convex polygon (turning the same way at every corner and
// once around in all), which fills the same under either rule and needs no tessellator.
bool isSingleConvex(const Contours& c) {
    if (c.count() != 1)
        return false;
    std::vector<Point> p;
    for (size_t i = c.begin(0); i < c.end(0); ++i)
        if (p.empty() || c.points[i].x != p.back().x || c.points[i].y != p.back().y)
            p.push_back(c.points[i]);
    while (p.size() > 1 && p.front().x == p.back().x && p.front().y == p.back().y)
        p.pop_back();
    size_t n = p.size();
    if (n < 3)
        return false;
    int sign = 0;
    double turning = 0;
    for (size_t i = 0; i < n; ++i) {
        Point a = p[i], b = p[(i + 1) % n], d = p[(i + 2) % n];
        double ux = b.x - a.x, uy = b.y - a.y, vx = d.x - b.x, vy = d.y - b.y;
        double cr = ux * vy - uy * vx;
        int s = (cr > 0) - (cr < 0);
        if (s != 0 && sign != 0 && s != sign)
            return false;
        if (s != 0)
            sign = s;
        turning += std::atan2(cr, ux * vx + uy * vy);
    }
    return sign != 0 && std::fabs(std::fabs(turning) - 2 * std::numbers::pi) < 1e-3;
}

// Convex pieces become fans directly.
void appendFans(const Contours& pieces, SvgGeometry& out) {
    for (size_t k = 0; k < pieces.count(); ++k) {
        size_t b = pieces.begin(k), n = pieces.end(k) - b;
        if (n < 3 || signedArea(pieces, k) == 0)
            continue;
        uint32_t first = static_cast<uint32_t>(out.vertices.size());
        for (size_t i = 0; i < n; ++i)
            out.vertices.push_back(
                {static_cast<float>(pieces.points[b + i].x), static_cast<float>(pieces.points[b + i].y)});
        for (uint32_t i = 1; i + 1 < n; ++i)
            out.indices.insert(out.indices.end(), {first, first + i, first + i + 1});
    }
}

// Points of stroke pieces the tessellator unites in one call. Its edge list is a sorted
// linked list, so one call costs about the square of its edges: a long stroke (a huge circle
// flattens into thousands of pieces) took seconds to minutes as one union. Pieces come in
// path order and overlap their neighbours, so runs of consecutive pieces, each united on its
// own, look the same except where two runs meet (one join drawn twice) or the stroke folds
// back over a far part of itself; the time is linear in the pieces.
constexpr size_t unitedRunPoints = 512;

bool uniteInRuns(const Contours& pieces, SvgGeometry& out) {
    for (size_t k = 0; k < pieces.count();) {
        Contours run;
        for (; k < pieces.count() && (run.points.empty() || run.points.size() < unitedRunPoints); ++k) {
            run.points.insert(run.points.end(), pieces.points.begin() + static_cast<long>(pieces.begin(k)),
                              pieces.points.begin() + static_cast<long>(pieces.end(k)));
            run.close();
        }
        if (!tessellateContours(run, Winding::Positive, out))
            return false;
    }
    return true;
}

// Cuts every triangle to the rectangle (Sutherland–Hodgman), keeping what lies inside.
void clipToRect(SvgGeometry& g, const Rectf& r) {
    std::vector<Vec2f> vertices;
    std::vector<uint32_t> indices;
    auto clipEdge = [](const std::vector<Vec2f>& in, auto inside, auto cut) {
        std::vector<Vec2f> out;
        for (size_t i = 0; i < in.size(); ++i) {
            Vec2f a = in[i], b = in[(i + 1) % in.size()];
            bool ia = inside(a), ib = inside(b);
            if (ia)
                out.push_back(a);
            if (ia != ib)
                out.push_back(cut(a, b));
        }
        return out;
    };
    auto cutX = [](float x) {
        return [x](Vec2f a, Vec2f b) { return Vec2f{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)}; };
    };
    auto cutY = [](float y) {
        return [y](Vec2f a, Vec2f b) { return Vec2f{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y}; };
    };
    for (size_t t = 0; t + 2 < g.indices.size(); t += 3) {
        std::vector<Vec2f> poly{g.vertices[g.indices[t]], g.vertices[g.indices[t + 1]],
                                g.vertices[g.indices[t + 2]]};
        poly = clipEdge(
            poly, [&](Vec2f p) { return p.x >= r.x; }, cutX(r.x));
        poly = clipEdge(
            poly, [&](Vec2f p) { return p.x <= r.xMax(); }, cutX(r.xMax()));
        poly = clipEdge(
            poly, [&](Vec2f p) { return p.y >= r.y; }, cutY(r.y));
        poly = clipEdge(
            poly, [&](Vec2f p) { return p.y <= r.yMax(); }, cutY(r.yMax()));
        if (poly.size() < 3)
            continue;
        uint32_t first = static_cast<uint32_t>(vertices.size());
        vertices.insert(vertices.end(), poly.begin(), poly.end());
        for (uint32_t i = 1; i + 1 < poly.size(); ++i)
            indices.insert(indices.end(), {first, first + i, first + i + 1});
    }
    g.vertices = std::move(vertices);
    g.indices = std::move(indices);
}

class Tessellator {
public:
    Tessellator(const SvgScene& scene, const SvgTessellationOptions& options) : scene_(scene) {
        tolerance_ = std::max(options.samplingStepSize, 0.001f) * 2.0 / 3.0;
        if (options.maxCordDeviation > 0)
            tolerance_ = std::min(tolerance_, static_cast<double>(options.maxCordDeviation));
        step_ = std::max(0.0f, options.stepDistance);
        angle_ = std::max(0.0f, options.maxTanAngleDeviation);
    }

    std::optional<std::vector<SvgGeometryPtr>> run() {
        std::vector<SvgGeometryPtr> result;
        for (size_t i = 0; i < scene_.shapes.size(); ++i) {
            const SvgShape& shape = scene_.shapes[i];
            if (shape.fill) {
                auto g = fill(shape);
                if (!g)
                    return std::nullopt;
                if (!(*g)->indices.empty()) {
                    (*g)->color = shape.fill->color;
                    (*g)->fill = SvgFillReference{i, *shape.fill};
                    result.push_back(std::move(*g));
                }
            }
            if (shape.stroke && shape.stroke->width > 0) {
                auto g = stroke(shape);
                if (!g)
                    return std::nullopt;
                if (!(*g)->indices.empty()) {
                    (*g)->color = shape.stroke->color;
                    result.push_back(std::move(*g));
                }
            }
        }
        return result;
    }

private:
    size_t budgetLeft() const {
        size_t limit = scene_.limits.maxVertices;
        return vertices_ >= limit ? 0 : limit - vertices_;
    }

    // None stops the whole tessellation (the vertex budget ran out); an empty geometry
    // means the shape part was dropped.
    std::optional<SvgGeometryPtr> finish(SvgGeometryPtr g) {
        if (scene_.clipViewport)
            clipToRect(*g, scene_.viewport);
        vertices_ += g->vertices.size();
        if (vertices_ > scene_.limits.maxVertices)
            return overBudget();
        return g;
    }

    std::optional<SvgGeometryPtr> overBudget() {
        logError("SVG tessellation: more than " + std::to_string(scene_.limits.maxVertices) +
                 " vertices; drawing abandoned");
        return std::nullopt;
    }

    std::optional<SvgGeometryPtr> fill(const SvgShape& shape) {
        FlattenParams params{tolerance_, step_, angle_, budgetLeft()};
        Contours contours;
        for (const SvgSubpath& subpath : shape.subpaths) {
            if (!flattenSubpath(subpath, PointMap{shape.transform}, params, contours.points))
                return overBudget();
            contours.close();
        }
        auto g = std::make_shared<SvgGeometry>();
        if (!allFinite(contours.points)) {
            logWarning("SVG shape '" + shape.id + "': coordinates out of range; fill skipped");
            return g;
        }
        if (isSingleConvex(contours)) {
            appendFans(contours, *g); // circles, rectangles, ellipses: most shapes of a drawing
            return finish(std::move(g));
        }
        Winding rule = shape.fill->rule == SvgFillRule::EvenOdd ? Winding::EvenOdd : Winding::NonZero;
        if (!crossingsWithin(contours, maxTessellatedCrossings)) {
            logWarning("SVG shape '" + shape.id + "': the outline crosses itself too often; fill skipped");
            return std::make_shared<SvgGeometry>();
        }
        if (!tessellateContours(contours, rule, *g)) {
            logWarning("SVG shape '" + shape.id + "': the tessellator rejected the outline; fill skipped");
            return std::make_shared<SvgGeometry>();
        }
        return finish(std::move(g));
    }

    std::optional<SvgGeometryPtr> stroke(const SvgShape& shape) {
        auto g = std::make_shared<SvgGeometry>();
        // Strokes are built in local units (width and joins are local) and then mapped, so
        // skew and non-uniform scale shape the stroke as SVG says.
        double stretch = maxStretch(shape.transform);
        if (!(stretch > 0) || !std::isfinite(stretch))
            return g;
        FlattenParams params{tolerance_ / stretch, step_ / stretch, angle_, budgetLeft()};
        std::vector<std::vector<Point>> lines(shape.subpaths.size());
        std::vector<bool> closed(shape.subpaths.size());
        size_t points = 0;
        for (size_t k = 0; k < shape.subpaths.size(); ++k) {
            params.maxPoints = budgetLeft() - std::min(points, budgetLeft());
            if (!flattenSubpath(shape.subpaths[k], PointMap{}, params, lines[k]))
                return overBudget();
            closed[k] = shape.subpaths[k].closed;
            points += lines[k].size();
        }
        Contours pieces;
        if (!strokePieces(lines, closed, *shape.stroke, tolerance_ / stretch, budgetLeft(), pieces))
            return overBudget();
        PointMap map{shape.transform};
        for (Point& p : pieces.points)
            p = map.apply(p.x, p.y);
        if (!allFinite(pieces.points)) {
            logWarning("SVG shape '" + shape.id + "': coordinates out of range; stroke skipped");
            return g;
        }
        if (shape.stroke->color.a >= 1) {
            // Opaque: overlapping pieces look the same as their union, and fans are far cheaper.
            appendFans(pieces, *g);
        } else if (!crossingsWithin(pieces, maxTessellatedCrossings)) {
            // Too folded to unite in reasonable time: drawn as pieces, overlaps show darker.
            logWarning("SVG shape '" + shape.id +
                       "': the translucent stroke overlaps itself too often to "
                       "unite; its overlaps show darker");
            appendFans(pieces, *g);
        } else {
            // Translucent strokes need the union, or overlaps would show darker; the positive
            // winding rule unites pieces that all wind the same way.
            for (size_t k = 0; k < pieces.count(); ++k)
                if (signedArea(pieces, k) < 0)
                    std::reverse(pieces.points.begin() + pieces.begin(k),
                                 pieces.points.begin() + pieces.end(k));
            if (!uniteInRuns(pieces, *g)) {
                logWarning("SVG shape '" + shape.id +
                           "': the tessellator rejected the stroke; stroke skipped");
                return std::make_shared<SvgGeometry>();
            }
        }
        return finish(std::move(g));
    }

    const SvgScene& scene_;
    double tolerance_ = 1.0 / 15;
    double step_ = 0;
    double angle_ = 0;
    size_t vertices_ = 0;
};

} // namespace

std::optional<std::vector<SvgGeometryPtr>> tessellateSvg(const SvgScene& scene,
                                                         const SvgTessellationOptions& options) {
    return Tessellator(scene, options).run();
}

} // namespace plat
