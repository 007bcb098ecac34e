// mask.h — Mask: a rectangular mask that clips its subtree, optionally hiding its own graphic.
//
// Clipping (drawing and raycasts) is the scene's RectMask behaviour; Mask adds whether the
// graphic on the mask's own object is drawn.
#pragma once

#include "platform/scene.h"

namespace plat {

class Mask : public RectMask {
public:
    bool showMaskGraphic() const { return showMaskGraphic_; }
    void setShowMaskGraphic(bool on) { showMaskGraphic_ = on; }
    // Template properties: "showMaskGraphic" (bool), "enabled".
    void readProperties(const nlohmann::json& properties, TemplateContext& ctx) override;

private:
    bool showMaskGraphic_ = true;
};

} // namespace plat
