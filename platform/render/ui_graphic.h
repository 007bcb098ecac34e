// ui_graphic.h — UiGraphic: the drawable Graphic every UI component derives from.
//
// Adds to the scene's Graphic what drawing needs: a tint that press feedback multiplies
// in, the draw call the UI renderer makes in hierarchy order, and a preferred size for
// layout groups and size fitters.
#pragma once

#include "platform/render.h"
#include "platform/scene.h"

#include <optional>

namespace plat {

// What the UI renderer hands each graphic it draws.
struct UiDrawContext {
    Renderer& renderer;
    float alpha = 1; // canvas-group alpha of the object (0..1)
};

class UiGraphic : public Graphic {
public:
    // Colour multiplier of press feedback (white = none).
    ColorF tint() const { return tint_; }
    void setTint(ColorF t) { tint_ = t; }
    // colour × tint, with alpha × the group alpha, as bytes.
    Color32 drawColor(float groupAlpha) const;
    // Draws this graphic under its object's world matrix (screen pixels from the bottom-left).
    virtual void draw(UiDrawContext& ctx) = 0;
    // The size this graphic would like, in its local units; none when it has no preference.
    virtual std::optional<Vec2f> preferredSize() const { return std::nullopt; }

protected:
    // A graphic that comes or goes may change its object's preferred size.
    void onEnable() override { markLayoutChanged(); }
    void onDisable() override { markLayoutChanged(); }

private:
    ColorF tint_{1, 1, 1, 1};
};

} // namespace plat
