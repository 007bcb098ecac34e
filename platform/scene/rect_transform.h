// rect_transform.h — the rectangle layout every GameObject carries.
//
// A RectTransform places a rectangle inside its parent's rectangle: anchors (fractions
// of the parent's rect, 0..1), a pivot (fraction of its own rect), an anchored
// position (pivot offset from the anchor reference point, in the parent's local
// units), a size delta (size beyond the anchor span, local units of the parent), a
// z value kept beside the matrix, a local scale and a z rotation in degrees
// (counter-clockwise). World space is screen pixels with the origin bottom-left: a
// root canvas scales its rect so that its world matrix maps canvas units to pixels.
// An object without a parent is laid out inside a zero-sized rect at the origin.
#pragma once

#include <array>
#include <optional>

#include "platform/geometry.h"

namespace plat {

class GameObject;

enum class Axis { Horizontal, Vertical };

class RectTransform {
public:
    explicit RectTransform(GameObject& owner) : owner_(&owner) {}
    RectTransform(const RectTransform&) = delete;
    RectTransform& operator=(const RectTransform&) = delete;

    GameObject& gameObject() const { return *owner_; }
    // The parent's transform, or nullptr for a root object.
    RectTransform* parent() const;

    // Anchors as fractions of the parent's rect (0,0 = its bottom-left, 1,1 = its top-right).
    Vec2f anchorMin() const { return anchorMin_; }
    Vec2f anchorMax() const { return anchorMax_; }
    void setAnchorMin(Vec2f v);
    void setAnchorMax(Vec2f v);
    // Pivot as a fraction of this rect (0.5,0.5 = centre); rotation and scale turn about it.
    Vec2f pivot() const { return pivot_; }
    void setPivot(Vec2f v);
    // Offset of the pivot from the anchor reference point, in the parent's local units.
    Vec2f anchoredPosition() const { return anchoredPosition_; }
    void setAnchoredPosition(Vec2f v);
    // Size minus the anchors' span of the parent's rect, in the parent's local units.
    Vec2f sizeDelta() const { return sizeDelta_; }
    void setSizeDelta(Vec2f v);
    // Local scale (x, y); z is not scaled.
    Vec2f localScale() const { return localScale_; }
    void setLocalScale(Vec2f v);
    // Rotation about z in degrees, counter-clockwise.
    float localRotation() const { return rotation_; }
    void setLocalRotation(float degrees);

    // The pivot in the parent's local units (x, y) with this object's z.
    Vec3f localPosition() const;
    // Moves the pivot to a point in the parent's local units; keeps anchors and size.
    void setLocalPosition(Vec3f p);
    // Own z (kept for draw-order and effects; not part of the matrix).
    float localZ() const { return z_; }
    void setLocalZ(float z) { z_ = z; }

    // This rect in its own local units: origin at the pivot, x/y is the bottom-left.
    Rectf rect() const;
    // Size of rect() in local units.
    Vec2f size() const {
        Rectf r = rect();
        return {r.width, r.height};
    }
    // Sets sizeDelta so that rect() gets this size (local units), anchors unchanged.
    void setSize(Vec2f size);
    // Sets one axis of the size (local units), anchors unchanged.
    void setSizeWithCurrentAnchors(Axis axis, float size);

    // Local units -> parent's local units.
    Affine2 localMatrix() const;
    // Local units -> world (screen pixels from the bottom-left).
    Affine2 worldMatrix() const;
    // The pivot in world space (screen pixels from the bottom-left); z is the sum of local z.
    Vec3f position() const;
    // Moves the pivot to a world point (screen pixels); z sets the world z.
    void setPosition(Vec3f world);
    // Product of the local scales up to the root (no skew assumed).
    Vec2f lossyScale() const;
    // Sum of the local rotations up to the root, in degrees.
    float worldRotation() const;

    // The four corners in world space (screen pixels): bottom-left, top-left, top-right, bottom-right.
    std::array<Vec2f, 4> worldCorners() const;
    // The four corners in local units, same order.
    std::array<Vec2f, 4> localCorners() const;
    // Axis-aligned bounds of the world corners (screen pixels).
    Rectf worldBounds() const;

    // Local units -> world (screen pixels from the bottom-left).
    Vec2f localToWorld(Vec2f local) const { return worldMatrix().apply(local); }
    // World (screen pixels) -> local units; none when the matrix is singular (zero scale).
    std::optional<Vec2f> worldToLocal(Vec2f world) const;
    // Screen pixels from the bottom-left -> local units of this rect; none when singular.
    std::optional<Vec2f> screenPointToLocal(Vec2f screen) const {
        return worldToLocal(worldToScreen(screen));
    }
    // Whether a screen point (pixels from the bottom-left) lies inside this rect.
    bool containsScreenPoint(Vec2f screen) const;

    // World space is screen space for screen-space canvases: these only drop or add z.
    static Vec2f worldToScreen(Vec3f world) { return {world.x, world.y}; }
    static Vec2f worldToScreen(Vec2f world) { return world; }
    static Vec3f screenToWorld(Vec2f screen, float z = 0) { return {screen.x, screen.y, z}; }

    // Copies every layout value from another transform (used by instantiation).
    void copyLayoutFrom(const RectTransform& other);
    // Layout in a parent rect that is given, not looked up (for traversals that carry it).
    Rectf rectIn(const Rectf& parentRect) const;
    Affine2 localMatrixIn(const Rectf& parentRect) const;

private:
    Rectf parentRect() const;
    // Tells the layout pass (GameObject::markLayout): the size changed, or only the place.
    void resized();
    void moved();
    Vec2f anchorReference(const Rectf& parentRect) const;

    GameObject* owner_;
    Vec2f anchorMin_{0.5f, 0.5f};
    Vec2f anchorMax_{0.5f, 0.5f};
    Vec2f pivot_{0.5f, 0.5f};
    Vec2f anchoredPosition_{};
    Vec2f sizeDelta_{100, 100};
    Vec2f localScale_{1, 1};
    float rotation_ = 0;
    float z_ = 0;
};

} // namespace plat
