// Helpers of the SVG tests: parse + tessellate in one call, areas and coverage of geometry.
#pragma once

#include "platform/svg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace svgtest {

// Turns SVG text into geometry for the tests and measures the result. Tests wrap a body in a root
// element, pass it to tessellate() with options from the builder if needed, then hand a geometry
// to one of the measuring functions. Those functions read vertices through the index list, three
// indices to a triangle. triangleArea() counts overlaps repeatedly while coveredArea() counts them
// once, so the choice between them depends on whether the triangles may overlap.
inline std::string wrap(const std::string& body,
                        const std::string& rootAttributes = "width=\"100\" height=\"100\"") {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" " +
           rootAttributes + ">" + body + "</svg>";
}

// Parse options with the given fields changed from their defaults.
struct ParseOptionsBuilder {
    plat::SvgParseOptions options;
    // Setters return the builder itself so calls can be chained.
    ParseOptionsBuilder& dpi(float v) {
        options.dotsPerInch = v;
        return *this;
    }
    ParseOptionsBuilder& pixelsPerUnit(float v) {
        options.pixelsPerUnit = v;
        return *this;
    }
    ParseOptionsBuilder& viewport(float w, float h) {
        options.viewportWidth = w;
        options.viewportHeight = h;
        return *this;
    }
    ParseOptionsBuilder& clip() {
        options.clipViewport = true;
        return *this;
    }
    // Lets a builder be passed straight to a parameter of type SvgParseOptions.
    operator plat::SvgParseOptions() const { return options; }
};
inline ParseOptionsBuilder parseOptions() {
    return {};
}

// Parses and tessellates; fails the test when either step fails.
inline std::vector<plat::SvgGeometryPtr>
tessellate(const std::string& svg, plat::SvgTessellationOptions tess = {}, plat::SvgParseOptions parse = {}) {
    auto scene = plat::parseSvg(svg, parse);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. The early return then avoids reading a missing scene.
    EXPECT_TRUE(scene.has_value()) << svg;
    if (!scene)
        return {};
    auto geometries = plat::tessellateSvg(*scene, tess);
    EXPECT_TRUE(geometries.has_value()) << svg;
    return geometries ? *geometries : std::vector<plat::SvgGeometryPtr>{};
}

// Sum of the triangles' areas (exact area when triangles do not overlap).
inline double triangleArea(const plat::SvgGeometry& g) {
    double sum = 0;
    for (size_t i = 0; i + 2 < g.indices.size(); i += 3) {
        plat::Vec2f a = g.vertices[g.indices[i]], b = g.vertices[g.indices[i + 1]],
                    c = g.vertices[g.indices[i + 2]];
        // Half the cross product of two edges; fabs makes winding irrelevant. For (0,0), (10,0),
        // (10,10) it is |10 * 10 - 10 * 0| / 2 = 50.
        sum += std::fabs(double(b.x - a.x) * (c.y - a.y) - double(c.x - a.x) * (b.y - a.y)) / 2;
    }
    return sum;
}

inline bool insideTriangle(double px, double py, plat::Vec2f a, plat::Vec2f b, plat::Vec2f c) {
    auto side = [&](plat::Vec2f p, plat::Vec2f q) {
        return (q.x - p.x) * (py - p.y) - (q.y - p.y) * (px - p.x);
    };
    double d1 = side(a, b), d2 = side(b, c), d3 = side(c, a);
    bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
    // Outside means the point is left of one edge and right of another. This works for both
    // windings and counts points on an edge as inside.
    return !(neg && pos);
}

// Area covered by the union of the triangles, sampled on a grid of `step` over the rectangle.
inline double coveredArea(const plat::SvgGeometry& g, plat::Rectf box, double step) {
    int nx = int(std::ceil(box.width / step)), ny = int(std::ceil(box.height / step));
    // One flag per grid cell, set rather than incremented, so overlapping triangles count once.
    std::vector<char> hit(size_t(nx) * ny, 0);
    for (size_t i = 0; i + 2 < g.indices.size(); i += 3) {
        plat::Vec2f a = g.vertices[g.indices[i]], b = g.vertices[g.indices[i + 1]],
                    c = g.vertices[g.indices[i + 2]];
        double x0 = std::min({a.x, b.x, c.x}), x1 = std::max({a.x, b.x, c.x});
        double y0 = std::min({a.y, b.y, c.y}), y1 = std::max({a.y, b.y, c.y});
        // Only cells near the triangle are tested. The range is one cell wider on both sides to
        // absorb truncation, then clamped to the grid.
        int i0 = std::max(0, int((x0 - box.x) / step) - 1),
            i1 = std::min(nx - 1, int((x1 - box.x) / step) + 1);
        int j0 = std::max(0, int((y0 - box.y) / step) - 1),
            j1 = std::min(ny - 1, int((y1 - box.y) / step) + 1);
        for (int j = j0; j <= j1; ++j)
            for (int k = i0; k <= i1; ++k) {
                // Samples the centre of the cell.
                double px = box.x + (k + 0.5) * step, py = box.y + (j + 0.5) * step;
                if (insideTriangle(px, py, a, b, c))
                    hit[size_t(j) * nx + k] = 1;
            }
    }
    double count = 0;
    for (char h : hit)
        count += h;
    return count * step * step;
}

inline plat::Rectf bounds(const plat::SvgGeometry& g) {
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    // Walks the indices, so vertices no triangle uses do not widen the box. Without indices the
    // result is infinite, not an empty rect.
    for (size_t i : g.indices) {
        x0 = std::min(x0, g.vertices[i].x);
        x1 = std::max(x1, g.vertices[i].x);
        y0 = std::min(y0, g.vertices[i].y);
        y1 = std::max(y1, g.vertices[i].y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace svgtest
