// text.h — Text: a label drawn with SDL2_ttf inside its rect.
//
// The font size is in the object's local units; the label is rasterised at the pixel size
// it has on the screen (so it stays sharp under canvas scaling) and the block is cached.
// Labels that zoom (rasterSteps) are rasterised at the next of a few size steps instead.
#pragma once

#include "platform/render/ui_graphic.h"

#include <algorithm>
#include <string>

namespace plat {

class Text : public UiGraphic {
public:
    Text() { setRaycastTarget(false); }
    const std::string& text() const { return text_; }
    void setText(std::string t) {
        if (t == text_)
            return;
        text_ = std::move(t);
        markLayoutChanged();
    }
    // Font size in local units.
    int fontSize() const { return fontSize_; }
    void setFontSize(int s) {
        fontSize_ = std::max(1, s);
        markLayoutChanged();
    }
    TextAnchor alignment() const { return alignment_; }
    void setAlignment(TextAnchor a) { alignment_ = a; }
    // Wrap lines to the rect's width (true) or let them overflow.
    bool wrap() const { return wrap_; }
    void setWrap(bool on) {
        wrap_ = on;
        markLayoutChanged();
    }
    float lineSpacing() const { return lineSpacing_; }
    void setLineSpacing(float s) {
        lineSpacing_ = s;
        markLayoutChanged();
    }
    // Font file (a file system path); empty = the default font.
    const std::string& fontPath() const { return fontPath_; }
    void setFontPath(std::string p) {
        fontPath_ = std::move(p);
        markLayoutChanged();
    }
    // Rasterise in size steps and draw scaled (for labels that zoom with the board): a pinch
    // then reuses a few rasterised blocks instead of making one per frame and size.
    bool rasterSteps() const { return rasterSteps_; }
    void setRasterSteps(bool on) { rasterSteps_ = on; }
    // Labels too small to read are not drawn: below minPixelSize screen pixels of font size
    // nothing shows, and over the next fadePixels the label fades in (0 = always drawn).
    float minPixelSize() const { return minPixelSize_; }
    float fadePixels() const { return fadePixels_; }
    void setReadableSize(float minPixelSize, float fadePixels) {
        minPixelSize_ = std::max(0.0f, minPixelSize);
        fadePixels_ = std::max(0.0f, fadePixels);
    }
    // The share of its colour's alpha the label draws with at a font size of `pixels`
    // screen pixels: 0 below minPixelSize, rising to 1 over fadePixels.
    float readableAlpha(float pixels) const;
    // A ring around the glyphs in `color`, `width` font sizes wide (0 = none); at least one
    // pixel when on.
    void setOutline(ColorF color, float width) {
        outlineColor_ = color;
        outlineWidth_ = std::max(0.0f, width);
    }
    ColorF outlineColor() const { return outlineColor_; }
    float outlineWidth() const { return outlineWidth_; }

    void draw(UiDrawContext& ctx) override;
    // Width of the unwrapped text (or the rect width when wrapping) and the height, local units.
    std::optional<Vec2f> preferredSize() const override;
    // Template properties: "text", "fontSize", "alignment" ("UpperLeft" … "LowerRight"),
    // "wrap" (bool), "lineSpacing", "rasterSteps" (bool), "font" (resource path of a font
    // file), "minPixelSize" and "fadePixels" (screen pixels), "outline" (font sizes) and
    // "outlineColor", plus Graphic's.
    void readProperties(const nlohmann::json& properties, TemplateContext& ctx) override;

private:
    std::string text_;
    int fontSize_ = 40;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    bool wrap_ = true;
    float lineSpacing_ = 1;
    std::string fontPath_;
    bool rasterSteps_ = false;
    float minPixelSize_ = 0, fadePixels_ = 0;
    ColorF outlineColor_{0, 0, 0, 1};
    float outlineWidth_ = 0;

    TextStyle styleFor(float pixelsPerUnitX, float pixelsPerUnitY) const;
};

} // namespace plat
