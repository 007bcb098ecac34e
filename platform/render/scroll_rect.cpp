/*
 * Scrolls a content rectangle inside a viewport by drag, wheel, inertia or code. The input
 * handlers and lateUpdate propose an anchored position, calculateOffset tells how far that would
 * open a gap at the view's edge, and setContentAnchoredPosition applies the result and notifies
 * listeners. Drag events move the content directly; lateUpdate measures velocity from that
 * movement and, once the drag ends, uses it to coast or spring back. Bounds are recomputed in the
 * viewport's local space on each call, so a changed layout is picked up without a refresh.
 */
#include "platform/render/scroll_rect.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace plat {

// Damps an overstretch so that the result keeps its sign but stays below viewSize, however far the
// pointer goes. With a stretch of 100 in a view of 200, the factor is 1 - 1 / 1.275, giving about
// 43.
float rubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0)
        return 0;
    return (1 - 1 / (std::abs(overStretching) * 0.55f / viewSize + 1)) * viewSize *
           (overStretching < 0 ? -1.0f : 1.0f);
}

// Critically damped spring step. The caller must keep velocity between frames, because it is both
// read and updated here.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    if (dt <= 0)
        return current;
    // The floor keeps omega finite when the smoothing time is zero.
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2 / smoothTime;
    float x = omega * dt;
    float e = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float output = target + (change + temp) * e;
    // Never overshoot the target.
    if ((target - current > 0) == (output > target)) {
        output = target;
        velocity = (output - target) / dt;
    }
    return output;
}

// Null when the reference is unset or its object is gone, so callers check before use.
RectTransform* ScrollRect::content() const {
    GameObject* o = content_.get();
    return o ? &o->transform() : nullptr;
}

// Falls back to this object's own rectangle, so the result is never null.
RectTransform* ScrollRect::viewport() const {
    GameObject* o = viewport_.get();
    return o ? &o->transform() : &transform();
}

Rectf ScrollRect::viewBounds() const {
    return viewport()->rect();
}

Rectf ScrollRect::contentBounds() const {
    RectTransform* c = content();
    if (!c)
        return {};
    RectTransform* v = viewport();
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    // Taking the extremes of all four corners gives an axis-aligned box even if the content is
    // rotated or scaled relative to the viewport.
    for (Vec2f w : c->worldCorners()) {
        auto l = v->worldToLocal(w);
        if (!l)
            return {};
        x0 = std::min(x0, l->x);
        y0 = std::min(y0, l->y);
        x1 = std::max(x1, l->x);
        y1 = std::max(y1, l->y);
    }
    Rectf b{x0, y0, x1 - x0, y1 - y0};
    // A content smaller than the view grows to the view's size about its pivot, so it stays put.
    Rectf view = viewBounds();
    Vec2f pivot = c->pivot();
    if (b.width < view.width) {
        // For example, width 60 in a view of 100 with pivot 0.5 moves x left by 20, and the pivot
        // point stays 30 right of the old edge.
        float extra = view.width - b.width;
        b.x -= extra * pivot.x;
        b.width = view.width;
    }
    if (b.height < view.height) {
        float extra = view.height - b.height;
        b.y -= extra * pivot.y;
        b.height = view.height;
    }
    return b;
}

// Returns the correction to add after moving the content by delta, or zero where the view stays
// covered. With the view at 0..100 and content at 0..300, a delta of +20 leaves a gap on the left
// and yields -20. Bounds widened to the view's size can leave a gap on one side of an axis at
// most, so the order of the tests does not matter.
Vec2f ScrollRect::calculateOffset(Vec2f delta) const {
    Vec2f offset;
    if (movementType_ == MovementType::Unrestricted || !content())
        return offset;
    Rectf b = contentBounds(), v = viewBounds();
    float minX = b.x + delta.x, maxX = b.xMax() + delta.x;
    float minY = b.y + delta.y, maxY = b.yMax() + delta.y;
    if (horizontal_) {
        if (minX > v.x + 0.001f)
            offset.x = v.x - minX;
        else if (maxX < v.xMax() - 0.001f)
            offset.x = v.xMax() - maxX;
    }
    if (vertical_) {
        if (maxY < v.yMax() - 0.001f)
            offset.y = v.yMax() - maxY;
        else if (minY > v.y + 0.001f)
            offset.y = v.y - minY;
    }
    return offset;
}

void ScrollRect::setContentAnchoredPosition(Vec2f position) {
    RectTransform* c = content();
    if (!c)
        return;
    Vec2f old = c->anchoredPosition();
    if (!horizontal_)
        position.x = old.x;
    if (!vertical_)
        position.y = old.y;
    // An unchanged position returns early, so listeners hear only real moves.
    if (position == old)
        return;
    c->setAnchoredPosition(position);
    Vec2f n = normalizedPosition();
    // Iterating over a copy lets a listener register another one without invalidating the loop.
    auto listeners = listeners_;
    for (auto& l : listeners)
        l(n);
}

