// RectMask: screen-space clip rectangles of a subtree.
#include "platform/scene/rect_mask.h"

#include "platform/scene/game_object.h"

namespace plat {

// Clip rectangles come from worldBounds; clipFor walks from an object up to its root and
// intersects those of the enabled RectMasks it meets, so a disabled mask is skipped.
Rectf RectMask::clipRect() const {
    return transform().worldBounds();
}

std::optional<Rectf> RectMask::clipFor(const GameObject& object) {
    std::optional<Rectf> clip;
    for (const GameObject* o = &object; o; o = o->parent())
        for (auto& c : o->components())
            if (auto* m = dynamic_cast<RectMask*>(c.get()); m && m->enabled())
                clip = clip ? Rectf::intersection(*clip, m->clipRect()) : m->clipRect();
    return clip;
}

} // namespace plat
