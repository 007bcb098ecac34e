// Canvas: the screen-fitting root of a UI tree and its scaler.
#include "platform/scene/canvas.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/scene/engine_impl.h"
#include "platform/scene/templates.h"

namespace plat {

// Sizes a canvas so that its units map to screen pixels: the scale comes from comparing the screen
// with the reference resolution, and is then written to the canvas's own transform. Enabling puts
// the canvas in the engine's list and fits it at once; disabling takes it out again. The setters
// only store their values, so a change shows at the next fit.
float Canvas::scaleFor(Vec2f screen) const {
    if (!(referenceResolution_.x > 0 && referenceResolution_.y > 0 && screen.x > 0 && screen.y > 0))
        return 1.0f;
    // Interpolating in log space keeps the result symmetric: matching half-way between a
    // 2× wider and a 2× taller screen gives scale 1.
    float m = std::clamp(match_, 0.0f, 1.0f);
    // On a 1080 × 2400 screen with the default settings lw is 0 and lh about 0.32; half-way is
    // 0.16, and 2^0.16 gives a scale of about 1.12.
    float lw = std::log2(screen.x / referenceResolution_.x);
    float lh = std::log2(screen.y / referenceResolution_.y);
    return std::exp2(lw + (lh - lw) * m);
}

bool Canvas::isRootCanvas() const {
    for (GameObject* p = gameObject().parent(); p; p = p->parent())
        if (p->getComponent<Canvas>())
            return false;
    return true;
}

void Canvas::fitToScreen(Vec2f screen) {
    if (!isRootCanvas())
        return;
    float scale = scaleFor(screen);
    RectTransform& t = transform();
    t.setAnchorMin({0, 0});
    t.setAnchorMax({0, 0});
    t.setPivot({0.5f, 0.5f});
    t.setLocalRotation(0);
    t.setLocalScale({scale, scale});
    // The size is in canvas units, so the local scale multiplies it back to exactly the screen: at
    // scale 2 a 1000 pixel width becomes 500 units.
    t.setSizeDelta(screen / scale);
    t.setAnchoredPosition(screen / 2);
}

Canvas* Canvas::rootCanvasOf(const GameObject& object) {
    Canvas* found = nullptr;
    for (const GameObject* o = &object; o; o = o->parent())
        if (Canvas* c = o->getComponent<Canvas>())
            found = c;
    return found;
}

void Canvas::readProperties(const nlohmann::json& p, TemplateContext& ctx) {
    Behaviour::readProperties(p, ctx);
    sortOrder_ = p.value("sortOrder", sortOrder_);
    if (auto it = p.find("referenceResolution"); it != p.end() && !readVec2(*it, referenceResolution_))
        ctx.error("Canvas: \"referenceResolution\" must be [width, height]");
    match_ = p.value("matchWidthOrHeight", match_);
}

void Canvas::onEnable() {
    auto& list = engine().impl().canvases;
    if (std::find(list.begin(), list.end(), this) == list.end())
        list.push_back(this);
    fitToScreen(engine().screenSize());
}

void Canvas::onDisable() {
    std::erase(engine().impl().canvases, this);
}

} // namespace plat
