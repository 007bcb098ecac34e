// game_object.h — GameObject: a named node of the scene tree with a RectTransform
// and components.
//
// Objects are made by Engine::createObject, Engine::instantiate and
// Engine::instantiateTemplate, and removed by Engine::destroy at the end of the frame.
// A parent owns its children; keep Ref<GameObject> (not raw pointers) across frames.
// Children are ordered: later siblings draw and hit on top of earlier ones.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/scene/rect_transform.h"

namespace plat {

class Engine;

class GameObject : public Object {
public:
    GameObject(Engine& engine, std::string name);
    ~GameObject() override;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    Engine& engine() const { return *engine_; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // Own active flag.
    bool activeSelf() const { return activeSelf_; }
    // Own flag and every ancestor's flag on (false while not attached to the scene).
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Changes the own flag; runs awake/onEnable or onDisable (and ends routines) in the
    // subtree whose active-in-hierarchy changes.
    void setActive(bool active);

    RectTransform& transform() { return transform_; }
    const RectTransform& transform() const { return transform_; }

    // What a change of this object means to the layout pass, which re-runs only the layouts
    // a change reaches: Moved (placed elsewhere: the layout on its parent), Content (its
    // children or its preferred size changed: the layouts on it and on its parent), Resized
    // (its size changed: those, and the layouts of the children stretched over it). The
    // transform, the hierarchy and the layout-related components mark their objects; a
    // component whose preferred size changes in some other way marks its object itself.
    // Objects outside the scene are not marked (being attached marks them).
    enum class LayoutChange { Moved, Content, Resized };
    void markLayout(LayoutChange change);

    // Where this object and everything below it can draw, in its own local units, kept for
    // the draw walk (the UI renderer fills it in and reads it): a subtree that cannot reach
    // the clip is not walked. A mark (markLayout) forgets it here and on every ancestor, a
    // move, scale or rotation from the parent up; `rect` is this object's rect when it was
    // taken, since a parent's resize changes stretched children without marking each one
    // when they are outside the scene, and a pivot moves the rect under its children.
    struct DrawExtent {
        enum class State : uint8_t { Unknown, Nothing, Bounded, Anywhere };
        State state = State::Unknown;
        Rectf bounds; // when Bounded
        Rectf rect;
    };
    DrawExtent& drawExtent() const { return drawExtent_; }
    void forgetDrawExtent();

    GameObject* parent() const { return parent_; }
    // Moves this object under another (nullptr = a scene root) as its last child. With
    // worldPositionStays false the local layout values stay as they are; with true the
    // world position, rotation and scale are kept. Refuses (logs) cycles and other engines.
    void setParent(GameObject* parent, bool worldPositionStays = false);
    size_t childCount() const { return children_.size(); }
    // The i-th child, nullptr when out of range.
    GameObject* child(size_t index) const;
    // Index among the parent's children (or among the scene roots).
    size_t siblingIndex() const;
    // Moves to that index among its siblings (clamped).
    void setSiblingIndex(size_t index);
    void setAsFirstSibling() { setSiblingIndex(0); }
    void setAsLastSibling();
    // Whether this object is `other` or lies below it.
    bool isSelfOrDescendantOf(const GameObject* other) const;

    // The descendant at a child path "a/b/c" (names of children, inactive ones included);
    // nullptr when some step names nothing. An empty path answers this object.
    GameObject* findChild(std::string_view path) const;
    // Names from the scene root down to this object, joined by '/' (for logs and tests).
    std::string path() const;

    // Constructs a component of type T with the arguments and attaches it. On an
    // object active in the hierarchy a Behaviour's awake() and onEnable() run at once.
    template <class T, class... Args> T* addComponent(Args&&... args) {
        auto* c = new T(std::forward<Args>(args)...);
        attachComponent(std::unique_ptr<Component>(c));
        return c;
    }
    // Attaches a component made elsewhere (the registry, a clone); returns it.
    Component* attachComponent(std::unique_ptr<Component> component);

    // The first component of type T on this object (pending destroys included), or nullptr.
    template <class T> T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()))
                return t;
        return nullptr;
    }
    template <class T> std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()))
                out.push_back(t);
        return out;
    }
    // This object first, then each ancestor.
    template <class T> T* getComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (T* t = o->getComponent<T>())
                return t;
        return nullptr;
    }
    // Depth-first from this object; inactive objects are skipped unless asked for.
    template <class T> T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_)
            return nullptr;
        if (T* t = getComponent<T>())
            return t;
        for (auto& ch : children_)
            if (T* t = ch->getComponentInChildren<T>(includeInactive))
                return t;
        return nullptr;
    }
    template <class T> std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren<T>(out, includeInactive);
        return out;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Whether Engine::destroy was asked for this object or an ancestor.
    bool isPendingDestroy() const;

private:
    friend class Engine;
    friend struct EngineImpl;
    friend class RectTransform;
    friend class Behaviour;

    template <class T> void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_)
            return;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()))
                out.push_back(t);
        for (auto& ch : children_)
            ch->collectInChildren<T>(out, includeInactive);
    }
    std::vector<std::unique_ptr<GameObject>>& siblings();

    Engine* engine_;
    std::string name_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool attached_ = false; // part of the scene (under a root the engine holds)
    bool pendingDestroy_ = false;
    uint8_t layoutMarks_ = 0; // layout bits (own, parent's) asked for since the last layout pass
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    RectTransform transform_{*this};
    mutable DrawExtent drawExtent_;
};

} // namespace plat
