#include "tools/pack/Artwork.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pack {

namespace {

// A filled outline whose end misses its start by more than this (local units, relative
// to the outline's size) was left open by mistake.
constexpr float openGapTolerance = 1e-3f;

plat::Vec2f endOf(const plat::SvgSubpath& sp) {
    if (sp.segments.empty())
        return {sp.start.x, sp.start.y};
    const plat::SvgSegment& s = sp.segments.back();
    switch (s.kind) {
    case plat::SvgSegment::Kind::Line:
        return {s.p[0].x, s.p[0].y};
    case plat::SvgSegment::Kind::Quad:
        return {s.p[1].x, s.p[1].y};
    case plat::SvgSegment::Kind::Cubic:
        return {s.p[2].x, s.p[2].y};
    case plat::SvgSegment::Kind::Arc:
        return {s.p[1].x, s.p[1].y};
    }
    return {sp.start.x, sp.start.y};
}

bool isOpen(const plat::SvgSubpath& sp) {
    if (sp.closed || sp.segments.empty())
        return false;
    // A subpath that ends where it began is closed in effect (a circle, an explicit last line).
    plat::Vec2f end = endOf(sp);
    float extent = 1;
    for (const plat::SvgSegment& s : sp.segments) {
        for (const plat::Vec2f& p : s.p)
            extent = std::max({extent, std::fabs(p.x - sp.start.x), std::fabs(p.y - sp.start.y)});
    }
    return std::hypot(end.x - sp.start.x, end.y - sp.start.y) > openGapTolerance * extent;
}

std::string describeShape(const plat::SvgShape& shape, size_t index) {
    std::string text = "shape " + std::to_string(index);
    if (!shape.id.empty())
        text += " (id \"" + shape.id + "\")";
    return text;
}

} // namespace

bool loadArtwork(std::string_view text, Artwork& out, std::string& error, size_t maxBytes) {
    if (text.size() > maxBytes) {
        error = "artwork is " + std::to_string(text.size()) + " bytes, more than the " +
                std::to_string(maxBytes) + " an artwork may have";
        return false;
    }
    std::optional<plat::SvgScene> scene = plat::parseSvg(text);
    if (!scene) {
        error = "artwork is not a readable SVG drawing";
        return false;
    }
    out.scene = std::move(*scene);
    const plat::Rectf& vp = out.scene.viewport;
    if (!(vp.width > 0 && vp.height > 0) || !std::isfinite(vp.width) || !std::isfinite(vp.height)) {
        error = "artwork has no drawing area (give the svg element a viewBox or width and height)";
        return false;
    }
    const float scale = CanvasSize / std::max(vp.width, vp.height);
    const float offsetX = (CanvasSize - vp.width * scale) / 2 - vp.x * scale;
    const float offsetY = (CanvasSize - vp.height * scale) / 2 - vp.y * scale;
    out.toCanvas = plat::Affine2{scale, 0, 0, scale, offsetX, offsetY};

    out.shapes.clear();
    out.regionShapes = 0;
    for (size_t i = 0; i < out.scene.shapes.size(); ++i) {
        const plat::SvgShape& shape = out.scene.shapes[i];
        ArtShape art;
        art.index = i;
        if (shape.fill && shape.fill->color.a > 0) {
            for (const plat::SvgSubpath& sp : shape.subpaths) {
                if (isOpen(sp)) {
                    error = describeShape(shape, i) +
                            " is filled but its outline is not closed: close it (Z) or give it fill=\"none\"";
                    return false;
                }
            }
            plat::ColorF c = shape.fill->color;
            c.a = 1;
            art.color = plat::toColor32(c);
            art.fill = art.color == plat::Color32{0, 0, 0, 255} ? FillRole::Line : FillRole::Region;
            if (art.fill == FillRole::Region)
                ++out.regionShapes;
        }
        art.stroke = shape.stroke && shape.stroke->color.a > 0 && shape.stroke->width > 0;
        out.shapes.push_back(art);
    }
    return true;
}

plat::Affine2 shapeToCanvas(const Artwork& art, const plat::SvgShape& shape) {
    return art.toCanvas * shape.transform;
}

std::string hexColor(plat::Color32 c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

} // namespace pack
