// canvas_group.h — CanvasGroup: opacity and input switches for a subtree.
//
// Enabled groups on an object and its ancestors combine: alphas multiply, interactable
// and blocksRaycasts are on only when every group says so. A group with
// ignoreParentGroups stops the combination at itself. alpha does not affect raycasts
// (an invisible group still blocks); blocksRaycasts does.
#pragma once

#include "platform/scene/component.h"

namespace plat {

class CanvasGroup : public Behaviour {
public:
    // Opacity 0..1.
    float alpha() const { return alpha_; }
    void setAlpha(float a) { alpha_ = a; }
    bool interactable() const { return interactable_; }
    void setInteractable(bool on) {
        if (on != interactable_)
            noteChange();
        interactable_ = on;
    }
    bool blocksRaycasts() const { return blocksRaycasts_; }
    void setBlocksRaycasts(bool on) { blocksRaycasts_ = on; }
    bool ignoreParentGroups() const { return ignoreParentGroups_; }
    void setIgnoreParentGroups(bool on) {
        if (on != ignoreParentGroups_)
            noteChange();
        ignoreParentGroups_ = on;
    }

    // The combined state of the groups on an object and above it.
    struct Effect {
        float alpha = 1;
        bool interactable = true;
        bool blocksRaycasts = true;
    };
    static Effect effectOn(const GameObject& object);

    // Counts what may change some object's combined interactable switch (a group's switches,
    // a group coming or going, an active object moving to another parent), so that what
    // keeps a state drawn from it (button tints) knows when to look again. Process-wide.
    static uint64_t changeCount();
    static void noteChange();

    // Template properties: "alpha", "interactable", "blocksRaycasts",
    // "ignoreParentGroups", "enabled".
    void readProperties(const nlohmann::json& properties, TemplateContext& ctx) override;

protected:
    void onEnable() override { noteChange(); }
    void onDisable() override { noteChange(); }

private:
    float alpha_ = 1;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
    bool ignoreParentGroups_ = false;
};

} // namespace plat
