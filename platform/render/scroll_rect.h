// scroll_rect.h — ScrollRect: drags, flings and wheels a content rect inside a viewport.
//
// The content (normally a child of the viewport) moves by its anchored position, in the
// viewport's local units. Bounds: the content's rect, grown to at least the viewport's
// size about its pivot. Clamped movement never leaves the bounds; elastic movement lets
// a drag pull past them with growing resistance and springs back over about `elasticity`
// seconds; unrestricted never corrects. After a drag the content keeps its velocity,
// decaying by decelerationRate per second, until it is below 1 unit per second.
// normalizedPosition (0..1 per axis; 0 = left/bottom edge shown) maps onto the distance
// the content can travel.
#pragma once

#include "platform/render/ui_graphic.h"

#include <functional>

namespace plat {

enum class MovementType { Unrestricted, Elastic, Clamped };

class ScrollRect : public Behaviour,
                   public InitializePotentialDragHandler,
                   public BeginDragHandler,
                   public DragHandler,
                   public EndDragHandler,
                   public ScrollHandler {
public:
    RectTransform* content() const;
    void setContent(GameObject* content) { content_ = content; }
    // The viewport (its own object when none is set).
    RectTransform* viewport() const;
    void setViewport(GameObject* viewport) { viewport_ = viewport; }

    bool horizontal() const { return horizontal_; }
    void setHorizontal(bool on) { horizontal_ = on; }
    bool vertical() const { return vertical_; }
    void setVertical(bool on) { vertical_ = on; }
    MovementType movementType() const { return movementType_; }
    void setMovementType(MovementType t) { movementType_ = t; }
    // Seconds the elastic spring takes to bring the content back.
    float elasticity() const { return elasticity_; }
    void setElasticity(float s) { elasticity_ = s; }
    bool inertia() const { return inertia_; }
    void setInertia(bool on) { inertia_ = on; }
    // Fraction of the velocity left after one second.
    float decelerationRate() const { return decelerationRate_; }
    void setDecelerationRate(float r) { decelerationRate_ = r; }
    // Local units moved per wheel step.
    float scrollSensitivity() const { return scrollSensitivity_; }
    void setScrollSensitivity(float s) { scrollSensitivity_ = s; }

    // Content velocity, local units per second.
    Vec2f velocity() const { return velocity_; }
    void setVelocity(Vec2f v) { velocity_ = v; }
    void stopMovement() { velocity_ = {}; }
    bool isDragging() const { return dragging_; }

    // 0..1 per axis (0 = the left/bottom end of the content in view).
    Vec2f normalizedPosition() const {
        return {horizontalNormalizedPosition(), verticalNormalizedPosition()};
    }
    void setNormalizedPosition(Vec2f p);
    float horizontalNormalizedPosition() const;
    void setHorizontalNormalizedPosition(float v) { setNormalizedAxis(0, v); }
    float verticalNormalizedPosition() const;
    void setVerticalNormalizedPosition(float v) { setNormalizedAxis(1, v); }

    // Called with the normalised position whenever the content moves.
    int addValueChangedListener(std::function<void(Vec2f)> listener);
    void removeAllValueChangedListeners() { listeners_.clear(); }

    // Content and viewport bounds in the viewport's local units (after growing the content).
    Rectf contentBounds() const;
    Rectf viewBounds() const;

    void onInitializePotentialDrag(PointerEventData& e) override;
    void onBeginDrag(PointerEventData& e) override;
    void onDrag(PointerEventData& e) override;
    void onEndDrag(PointerEventData& e) override;
    // The wheel: scrollSensitivity units per step along the view's axis. A view that
    // scrolls only across the wheel's axis takes it only on the second, plain offer.
    void onScroll(PointerEventData& e) override;

    // Template properties: "content", "viewport" ("@path"), "horizontal", "vertical",
    // "movementType" ("Unrestricted"/"Elastic"/"Clamped"), "elasticity", "inertia",
    // "decelerationRate", "scrollSensitivity", "enabled".
    void readProperties(const nlohmann::json& properties, TemplateContext& ctx) override;
    void remapReferences(const ReferenceMap& map) override;

protected:
    // Settles the content after drags: elastic return, inertia, clamping. Subclasses that
    // override it call ScrollRect::lateUpdate() to keep the movement.
    void lateUpdate() override;
    void onDisable() override;

    // Moves the content to an anchored position (viewport local units), telling listeners.
    void setContentAnchoredPosition(Vec2f position);
    // How far the content must move (viewport local units) to be back in bounds after moving by delta.
    Vec2f calculateOffset(Vec2f delta) const;

private:
    Ref<GameObject> content_, viewport_;
    bool horizontal_ = true, vertical_ = true;
    MovementType movementType_ = MovementType::Elastic;
    float elasticity_ = 0.1f;
    bool inertia_ = true;
    float decelerationRate_ = 0.135f;
    float scrollSensitivity_ = 40;
    Vec2f velocity_;
    bool dragging_ = false;
    Vec2f pointerStartLocal_, contentStartPosition_, prevPosition_;
    std::vector<std::function<void(Vec2f)>> listeners_;

    void setNormalizedAxis(int axis, float value);
    bool localCursor(const PointerEventData& e, Vec2f& out) const;
};

// Resistance of an elastic drag past the bounds: how far the content shows for a pull of
// overStretching units past a view of viewSize units.
float rubberDelta(float overStretching, float viewSize);
// A critically damped spring step towards target (the engine's usual smooth damp).
float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime);

} // namespace plat
