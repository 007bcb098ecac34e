// CanvasGroup: combined opacity and input switches of a subtree.
#include "platform/scene/canvas_group.h"

#include <nlohmann/json.hpp>

#include "platform/scene/game_object.h"
#include "platform/scene/templates.h"

namespace plat {

namespace {
// Combines the switches of the groups from an object up to its root, working them out anew on each
// call instead of storing them. The counter is separate: it only tells holders of an earlier
// result that it may be stale.
uint64_t groupChanges = 0;
} // namespace

uint64_t CanvasGroup::changeCount() {
    return groupChanges;
}

void CanvasGroup::noteChange() {
    ++groupChanges;
}

CanvasGroup::Effect CanvasGroup::effectOn(const GameObject& object) {
    Effect e;
    for (const GameObject* o = &object; o; o = o->parent()) {
        // The stop is acted on after the whole object has been gone through, so another group on
        // the same object still counts even when listed later.
        bool stop = false;
        for (auto& c : o->components()) {
            auto* g = dynamic_cast<CanvasGroup*>(c.get());
            if (!g || !g->enabled())
                continue;
            e.alpha *= g->alpha_;
            e.interactable = e.interactable && g->interactable_;
            e.blocksRaycasts = e.blocksRaycasts && g->blocksRaycasts_;
            stop = stop || g->ignoreParentGroups_;
        }
        if (stop)
            break;
    }
    return e;
}

void CanvasGroup::readProperties(const nlohmann::json& p, TemplateContext& ctx) {
    Behaviour::readProperties(p, ctx);
    alpha_ = p.value("alpha", alpha_);
    interactable_ = p.value("interactable", interactable_);
    blocksRaycasts_ = p.value("blocksRaycasts", blocksRaycasts_);
    ignoreParentGroups_ = p.value("ignoreParentGroups", ignoreParentGroups_);
}

} // namespace plat
