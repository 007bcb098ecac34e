// RectTransform layout: anchors and pivot inside the parent's rect, then T·R·S.
#include "platform/scene/rect_transform.h"

#include <numbers>

#include "platform/scene/game_object.h"

namespace plat {
namespace {

// Turns stored anchors, pivot, offsets, scale and rotation into rectangles and matrices. Nothing
// derived is cached: rect() and worldMatrix() are worked out on demand by walking up the parents,
// and the corner, bounds and hit-test queries build on those two. Setters that see a new value
// store it and then either mark the owner's layout as resized or moved, or, for scale and
// rotation, make the parent forget its draw extent.
Vec2f lerp(Vec2f a, Vec2f b, Vec2f t) {
    return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y};
}
float radians(float degrees) {
    return degrees * std::numbers::pi_v<float> / 180.0f;
}

} // namespace

RectTransform* RectTransform::parent() const {
    GameObject* p = owner_->parent();
    return p ? &p->transform() : nullptr;
}

void RectTransform::resized() {
    owner_->markLayout(GameObject::LayoutChange::Resized);
}

void RectTransform::moved() {
    owner_->markLayout(GameObject::LayoutChange::Moved);
}

void RectTransform::setAnchorMin(Vec2f v) {
    // Setting an equal value returns before markLayout, so repeated writes of the same value cause
    // no layout work.
    if (v == anchorMin_)
        return;
    anchorMin_ = v;
    resized();
}

void RectTransform::setAnchorMax(Vec2f v) {
    if (v == anchorMax_)
        return;
    anchorMax_ = v;
    resized();
}

void RectTransform::setPivot(Vec2f v) {
    if (v == pivot_)
        return;
    pivot_ = v;
    // The width and height in rectIn do not depend on the pivot, so this counts as a move and not
    // a resize.
    moved();
}

void RectTransform::setAnchoredPosition(Vec2f v) {
    if (v == anchoredPosition_)
        return;
    anchoredPosition_ = v;
    moved();
}

// Scale and rotation lay nothing out, but change where the subtree draws in its parent
// (in its own units it draws the same).
void RectTransform::setLocalScale(Vec2f v) {
    if (v == localScale_)
        return;
    localScale_ = v;
    if (GameObject* p = owner_->parent())
        p->forgetDrawExtent();
}

void RectTransform::setLocalRotation(float degrees) {
    if (degrees == rotation_)
        return;
    rotation_ = degrees;
    if (GameObject* p = owner_->parent())
        p->forgetDrawExtent();
}

void RectTransform::setSizeDelta(Vec2f v) {
    if (v == sizeDelta_)
        return;
    sizeDelta_ = v;
    resized();
}

Rectf RectTransform::parentRect() const {
    const RectTransform* p = parent();
    return p ? p->rect() : Rectf{};
}

// Finds the anchor points in the parent's units and blends between them by the pivot. With a
// parent x of -100 and width 200, anchors 0.25 and 0.75 give -50 and 50; pivot 0.5 then yields 0,
// and pivot 0 yields -50.
Vec2f RectTransform::anchorReference(const Rectf& pr) const {
    Vec2f origin{pr.x, pr.y}, size{pr.width, pr.height};
    Vec2f aMin = origin + Vec2f{anchorMin_.x * size.x, anchorMin_.y * size.y};
    Vec2f aMax = origin + Vec2f{anchorMax_.x * size.x, anchorMax_.y * size.y};
    return lerp(aMin, aMax, pivot_);
}

// Stretched anchors add the parent's span: width 200, anchors 0 to 1 and sizeDelta -20 give 180,
// and pivot 0.5 puts x at -90. When both anchors coincide the size is sizeDelta alone.
Rectf RectTransform::rectIn(const Rectf& pr) const {
    float w = (anchorMax_.x - anchorMin_.x) * pr.width + sizeDelta_.x;
    float h = (anchorMax_.y - anchorMin_.y) * pr.height + sizeDelta_.y;
    return {-pivot_.x * w, -pivot_.y * h, w, h};
}

Rectf RectTransform::rect() const {
    return rectIn(parentRect());
}

Affine2 RectTransform::localMatrixIn(const Rectf& pr) const {
    Vec2f p = anchorReference(pr) + anchoredPosition_;
    if (rotation_ == 0) // the common case; skips the trigonometry
        return {localScale_.x, 0, 0, localScale_.y, p.x, p.y};
    // Applied right to left: scale, rotate, then translate. The rect's origin is its pivot, so the
    // first two turn and stretch around the pivot.
    return Affine2::translation(p.x, p.y) * Affine2::rotation(radians(rotation_)) *
           Affine2::scaling(localScale_.x, localScale_.y);
}

Affine2 RectTransform::localMatrix() const {
    return localMatrixIn(parentRect());
}

