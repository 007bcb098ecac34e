// rect_mask.h — RectMask: clips its object and everything below it to its rectangle.
//
// The clip is the axis-aligned screen bounds of the mask's world corners; nested masks
// intersect. Raycasts outside the clip miss; the renderer clips drawing the same way.
#pragma once

#include <optional>

#include "platform/geometry.h"
#include "platform/scene/component.h"

namespace plat {

class RectMask : public Behaviour {
public:
    // This mask's clip in screen pixels from the bottom-left.
    Rectf clipRect() const;
    // The intersection of the enabled masks on an object and above it (screen pixels);
    // none when no mask applies.
    static std::optional<Rectf> clipFor(const GameObject& object);
};

} // namespace plat
