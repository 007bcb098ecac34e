/*
 * Multiplies colour factors as floats, converting to bytes last.
 */
#include "platform/render/ui_graphic.h"

namespace plat {

Color32 UiGraphic::drawColor(float groupAlpha) const {
    ColorF c = color();
    // Alpha 0.5, tint 1, group 0.5 gives 0.25.
    return toColor32({c.r * tint_.r, c.g * tint_.g, c.b * tint_.b, c.a * tint_.a * groupAlpha});
}

} // namespace plat
