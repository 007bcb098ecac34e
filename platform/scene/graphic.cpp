// Graphic: colour and raycast-target state shared by everything drawn.
#include "platform/scene/graphic.h"

#include <nlohmann/json.hpp>

#include "platform/scene/game_object.h"
#include "platform/scene/templates.h"

namespace plat {

// Accepts a point anywhere in the object's rect by default, and reads colour and raycast flag from
// template JSON after the base class's properties.
bool Graphic::hitTest(Vec2f local, const Rectf& rect) const {
    return rect.contains(local);
}

void Graphic::readProperties(const nlohmann::json& p, TemplateContext& ctx) {
    Behaviour::readProperties(p, ctx);
    if (auto it = p.find("color"); it != p.end() && !readColor(*it, color_))
        ctx.error("Graphic: \"color\" must be \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a] in 0..1");
    // An absent key keeps the current flag; a non-boolean makes value() throw.
    raycastTarget_ = p.value("raycastTarget", raycastTarget_);
}

} // namespace plat
