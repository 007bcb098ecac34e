/*
 * Arranges children in rows or columns and fits objects to their preferred size. Switching a
 * layout component on or off just marks the layout as changed; rebuildLayouts() later takes the
 * marks and runs the layouts they reach from the deepest upwards, so sizes flow from children to
 * parents. A parent joins the pass when a child's size or a child group's preferred size has
 * changed. preferredSizeOf() ties the parts together, letting a group measure nested groups and a
 * fitter follow a group or a graphic.
 */
#include "platform/render/layout_group.h"

#include "platform/render/ui_system.h"

#include <nlohmann/json.hpp>

#include <queue>
#include <unordered_set>

namespace plat {

namespace {

// Writes out just for a known name, so after a failure the earlier mode stands.
bool readFit(const nlohmann::json& v, FitMode& out) {
    if (!v.is_string())
        return false;
    if (v == "Unconstrained")
        out = FitMode::Unconstrained;
    else if (v == "PreferredSize")
        out = FitMode::PreferredSize;
    else
        return false;
    return true;
}

void readBool(const nlohmann::json& p, const char* key, bool& out, TemplateContext& ctx) {
    if (!p.contains(key))
        return;
    if (!p[key].is_boolean())
        ctx.error(std::string(key) + " must be true or false");
    else
        out = p[key].get<bool>();
}

} // namespace

void LayoutGroup::awake() {
    detail::UiSystem::of(engine());
}

void LayoutGroup::onEnable() {
    changed();
}

void LayoutGroup::onDisable() {
    changed();
}

void LayoutGroup::changed() {
    markLayoutChanged();
}

std::vector<RectTransform*> LayoutGroup::activeChildren() const {
    std::vector<RectTransform*> out;
    const GameObject& self = gameObject();
    for (size_t i = 0; i < self.childCount(); ++i) {
        GameObject* c = self.child(i);
        // A child counts by its own switch, not by whether its ancestors are active. One waiting
        // to be destroyed is dropped at once, so it leaves no gap in the row.
        if (c && c->activeSelf() && !c->isPendingDestroy())
            out.push_back(&c->transform());
    }
    return out;
}

// The child's current size, replaced by its preferred size on the axes this group controls. A
// child of 80 by 20 that prefers 120 by 30 counts as 120 by 20 when just the width is controlled.
// For a nested group the preferred size is computed through its own children.
Vec2f LayoutGroup::childSize(RectTransform& child) const {
    Vec2f size = child.size();
    if (controlWidth_ || controlHeight_) {
        if (auto pref = preferredSizeOf(child.gameObject())) {
            if (controlWidth_)
                size.x = pref->x;
            if (controlHeight_)
                size.y = pref->y;
        }
    }
    return size;
}

// Adds sizes along the axis and takes the largest across it. In a row, children of 50x20, 60x30
// and 40x10 with spacing 5 and padding 10 on every side give 150 + 10 + 20 = 180 by 30 + 20 = 50.
Vec2f LayoutGroup::preferredSize() const {
    auto children = activeChildren();
    float along = 0, across = 0;
    for (RectTransform* c : children) {
        Vec2f s = childSize(*c);
        along += horizontal_ ? s.x : s.y;
        across = std::max(across, horizontal_ ? s.y : s.x);
    }
    // The count is unsigned, so the test also keeps size() - 1 from wrapping when there are no
    // children; the result is then the padding alone.
    if (children.size() > 1)
        along += spacing_ * static_cast<float>(children.size() - 1);
    float padAlong = horizontal_ ? padding_.left + padding_.right : padding_.top + padding_.bottom;
    float padAcross = horizontal_ ? padding_.top + padding_.bottom : padding_.left + padding_.right;
    return horizontal_ ? Vec2f{along + padAlong, across + padAcross}
                       : Vec2f{across + padAcross, along + padAlong};
}

void LayoutGroup::layoutNow() {
    auto children = activeChildren();
    // An empty group must stop here: the child count is reduced by one and used as a divisor
    // below.
    if (children.empty())
        return;
    Rectf r = transform().rect();
    const float innerW = r.width - padding_.left - padding_.right;
    const float innerH = r.height - padding_.top - padding_.bottom;
    const float innerAlong = horizontal_ ? innerW : innerH;
    const float innerAcross = horizontal_ ? innerH : innerW;
    const bool controlAlong = horizontal_ ? controlWidth_ : controlHeight_;
    const bool controlAcross = horizontal_ ? controlHeight_ : controlWidth_;
    const bool expandAlong = horizontal_ ? expandWidth_ : expandHeight_;
    const bool expandAcross = horizontal_ ? expandHeight_ : expandWidth_;

    std::vector<Vec2f> sizes;
    float total = 0;
    for (RectTransform* c : children) {
        sizes.push_back(childSize(*c));
        total += horizontal_ ? sizes.back().x : sizes.back().y;
    }
    total += spacing_ * static_cast<float>(children.size() - 1);
    // This is negative when the children do not fit. They are not shrunk then, and a centred row
    // sticks out equally at both ends of the padded area.
    float free = innerAlong - total;
    // Expanding needs control of the same axis as well. With 300 inside, two children of 100 and
    // spacing 10, total is 210 and free 90, so each child gains 45 and 145 + 10 + 145 fills the
    // space.
    if (controlAlong && expandAlong && free > 0) {
        float share = free / static_cast<float>(children.size());
        for (Vec2f& s : sizes)
            (horizontal_ ? s.x : s.y) += share;
        // With total equal to the inner length, the alignment offset below becomes zero and the
        // row starts at the padding.
        total = innerAlong;
        free = 0;
    }
    if (controlAcross && expandAcross)
        for (Vec2f& s : sizes)
            (horizontal_ ? s.y : s.x) = innerAcross;

    // Where the row starts along the axis, by the alignment (x: left/centre/right; y: upper/middle/lower).
    const float ax = anchorX(alignment_), ayDown = 1.0f - anchorY(alignment_);
    // With 300 inside and 200 used, a centred row starts 50 past the left padding and a
    // left-aligned one right at it.
    float cursor = (horizontal_ ? padding_.left + (innerAlong - total) * ax
                                : padding_.top + (innerAlong - total) * ayDown);
    for (size_t i = 0; i < children.size(); ++i) {
        RectTransform& c = *children[i];
        Vec2f s = sizes[i];
        float x, yDown; // top-left corner of the child, from the group's top-left, y downwards
        if (horizontal_) {
            x = cursor;
            yDown = padding_.top + (innerAcross - s.y) * ayDown;
            cursor += s.x + spacing_;
        } else {
            yDown = cursor;
            x = padding_.left + (innerAcross - s.x) * ax;
            cursor += s.y + spacing_;
        }
        // Both anchors go to the parent's top-left corner, so the size delta is the size itself
        // and positions count from that corner. This comes before the size comparison because
        // moving anchors apart or together can change the size.
        c.setAnchorMin({0, 1});
        c.setAnchorMax({0, 1});
        if (s.x != c.size().x || s.y != c.size().y)
            c.setSizeDelta(s);
        Vec2f pivot = c.pivot();
        // The position is that of the pivot, with y upwards, hence the minus sign. For x 10, yDown
        // 20, a size of 100 by 40 and a pivot in the middle it is (60, -40).
        c.setAnchoredPosition({x + pivot.x * s.x, -(yDown + (1 - pivot.y) * s.y)});
    }
}

void LayoutGroup::readProperties(const nlohmann::json& p, TemplateContext& ctx) {
    Behaviour::readProperties(p, ctx);
    if (p.contains("padding")) {
        const auto& v = p["padding"];
        if (!v.is_array() || v.size() != 4 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number() ||
            !v[3].is_number())
            ctx.error("padding must be [left, right, top, bottom]");
        else
            padding_ = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
    }
    if (p.contains("spacing")) {
        if (!p["spacing"].is_number())
            ctx.error("spacing must be a number");
        else
            spacing_ = p["spacing"].get<float>();
    }
    if (p.contains("childAlignment")) {
        if (!p["childAlignment"].is_string() ||
            !parseTextAnchor(p["childAlignment"].get<std::string>(), alignment_))
            ctx.error("childAlignment must name an alignment such as \"UpperLeft\"");
    }
    readBool(p, "childControlWidth", controlWidth_, ctx);
    readBool(p, "childControlHeight", controlHeight_, ctx);
    readBool(p, "childForceExpandWidth", expandWidth_, ctx);
    readBool(p, "childForceExpandHeight", expandHeight_, ctx);
}

void ContentSizeFitter::awake() {
    detail::UiSystem::of(engine());
}

void ContentSizeFitter::onEnable() {
    changed();
}

void ContentSizeFitter::onDisable() {
    changed();
}

void ContentSizeFitter::changed() {
    markLayoutChanged();
}

void ContentSizeFitter::fitNow() {
    if (horizontal_ == FitMode::Unconstrained && vertical_ == FitMode::Unconstrained)
        return;
    // An object with nothing to measure keeps its size.
    auto pref = preferredSizeOf(gameObject());
    if (!pref)
        return;
    RectTransform& rt = transform();
    if (horizontal_ == FitMode::PreferredSize && rt.size().x != pref->x)
        rt.setSizeWithCurrentAnchors(Axis::Horizontal, pref->x);
    if (vertical_ == FitMode::PreferredSize && rt.size().y != pref->y)
        rt.setSizeWithCurrentAnchors(Axis::Vertical, pref->y);
}

void ContentSizeFitter::readProperties(const nlohmann::json& p, TemplateContext& ctx) {
    Behaviour::readProperties(p, ctx);
    if (p.contains("horizontalFit") && !readFit(p["horizontalFit"], horizontal_))
        ctx.error("horizontalFit must be \"Unconstrained\" or \"PreferredSize\"");
    if (p.contains("verticalFit") && !readFit(p["verticalFit"], vertical_))
        ctx.error("verticalFit must be \"Unconstrained\" or \"PreferredSize\"");
}

// An enabled group wins over graphics, so a panel with a background image is measured by its
// children and not by its sprite. Without a group, the first enabled graphic that has a preferred
// size answers.
std::optional<Vec2f> preferredSizeOf(const GameObject& object) {
    for (auto& c : object.components()) {
        if (auto* g = dynamic_cast<LayoutGroup*>(c.get()); g && g->enabled())
            return g->preferredSize();
    }
    for (auto& c : object.components()) {
        if (auto* g = dynamic_cast<UiGraphic*>(c.get()); g && g->enabled())
            if (auto s = g->preferredSize())
                return s;
    }
    return std::nullopt;
}

namespace {

bool hasLayout(const GameObject& o) {
    for (auto& c : o.components()) {
        if (auto* f = dynamic_cast<ContentSizeFitter*>(c.get()); f && f->enabled())
            return true;
        if (auto* g = dynamic_cast<LayoutGroup*>(c.get()); g && g->enabled())
            return true;
    }
    return false;
}

size_t depthOf(const GameObject& o) {
    size_t depth = 0;
    for (const GameObject* p = o.parent(); p; p = p->parent())
        ++depth;
    return depth;
}

} // namespace

void rebuildLayouts(Engine& engine) {
    const std::vector<Engine::LayoutMark> marks = engine.takeLayoutMarks();
    if (marks.empty())
        return;
    // The layouts the marks reach, deepest first (children before parents: a layout reads
    // its children's sizes); ties in the order they were reached.
    struct Job {
        size_t depth;
        size_t order;
        GameObject* object;
        // The queue hands out its greatest job first, so deeper counts as greater and, at equal
        // depth, earlier counts as greater. Depth 3 order 1 runs before depth 3 order 5, and both
        // before depth 2 order 0.
        bool operator<(const Job& other) const {
            return depth != other.depth ? depth < other.depth : order > other.order;
        }
    };
    std::priority_queue<Job> jobs;
    std::unordered_set<GameObject*> reached;
    size_t order = 0;
    auto reach = [&](GameObject* o) {
        // The insert comes last so that an object failing the other tests is not recorded. It
        // admits an object once per pass, which bounds the work and stops repeated runs.
        if (o && o->activeInHierarchy() && !o->isPendingDestroy() && hasLayout(*o) &&
            reached.insert(o).second)
            jobs.push({depthOf(*o), order++, o});
    };
    for (const Engine::LayoutMark& m : marks) {
        if (m.own)
            reach(m.object);
        // Just the direct parent is reached here, and a root's null parent is turned away by
        // reach(). Higher ancestors join as changes pass upwards in the loop.
        if (m.parents)
            reach(m.object->parent());
    }
    while (!jobs.empty()) {
        GameObject& o = *jobs.top().object;
        jobs.pop();
        const Vec2f sizeBefore = o.transform().size();
        LayoutGroup* group = nullptr;
        // Fitters run before groups so that the children are placed in the rect's final size.
        for (auto& c : o.components()) {
            if (auto* f = dynamic_cast<ContentSizeFitter*>(c.get()); f && f->enabled())
                f->fitNow();
        }
        for (auto& c : o.components()) {
            if (auto* g = dynamic_cast<LayoutGroup*>(c.get()); g && g->enabled()) {
                g->layoutNow();
                // The first enabled group is kept, the same one whose answer preferredSizeOf()
                // gives to the parent.
                group = group ? group : g;
            }
        }
        ++engine.frameStats().layoutsRun;
        // The parent reads this object's size and preferred size: when either changed it runs
        // in this pass too, as when every layout ran every frame.
        bool reachesParent = o.transform().size() != sizeBefore;
        if (group) {
            // The preferred size can change while the rect does not, for example without a fitter,
            // and a parent that controls child sizes still has to react. The value is stored for
            // comparison in the next run.
            const std::optional<Vec2f> preferred = group->preferredSize();
            reachesParent = reachesParent || preferred != group->lastPreferred_;
            group->lastPreferred_ = preferred;
        }
        // The parent is one level higher and jobs run from the deepest up, so it cannot have run
        // yet in this pass.
        if (reachesParent)
            reach(o.parent());
    }
}

} // namespace plat
