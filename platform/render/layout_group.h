// layout_group.h — HorizontalLayoutGroup, VerticalLayoutGroup and ContentSizeFitter.
//
// A layout group places its active children in sibling order along one axis, inside its
// rect less the padding, `spacing` apart, and aligns the row (or column) by
// childAlignment. Children get top-left anchors. With childControlWidth/Height the group
// also sizes children to their preferred size (and, with childForceExpand, shares out the
// free space / fills the cross axis). A ContentSizeFitter sizes its rect to the preferred
// size of the layout group or Text on its object. Layouts are rebuilt after the tweens,
// children before parents, where something they depend on changed since the last pass (the
// objects mark themselves: GameObject::markLayout): a child came, went, moved or changed
// size or preferred size, or the group's own rect or settings changed. A layout that
// nothing reached costs a frame nothing. layoutNow() applies one at once.
// All numbers are in the group's local units.
#pragma once

#include "platform/render/ui_graphic.h"

namespace plat {

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
};

class LayoutGroup : public Behaviour {
public:
    Padding padding() const { return padding_; }
    void setPadding(Padding p) {
        padding_ = p;
        changed();
    }
    float spacing() const { return spacing_; }
    void setSpacing(float s) {
        spacing_ = s;
        changed();
    }
    TextAnchor childAlignment() const { return alignment_; }
    void setChildAlignment(TextAnchor a) {
        alignment_ = a;
        changed();
    }
    bool childControlWidth() const { return controlWidth_; }
    void setChildControlWidth(bool on) {
        controlWidth_ = on;
        changed();
    }
    bool childControlHeight() const { return controlHeight_; }
    void setChildControlHeight(bool on) {
        controlHeight_ = on;
        changed();
    }
    bool childForceExpandWidth() const { return expandWidth_; }
    void setChildForceExpandWidth(bool on) {
        expandWidth_ = on;
        changed();
    }
    bool childForceExpandHeight() const { return expandHeight_; }
    void setChildForceExpandHeight(bool on) {
        expandHeight_ = on;
        changed();
    }

    // Places (and sizes) the active children now.
    void layoutNow();
    // Padding plus the children's sizes and spacing (local units).
    Vec2f preferredSize() const;

    // Template properties: "padding" ([left, right, top, bottom]), "spacing", "childAlignment",
    // "childControlWidth", "childControlHeight", "childForceExpandWidth",
    // "childForceExpandHeight", "enabled".
    void readProperties(const nlohmann::json& properties, TemplateContext& ctx) override;

protected:
    explicit LayoutGroup(bool horizontal) : horizontal_(horizontal) {}
    void awake() override;
    void onEnable() override;
    void onDisable() override;

private:
    bool horizontal_;
    Padding padding_;
    float spacing_ = 0;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    bool controlWidth_ = false, controlHeight_ = false;
    bool expandWidth_ = false, expandHeight_ = false;

    std::optional<Vec2f> lastPreferred_; // at the last layout pass that ran it

    std::vector<RectTransform*> activeChildren() const;
    Vec2f childSize(RectTransform& child) const;
    void changed();
    friend void rebuildLayouts(Engine& engine);
};

class HorizontalLayoutGroup : public LayoutGroup {
public:
    HorizontalLayoutGroup() : LayoutGroup(true) {}
};

class VerticalLayoutGroup : public LayoutGroup {
public:
    VerticalLayoutGroup() : LayoutGroup(false) {}
};

enum class FitMode { Unconstrained, PreferredSize };

class ContentSizeFitter : public Behaviour {
public:
    FitMode horizontalFit() const { return horizontal_; }
    void setHorizontalFit(FitMode m) {
        horizontal_ = m;
        changed();
    }
    FitMode verticalFit() const { return vertical_; }
    void setVerticalFit(FitMode m) {
        vertical_ = m;
        changed();
    }
    // Sizes the rect now.
    void fitNow();
    // Template properties: "horizontalFit", "verticalFit" ("Unconstrained"/"PreferredSize").
    void readProperties(const nlohmann::json& properties, TemplateContext& ctx) override;

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;

private:
    void changed();
    FitMode horizontal_ = FitMode::Unconstrained;
    FitMode vertical_ = FitMode::Unconstrained;
};

// The preferred size of an object (local units): its layout group's, else its UiGraphic's;
// none when it has neither.
std::optional<Vec2f> preferredSizeOf(const GameObject& object);

// Rebuilds the active layouts of an engine that the marks since the last call reach:
// fitters and groups, children before parents (Engine::frameStats().layoutsRun counts them).
void rebuildLayouts(Engine& engine);

} // namespace plat