bool ScrollRect::localCursor(const PointerEventData& e, Vec2f& out) const {
    auto l = viewport()->screenPointToLocal(e.position);
    if (!l)
        return false;
    out = *l;
    return true;
}

// Stops coasting content as soon as a drag becomes possible, before any movement.
void ScrollRect::onInitializePotentialDrag(PointerEventData&) {
    velocity_ = {};
}

void ScrollRect::onBeginDrag(PointerEventData& e) {
    if (!isActiveAndEnabled() || !content())
        return;
    if (!localCursor(e, pointerStartLocal_))
        return;
    contentStartPosition_ = content()->anchoredPosition();
    dragging_ = true;
}

void ScrollRect::onDrag(PointerEventData& e) {
    if (!dragging_ || !isActiveAndEnabled() || !content())
        return;
    Vec2f local;
    if (!localCursor(e, local))
        return;
    // Measured from the drag's start, not from the last event, so the damping below does not
    // accumulate.
    Vec2f position = contentStartPosition_ + (local - pointerStartLocal_);
    // contentBounds reflects where the content is now, so the proposal is passed as a difference
    // from the current position.
    Vec2f offset = calculateOffset(position - content()->anchoredPosition());
    position += offset;
    if (movementType_ == MovementType::Elastic) {
        Rectf v = viewBounds();
        // The position is already pulled back to the edge; subtracting the damped offset lets part
        // of the stretch show. An offset of -100 in a view of 200 leaves the content about 43 past
        // the edge.
        if (offset.x != 0)
            position.x -= rubberDelta(offset.x, v.width);
        if (offset.y != 0)
            position.y -= rubberDelta(offset.y, v.height);
    }
    setContentAnchoredPosition(position);
}

void ScrollRect::onEndDrag(PointerEventData&) {
    dragging_ = false;
}

void ScrollRect::onDisable() {
    dragging_ = false;
    velocity_ = {};
}

void ScrollRect::onScroll(PointerEventData& e) {
    // Ctrl + wheel is a zoom, never a scroll.
    if (!isActiveAndEnabled() || !content() || dragging_ || e.ctrl)
        return;
    const Vec2f steps = e.scrollDelta;
    Vec2f delta;
    // Wheel away from the user shows what is above (content moves down) or to the left.
    if (vertical_ && steps.y != 0)
        delta.y = -steps.y * scrollSensitivity_;
    if (horizontal_ && steps.x != 0)
        delta.x = -steps.x * scrollSensitivity_;
    if (delta.x == 0 && delta.y == 0) {
        if (e.strictAxis || !horizontal_ || steps.y == 0)
            return;
        // A strip that only scrolls sideways turns the ordinary wheel into sideways steps.
        delta.x = steps.y * scrollSensitivity_;
    }
    // Consumed even if the content is at its limit and cannot move; the returns above leave the
    // event unused.
    e.use();
    velocity_ = {};
    Vec2f position = content()->anchoredPosition() + delta;
    if (movementType_ != MovementType::Unrestricted)
        position += calculateOffset(position - content()->anchoredPosition());
    setContentAnchoredPosition(position);
}

void ScrollRect::lateUpdate() {
    RectTransform* c = content();
    if (!c)
        return;
    const float dt = engine().deltaTime();
    if (dt <= 0)
        return;
    Vec2f offset = calculateOffset({});
    Vec2f position = c->anchoredPosition();
    if (!dragging_ && (offset.x != 0 || offset.y != 0 || velocity_.x != 0 || velocity_.y != 0)) {
        for (int axis = 0; axis < 2; ++axis) {
            float& v = axis == 0 ? velocity_.x : velocity_.y;
            float& p = axis == 0 ? position.x : position.y;
            float off = axis == 0 ? offset.x : offset.y;
            // The spring takes precedence over inertia while the axis is out of bounds, and its
            // speed carries over into later frames.
            if (movementType_ == MovementType::Elastic && off != 0) {
                float speed = v;
                p = smoothDamp(p, p + off, speed, elasticity_, dt);
                if (std::abs(speed) < 1)
                    speed = 0;
                v = speed;
            } else if (inertia_) {
                // The rate is the share of speed kept per second, so the decay does not depend on
                // frame rate: a rate of 0.25 halves the speed in half a second.
                v *= std::pow(decelerationRate_, dt);
                if (std::abs(v) < 1)
                    v = 0;
                p += v * dt;
            } else {
                v = 0;
            }
        }
        if (movementType_ == MovementType::Clamped) {
            Vec2f o = calculateOffset(position - c->anchoredPosition());
            position += o;
        }
        setContentAnchoredPosition(position);
    }
    if (dragging_ && inertia_) {
        Vec2f fresh = (c->anchoredPosition() - prevPosition_) / dt;
        // Blending smooths uneven pointer movement. A frame of 0.02 s takes 20% of the fresh
        // velocity, and one of 0.1 s or longer takes all of it.
        float k = std::min(1.0f, dt * 10);
        velocity_ = velocity_ + (fresh - velocity_) * k;
    }
    if (!horizontal_)
        velocity_.x = 0;
    if (!vertical_)
        velocity_.y = 0;
    // Stored on frames without a drag too, so the first dragged frame measures only its own
    // movement.
    prevPosition_ = c->anchoredPosition();
}

