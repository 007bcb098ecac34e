/*
 * Reads the mask's template settings after the base class's own; a showMaskGraphic that is not a
 * boolean reports an error and changes nothing.
 */
#include "platform/render/mask.h"

#include <nlohmann/json.hpp>

namespace plat {

void Mask::readProperties(const nlohmann::json& p, TemplateContext& ctx) {
    RectMask::readProperties(p, ctx);
    if (p.contains("showMaskGraphic")) {
        if (!p["showMaskGraphic"].is_boolean())
            ctx.error("showMaskGraphic must be true or false");
        else
            showMaskGraphic_ = p["showMaskGraphic"].get<bool>();
    }
}

} // namespace plat