Affine2 RectTransform::worldMatrix() const {
    const RectTransform* p = parent();
    // The parent's matrix stands on the left because a point passes through the local matrix
    // first. Each level also looks up its parent rect again, so deep trees cost more than one
    // walk; rectIn and localMatrixIn avoid that.
    return p ? p->worldMatrix() * localMatrix() : localMatrix();
}

Vec3f RectTransform::localPosition() const {
    Vec2f p = anchorReference(parentRect()) + anchoredPosition_;
    return {p.x, p.y, z_};
}

void RectTransform::setLocalPosition(Vec3f p) {
    // Inverts localPosition: with an anchor reference of 30, a target of 50 stores an anchored
    // position of 20. Only this part can mark layout; z is written directly.
    setAnchoredPosition(Vec2f{p.x, p.y} - anchorReference(parentRect()));
    z_ = p.z;
}

void RectTransform::setSize(Vec2f size) {
    setSizeWithCurrentAnchors(Axis::Horizontal, size.x);
    setSizeWithCurrentAnchors(Axis::Vertical, size.y);
}

void RectTransform::setSizeWithCurrentAnchors(Axis axis, float size) {
    Rectf pr = parentRect();
    Vec2f delta = sizeDelta_;
    // Solves the width formula of rectIn for sizeDelta: a wanted width of 150 in a parent 200 wide
    // with anchors 0 to 1 stores -50.
    if (axis == Axis::Horizontal)
        delta.x = size - (anchorMax_.x - anchorMin_.x) * pr.width;
    else
        delta.y = size - (anchorMax_.y - anchorMin_.y) * pr.height;
    setSizeDelta(delta);
}

Vec3f RectTransform::position() const {
    const RectTransform* p = parent();
    Vec2f local = anchorReference(parentRect()) + anchoredPosition_;
    // The pivot is already in the parent's units, so the parent's matrix is used; this object's
    // own scale and rotation do not move it.
    Vec2f w = p ? p->worldMatrix().apply(local) : local;
    return {w.x, w.y, p ? p->position().z + z_ : z_};
}

void RectTransform::setPosition(Vec3f world) {
    const RectTransform* p = parent();
    Vec2f local{world.x, world.y};
    float parentZ = 0;
    if (p) {
        local = p->worldMatrix().inverse().apply(local);
        parentZ = p->position().z;
    }
    // Taking off the parent's summed z makes position() return the requested one: world 8 under a
    // parent at 5 stores 3.
    setLocalPosition({local.x, local.y, world.z - parentZ});
}

Vec2f RectTransform::lossyScale() const {
    Vec2f s = localScale_;
    for (const RectTransform* p = parent(); p; p = p->parent())
        s = {s.x * p->localScale_.x, s.y * p->localScale_.y};
    return s;
}

float RectTransform::worldRotation() const {
    float r = rotation_;
    for (const RectTransform* p = parent(); p; p = p->parent())
        r += p->rotation_;
    // The sum is not wrapped, so 270 under a parent at 180 gives 450.
    return r;
}

std::array<Vec2f, 4> RectTransform::localCorners() const {
    Rectf r = rect();
    return {Vec2f{r.x, r.y}, Vec2f{r.x, r.yMax()}, Vec2f{r.xMax(), r.yMax()}, Vec2f{r.xMax(), r.y}};
}

std::array<Vec2f, 4> RectTransform::worldCorners() const {
    auto c = localCorners();
    Affine2 m = worldMatrix();
    for (auto& p : c)
        p = m.apply(p);
    return c;
}

Rectf RectTransform::worldBounds() const {
    auto c = worldCorners();
    // Starting from a corner instead of zero keeps the origin out of the bounds. A square of side
    // 100 turned by 45 degrees gets bounds about 141 wide.
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (auto& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

std::optional<Vec2f> RectTransform::worldToLocal(Vec2f world) const {
    Affine2 m = worldMatrix();
    if (m.determinant() == 0)
        return std::nullopt;
    return m.inverse().apply(world);
}

bool RectTransform::containsScreenPoint(Vec2f screen) const {
    auto local = screenPointToLocal(screen);
    // Testing in local units follows the rotated rectangle itself, not its wider worldBounds; a
    // singular matrix counts as a miss.
    return local && rect().contains(*local);
}

void RectTransform::copyLayoutFrom(const RectTransform& o) {
    anchorMin_ = o.anchorMin_;
    anchorMax_ = o.anchorMax_;
    pivot_ = o.pivot_;
    anchoredPosition_ = o.anchoredPosition_;
    sizeDelta_ = o.sizeDelta_;
    localScale_ = o.localScale_;
    rotation_ = o.rotation_;
    z_ = o.z_;
    // The fields are assigned directly, so this single mark covers them all, even when nothing
    // differed. The owner stays as it was.
    resized();
}

} // namespace plat
