// GameObject: hierarchy edits, child paths and component attachment.
#include "platform/scene/game_object.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/scene/canvas_group.h"
#include "platform/scene/engine_impl.h"

namespace plat {

GameObject::GameObject(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}

GameObject::~GameObject() {
    // Children first, then components, so a component's destructor still sees its object.
    children_.clear();
    components_.clear();
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active)
        return;
    activeSelf_ = active;
    if (attached_)
        engine_->impl().refreshActive(*this);
}

void GameObject::forgetDrawExtent() {
    // The whole chain, not up to the first forgotten one: a new child starts forgotten
    // under parents that still remember.
    for (GameObject* o = this; o; o = o->parent_)
        o->drawExtent_.state = DrawExtent::State::Unknown;
}

void GameObject::markLayout(LayoutChange change) {
    // Placed elsewhere, an object draws the same in its own units (a rect that changed with
    // it is caught by the extent's own rect): only where its parent draws changes. So a
    // scroll view's moving content keeps its extent over all its rows.
    if (change == LayoutChange::Moved && parent_)
        parent_->forgetDrawExtent();
    else
        forgetDrawExtent();
    if (!attached_)
        return;
    const uint8_t bits = change == LayoutChange::Moved ? EngineImpl::layoutParent
                                                       : EngineImpl::layoutOwn | EngineImpl::layoutParent;
    if ((layoutMarks_ & bits) != bits) {
        if (!layoutMarks_)
            engine_->impl().layoutMarked.emplace_back(this);
        layoutMarks_ |= bits;
    }
    if (change != LayoutChange::Resized)
        return;
    // Children stretched over this rect change size with it; those on a point do not.
    for (auto& c : children_) {
        const RectTransform& t = c->transform_;
        if (t.anchorMin().x != t.anchorMax().x || t.anchorMin().y != t.anchorMax().y)
            c->markLayout(LayoutChange::Resized);
    }
}

GameObject* GameObject::child(size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
}

std::vector<std::unique_ptr<GameObject>>& GameObject::siblings() {
    return parent_ ? parent_->children_ : engine_->impl().roots;
}

size_t GameObject::siblingIndex() const {
    auto& s = const_cast<GameObject*>(this)->siblings();
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i].get() == this)
            return i;
    return 0;
}

void GameObject::setSiblingIndex(size_t index) {
    if (!attached_)
        return;
    auto& s = siblings();
    size_t from = siblingIndex();
    index = std::min(index, s.size() - 1);
    if (from == index)
        return;
    auto self = std::move(s[from]);
    s.erase(s.begin() + static_cast<std::ptrdiff_t>(from));
    s.insert(s.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
    markLayout(LayoutChange::Moved);
}

void GameObject::setAsLastSibling() {
    if (attached_)
        setSiblingIndex(siblings().size() - 1);
}

bool GameObject::isSelfOrDescendantOf(const GameObject* other) const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (o == other)
            return true;
    return false;
}

void GameObject::setParent(GameObject* newParent, bool worldPositionStays) {
    if (newParent == parent_)
        return;
    if (newParent && newParent->isSelfOrDescendantOf(this)) {
        logError("setParent: '" + path() + "' cannot move under '" + newParent->path() +
                 "' (its own subtree)");
        return;
    }
    if (newParent && newParent->engine_ != engine_) {
        logError("setParent: '" + path() + "' and '" + newParent->path() + "' belong to different engines");
        return;
    }
    if (!attached_) {
        logError("setParent: '" + name_ + "' is not part of the scene");
        return;
    }
    Vec3f worldPos{};
    float worldRot = 0;
    Vec2f worldScale{};
    if (worldPositionStays) {
        worldPos = transform_.position();
        worldRot = transform_.worldRotation();
        worldScale = transform_.lossyScale();
    }
    EngineImpl& e = engine_->impl();
    e.attach(e.detach(*this), newParent);
    if (activeInHierarchy_)
        CanvasGroup::noteChange(); // other groups above it now
    if (worldPositionStays) {
        float parentRot = newParent ? newParent->transform_.worldRotation() : 0;
        Vec2f parentScale = newParent ? newParent->transform_.lossyScale() : Vec2f{1, 1};
        transform_.setLocalRotation(worldRot - parentRot);
        transform_.setLocalScale({parentScale.x != 0 ? worldScale.x / parentScale.x : worldScale.x,
                                  parentScale.y != 0 ? worldScale.y / parentScale.y : worldScale.y});
        transform_.setPosition(worldPos);
    }
}

GameObject* GameObject::findChild(std::string_view path) const {
    const GameObject* o = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view step = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (step.empty())
            continue;
        const GameObject* next = nullptr;
        for (auto& c : o->children_)
            if (c->name_ == step) {
                next = c.get();
                break;
            }
        if (!next)
            return nullptr;
        o = next;
    }
    return const_cast<GameObject*>(o);
}

std::string GameObject::path() const {
    std::string p = name_;
    for (const GameObject* o = parent_; o; o = o->parent_)
        p = o->name_ + "/" + p;
    return p;
}

Component* GameObject::attachComponent(std::unique_ptr<Component> component) {
    if (!component)
        return nullptr;
    Component* c = component.get();
    c->owner_ = this;
    components_.push_back(std::move(component));
    markLayout(LayoutChange::Content); // a layout or a graphic with a preferred size may have come
    if (auto* b = dynamic_cast<Behaviour*>(c); b && activeInHierarchy_ && !pendingDestroy_) {
        EngineImpl& e = engine_->impl();
        e.awakeBehaviour(*b);
        e.refreshEnabled(*b);
    }
    return c;
}

bool GameObject::isPendingDestroy() const {
    return pendingDestroy_;
}

} // namespace plat
