// canvas.h — Canvas: the root of a screen-space overlay UI, with its scaler.
//
// A root canvas (one without a Canvas above it) is laid out by the engine every frame
// and whenever the screen size changes: its rect is screen/scale canvas units, its
// local scale is `scale`, centred on the screen, so its world matrix maps canvas units
// to screen pixels (origin bottom-left). scale = 2^lerp(log2(screenW/refW),
// log2(screenH/refH), match) with the reference resolution 1080 × 1920 and match 0.5 by
// default (equal weight to width and height). Place root canvases at the top of the
// hierarchy: a parent's transform is not compensated. Canvases are ray-cast (and drawn)
// in ascending sortOrder, later roots on top for equal orders.
#pragma once

#include "platform/geometry.h"
#include "platform/scene/component.h"

namespace plat {

class Canvas : public Behaviour {
public:
    int sortOrder() const { return sortOrder_; }
    void setSortOrder(int order) { sortOrder_ = order; }
    // Reference resolution in canvas units.
    Vec2f referenceResolution() const { return referenceResolution_; }
    void setReferenceResolution(Vec2f r) { referenceResolution_ = r; }
    // 0 = match the width, 1 = match the height.
    float matchWidthOrHeight() const { return match_; }
    void setMatchWidthOrHeight(float m) { match_ = m; }

    // Screen pixels per canvas unit for a screen of that size (pixels).
    float scaleFor(Vec2f screenSize) const;
    // Whether no Canvas sits above this one.
    bool isRootCanvas() const;
    // Lays out the canvas rect for a screen of that size (pixels); root canvases only.
    void fitToScreen(Vec2f screenSize);
    // The root canvas above an object (or on it), nullptr when there is none.
    static Canvas* rootCanvasOf(const GameObject& object);

    // Template properties: "sortOrder" (int), "referenceResolution" ([w, h]),
    // "matchWidthOrHeight" (0..1), "enabled" (bool).
    void readProperties(const nlohmann::json& properties, TemplateContext& ctx) override;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    int sortOrder_ = 0;
    Vec2f referenceResolution_{1080, 1920};
    float match_ = 0.5f;
};

} // namespace plat
