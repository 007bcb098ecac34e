// graphic.h — Graphic: the base of everything drawn on a canvas and hit by raycasts.
//
// Holds a colour and the raycast-target flag; no drawing here (the renderer derives
// Image, RawImage, Text and mesh renderers from it and draws them). A Graphic is hit
// when it is active-and-enabled, raycastTarget is on, its canvas groups block raycasts,
// the point is inside every RectMask above it and hitTest() accepts the local point.
#pragma once

#include "platform/geometry.h"
#include "platform/scene/component.h"

namespace plat {

class Graphic : public Behaviour {
public:
    ColorF color() const { return color_; }
    void setColor(ColorF c) { color_ = c; }
    Color32 color32() const { return toColor32(color_); }
    void setColor32(Color32 c) { color_ = toColorF(c); }

    bool raycastTarget() const { return raycastTarget_; }
    void setRaycastTarget(bool on) { raycastTarget_ = on; }

    // Whether a point in this object's local units counts as a hit; `rect` is this
    // object's rect (local units). The default accepts the whole rect.
    virtual bool hitTest(Vec2f local, const Rectf& rect) const;

    // Template properties: "color" ("#RRGGBB", "#RRGGBBAA" or [r, g, b, a] with 0..1
    // floats), "raycastTarget" (bool), "enabled" (bool).
    void readProperties(const nlohmann::json& properties, TemplateContext& ctx) override;

private:
    ColorF color_{1, 1, 1, 1};
    bool raycastTarget_ = true;
};

} // namespace plat
