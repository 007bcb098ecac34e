#include "platform/render/text.h"

#include "platform/resources.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace plat {

namespace {

// A pixel count from a layout size, which a template's sizes or scales can make huge,
// infinite or NaN: at least 1, at most 65536.
int pixelCount(double pixels) {
    if (!(pixels >= 1))
        return 1;
    return pixels >= 65536 ? 65536 : static_cast<int>(pixels);
}

// Pixel sizes at which zooming labels are rasterised: powers of 2^(1/4), so a label is
// rasterised again only after its on-screen size changed by a fifth, and in between is drawn
// scaled down by less than that. Small sizes stay exact: they are cheap and blur most.
double steppedPixelSize(double wanted) {
    if (!(wanted > 12))
        return wanted;
    const double step = std::ceil(std::log2(wanted) * 4 - 1e-6);
    return std::round(std::exp2(step / 4));
}

} // namespace

TextStyle Text::styleFor(float pxPerUnitX, float pxPerUnitY) const {
    TextStyle s;
    s.fontPath = fontPath_;
    s.pixelSize = pixelCount(std::round(double(fontSize_) * pxPerUnitY));
    s.color = color32();
    s.color.a = 255; // alpha is applied when drawing, so fades reuse the cached block
    s.alignX = anchorX(alignment_);
    s.lineSpacing = lineSpacing_;
    if (wrap_)
        s.wrapWidth = pixelCount(std::floor(double(transform().rect().width) * pxPerUnitX));
    if (outlineWidth_ > 0) {
        s.outline = std::max(1, static_cast<int>(std::lround(outlineWidth_ * s.pixelSize)));
        s.outlineColor = toColor32(outlineColor_);
    }
    return s;
}

float Text::readableAlpha(float pixels) const {
    if (minPixelSize_ <= 0)
        return 1;
    if (!(pixels >= minPixelSize_))
        return 0;
    if (fadePixels_ <= 0)
        return 1;
    return std::min(1.0f, (pixels - minPixelSize_) / fadePixels_);
}

std::optional<Vec2f> Text::preferredSize() const {
    int w = 0, h = 0;
    TextStyle s = styleFor(1, 1);
    if (!measureText(text_, s, w, h))
        return std::nullopt;
    return Vec2f{wrap_ ? transform().rect().width : static_cast<float>(w), static_cast<float>(h)};
}

void Text::draw(UiDrawContext& ctx) {
    if (text_.empty())
        return;
    Affine2 m = transform().worldMatrix();
    // Rasterise at the size the label has on the screen, so canvas scaling keeps it sharp.
    float sx = std::sqrt(m.a * m.a + m.b * m.b), sy = std::sqrt(m.c * m.c + m.d * m.d);
    if (sx < 1e-4f || sy < 1e-4f)
        return;
    // Skipped before rasterising: a board of small labels costs nothing until zoomed in.
    const float readable = readableAlpha(static_cast<float>(fontSize_) * sy);
    if (readable <= 0)
        return;
    if (rasterSteps_) {
        // Rasterise at the next step up and let the quad scale the block to the screen size.
        // The step fixes the scale exactly, so the wrap width cannot jitter by a pixel
        // between frames of one step and make a second block.
        const double wanted = double(fontSize_) * sy;
        const float stepped = static_cast<float>(steppedPixelSize(wanted) / fontSize_);
        sx = sx == sy ? stepped : static_cast<float>(double(sx) * stepped / sy);
        sy = stepped;
    }
    TextBlock block = renderText(text_, styleFor(sx, sy));
    if (!block.texture)
        return;
    Color32 c = drawColor(ctx.alpha * readable);
    if (c.a == 0)
        return;
    Rectf r = transform().rect();
    float bw = block.width / sx, bh = block.height / sy;
    float x = r.x + (r.width - bw) * anchorX(alignment_);
    float y = r.y + (r.height - bh) * anchorY(alignment_);
    // The block already carries the colour; only tint and alpha modulate it.
    Color32 mod{255, 255, 255, c.a};
    ColorF t = tint();
    mod.r = toByte(t.r);
    mod.g = toByte(t.g);
    mod.b = toByte(t.b);
    ctx.renderer.drawQuad(m, {x, y, bw, bh}, mod, block.texture.get());
}

void Text::readProperties(const nlohmann::json& p, TemplateContext& ctx) {
    UiGraphic::readProperties(p, ctx);
    if (p.contains("text")) {
        if (!p["text"].is_string())
            ctx.error("text must be a string");
        else
            text_ = p["text"].get<std::string>();
    }
    if (p.contains("fontSize")) {
        if (!p["fontSize"].is_number() || p["fontSize"].get<double>() < 1 ||
            p["fontSize"].get<double>() > 1000)
            ctx.error("fontSize must be a number from 1 to 1000");
        else
            fontSize_ = static_cast<int>(std::lround(p["fontSize"].get<double>()));
    }
    if (p.contains("alignment")) {
        if (!p["alignment"].is_string() || !parseTextAnchor(p["alignment"].get<std::string>(), alignment_))
            ctx.error("alignment must name an anchor such as \"MiddleCenter\"");
    }
    if (p.contains("wrap")) {
        if (!p["wrap"].is_boolean())
            ctx.error("wrap must be true or false");
        else
            wrap_ = p["wrap"].get<bool>();
    }
    if (p.contains("lineSpacing")) {
        // A multiple of the font's line height; far beyond 10 the block's height overflows.
        if (!p["lineSpacing"].is_number() || !(p["lineSpacing"].get<double>() >= 0) ||
            p["lineSpacing"].get<double>() > 10)
            ctx.error("lineSpacing must be a number from 0 to 10");
        else
            lineSpacing_ = p["lineSpacing"].get<float>();
    }
    if (p.contains("rasterSteps")) {
        if (!p["rasterSteps"].is_boolean())
            ctx.error("rasterSteps must be true or false");
        else
            rasterSteps_ = p["rasterSteps"].get<bool>();
    }
    // Sizes of readability and outline: numbers from 0 to 1000 (the outline at most 1 font size).
    auto size = [&](const char* key, float& out, float most) {
        if (!p.contains(key))
            return;
        if (!p[key].is_number() || !(p[key].get<double>() >= 0) || p[key].get<double>() > 1000)
            ctx.error(std::string(key) + " must be a number from 0 to 1000");
        else
            out = std::min(p[key].get<float>(), most);
    };
    size("minPixelSize", minPixelSize_, 1000);
    size("fadePixels", fadePixels_, 1000);
    size("outline", outlineWidth_, 1);
    if (auto it = p.find("outlineColor"); it != p.end() && !readColor(*it, outlineColor_))
        ctx.error("outlineColor must be \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a] in 0..1");
    if (p.contains("font")) {
        if (!p["font"].is_string()) {
            ctx.error("font must be a resource path");
        } else if (auto file = Resources::findFile(p["font"].get<std::string>(), {".ttf", ".ttc", ".otf"})) {
            fontPath_ = *file;
        } else {
            ctx.error("font " + p["font"].get<std::string>() + " is missing");
        }
    }
}

} // namespace plat
