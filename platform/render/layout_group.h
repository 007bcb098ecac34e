// layout_group.h — HorizontalLayoutGroup, VerticalLayoutGroup and ContentSizeFitter.
//
// A layout group places its active children in sibling order along one axis, inside its
// rect less the padding, `spacing` apart, and aligns the row (or column) by
// childAlignment. Children get top-left anchors. With childControlWidth/Height the group
// also sizes children to their preferred size (and, with childForceExpand, shares out the
// free space / fills the cross axis). A ContentSizeFitter sizes its rect to the preferred
// size of the layout group or Text on its object. Layouts are rebuilt every frame after
// the tweens, children before parents; layoutNow() applies one at once.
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
    void setPadding(Padding p) { padding_ = p; }
    float spacing() const { return spacing_; }
    void setSpacing(float s) { spacing_ = s; }
    TextAnchor childAlignment() const { return alignment_; }
    void setChildAlignment(TextAnchor a) { alignment_ = a; }
    bool childControlWidth() const { return controlWidth_; }
    void setChildControlWidth(bool on) { controlWidth_ = on; }
    bool childControlHeight() const { return controlHeight_; }
    void setChildControlHeight(bool on) { controlHeight_ = on; }
    bool childForceExpandWidth() const { return expandWidth_; }
    void setChildForceExpandWidth(bool on) { expandWidth_ = on; }
    bool childForceExpandHeight() const { return expandHeight_; }
    void setChildForceExpandHeight(bool on) { expandHeight_ = on; }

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

private:
    bool horizontal_;
    Padding padding_;
    float spacing_ = 0;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    bool controlWidth_ = false, controlHeight_ = false;
    bool expandWidth_ = false, expandHeight_ = false;

    std::vector<RectTransform*> activeChildren() const;
    Vec2f childSize(RectTransform& child) const;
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
    void setHorizontalFit(FitMode m) { horizontal_ = m; }
    FitMode verticalFit() const { return vertical_; }
    void setVerticalFit(FitMode m) { vertical_ = m; }
    // Sizes the rect now.
    void fitNow();
    // Template properties: "horizontalFit", "verticalFit" ("Unconstrained"/"PreferredSize").
    void readProperties(const nlohmann::json& properties, TemplateContext& ctx) override;

protected:
    void awake() override;

private:
    FitMode horizontal_ = FitMode::Unconstrained;
    FitMode vertical_ = FitMode::Unconstrained;
};

// The preferred size of an object (local units): its layout group's, else its UiGraphic's;
// none when it has neither.
std::optional<Vec2f> preferredSizeOf(const GameObject& object);

// Rebuilds every active layout of an engine: fitters and groups, children before parents.
void rebuildLayouts(Engine& engine);

} // namespace plat