// 0 when the low edges meet, 1 when the high edges meet, and outside that range while
// overstretched. Content 300 wide starting at -50 in a view of 100 at 0 gives 50 / 200 = 0.25.
// Content that fits has no hidden part to divide by, so it reports just 0 or 1.
float ScrollRect::horizontalNormalizedPosition() const {
    Rectf b = contentBounds(), v = viewBounds();
    if (b.width <= v.width + 0.001f)
        return v.x > b.x + 0.001f ? 1.0f : 0.0f;
    return (v.x - b.x) / (b.width - v.width);
}

float ScrollRect::verticalNormalizedPosition() const {
    Rectf b = contentBounds(), v = viewBounds();
    if (b.height <= v.height + 0.001f)
        return v.y > b.y + 0.001f ? 1.0f : 0.0f;
    return (v.y - b.y) / (b.height - v.height);
}

// Each axis is applied separately, so listeners can be called twice.
void ScrollRect::setNormalizedPosition(Vec2f p) {
    setNormalizedAxis(0, p.x);
    setNormalizedAxis(1, p.y);
}

void ScrollRect::setNormalizedAxis(int axis, float value) {
    RectTransform* c = content();
    if (!c)
        return;
    Rectf b = contentBounds(), v = viewBounds();
    float hidden = axis == 0 ? b.width - v.width : b.height - v.height;
    float viewMin = axis == 0 ? v.x : v.y;
    float contentMin = axis == 0 ? b.x : b.y;
    // Inverse of the normalized getters: 0.25 with 200 hidden puts the content's low edge 50 below
    // the view's. The value is not clamped.
    float wantedMin = viewMin - value * hidden;
    float shift = wantedMin - contentMin;
    if (std::abs(shift) < 0.001f)
        return;
    Vec2f pos = c->anchoredPosition();
    (axis == 0 ? pos.x : pos.y) += shift;
    // Setting the position by code moves on either axis, whatever the drag axes say.
    bool h = horizontal_, vert = vertical_;
    horizontal_ = vertical_ = true;
    setContentAnchoredPosition(pos);
    horizontal_ = h;
    vertical_ = vert;
}

// Returns the listener's index in call order, starting at 0.
int ScrollRect::addValueChangedListener(std::function<void(Vec2f)> listener) {
    listeners_.push_back(std::move(listener));
    return static_cast<int>(listeners_.size()) - 1;
}

// Absent keys keep their current values, and a flag, number or movement type of the wrong kind is
// reported and likewise leaves the field unchanged.
void ScrollRect::readProperties(const nlohmann::json& p, TemplateContext& ctx) {
    Behaviour::readProperties(p, ctx);
    if (p.contains("content"))
        content_ = ctx.object(p["content"]);
    if (p.contains("viewport"))
        viewport_ = ctx.object(p["viewport"]);
    auto flag = [&](const char* key, bool& out) {
        if (!p.contains(key))
            return;
        if (!p[key].is_boolean())
            ctx.error(std::string(key) + " must be true or false");
        else
            out = p[key].get<bool>();
    };
    auto number = [&](const char* key, float& out) {
        if (!p.contains(key))
            return;
        if (!p[key].is_number())
            ctx.error(std::string(key) + " must be a number");
        else
            out = p[key].get<float>();
    };
    flag("horizontal", horizontal_);
    flag("vertical", vertical_);
    flag("inertia", inertia_);
    number("elasticity", elasticity_);
    number("decelerationRate", decelerationRate_);
    number("scrollSensitivity", scrollSensitivity_);
    if (p.contains("movementType")) {
        const auto& v = p["movementType"];
        if (v == "Unrestricted")
            movementType_ = MovementType::Unrestricted;
        else if (v == "Elastic")
            movementType_ = MovementType::Elastic;
        else if (v == "Clamped")
            movementType_ = MovementType::Clamped;
        else
            ctx.error("movementType must be \"Unrestricted\", \"Elastic\" or \"Clamped\"");
    }
}

// Both object references held here go through the map after the base class has handled its own.
void ScrollRect::remapReferences(const ReferenceMap& map) {
    Behaviour::remapReferences(map);
    map.remap(content_);
    map.remap(viewport_);
}

} // namespace plat
