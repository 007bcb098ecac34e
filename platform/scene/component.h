// component.h — Component (something attached to a GameObject) and Behaviour
// (a component with an enabled flag, lifecycle hooks and routines).
//
// Lifecycle of a Behaviour, all on the main thread:
//   awake()          once, when its object is first active in the hierarchy (at once
//                    for addComponent on an active object; after the whole tree exists
//                    and its references are resolved for instantiation and templates)
//   onEnable()       each time it becomes active-and-enabled (object active in the
//                    hierarchy and enabled flag on); every awake() of a newly activated
//                    tree runs before any of its onEnable() calls
//   start()          once, before its first update()
//   update()         every frame while active-and-enabled
//   lateUpdate()     every frame while active-and-enabled, after routines
//   onDisable()      each time it stops being active-and-enabled (also before onDestroy)
//   onDestroy()      once, when it is deleted (only if awake() ran)
//   onApplicationQuit()  when the engine's applicationQuit() runs
//   onApplicationPause(p)  when the app goes to the background or loses focus (true)
//                    and when it comes back (false)
// Routines started on a behaviour end when its object is deactivated or destroyed
// (disabling the behaviour alone does not stop them).
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/scene/object.h"
#include "platform/scene/routine.h"

namespace plat {

class GameObject;
class RectTransform;
class Engine;
class TemplateContext;
class ReferenceMap;

class Component : public Object {
public:
    Component() = default;
    Component(const Component& other);
    Component& operator=(const Component&) = delete;
    ~Component() override;

    // The object this component is attached to (set before any hook runs).
    GameObject& gameObject() const { return *owner_; }
    RectTransform& transform() const;
    Engine& engine() const;

    // Reads this component's template properties (the component's JSON object, "type"
    // included). Report bad values through ctx.error(); thrown JSON errors are caught
    // by the loader and reported the same way. The default reads nothing.
    virtual void readProperties(const nlohmann::json& properties, TemplateContext& ctx);
    // A copy for instantiation. The default copy-constructs through the registry
    // (ComponentRegistry::add<T>); nullptr when the type cannot be copied.
    virtual Component* clone() const;
    // After cloning a tree: point Refs (and raw pointers) into the source tree at the
    // matching clones. Override when the component holds references to objects.
    virtual void remapReferences(const ReferenceMap& map);

    // Whether Engine::destroy was asked for this component (it is deleted at frame end).
    bool isPendingDestroy() const { return pendingDestroy_; }

protected:
    // Tells the layout pass that what this component adds to its object's layout changed
    // (GameObject::markLayout with Content); nothing while it is not attached.
    void markLayoutChanged();

private:
    friend class GameObject;
    friend class Engine;
    friend struct EngineImpl;
    friend class Behaviour;
    GameObject* owner_ = nullptr;
    bool pendingDestroy_ = false;
    mutable uint32_t traits_ = 0; // what the engine's hot loops need to know of the type, found once
};

class Behaviour : public Component {
public:
    Behaviour() = default;
    Behaviour(const Behaviour& other);
    ~Behaviour() override;

    bool enabled() const { return enabled_; }
    // Turns the behaviour on or off; runs onEnable/onDisable when that changes active-and-enabled.
    void setEnabled(bool on);
    // Enabled and the object active in the hierarchy (and not being destroyed).
    bool isActiveAndEnabled() const;

    // Runs the routine at once up to its first wait and returns its handle. The object
    // must be active in the hierarchy; otherwise the routine is dropped with a warning
    // and an empty handle comes back. A name lets stopRoutine(name) find it.
    RoutineHandle startRoutine(Routine routine, std::string name = {});
    // Ends a routine (and any routine it is waiting on); its frame is destroyed.
    void stopRoutine(RoutineHandle handle);
    // Ends every routine of this behaviour started under that name.
    void stopRoutine(std::string_view name);
    void stopAllRoutines();
    // Whether that routine is still running (false for handles of other behaviours).
    bool isRoutineRunning(RoutineHandle handle) const;

    // Properties every behaviour template may give: "enabled" (bool).
    void readProperties(const nlohmann::json& properties, TemplateContext& ctx) override;

protected:
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    // The base hooks note that the type has no per-frame work of that kind: the engine then
    // stops calling it, so a scene of many idle behaviours costs a frame only its busy ones.
    virtual void update();
    virtual void lateUpdate();
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onApplicationQuit() {}
    virtual void onApplicationPause(bool /*paused*/) {}

private:
    friend class Engine;
    friend class GameObject;
    friend struct EngineImpl;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false; // onEnable ran and onDisable has not yet
    int updateIndex_ = -1;       // place in the engine's update list, -1 when not listed
    bool ticking_ = false;       // listed among the behaviours the frame calls
    uint8_t idleHooks_ = 0;      // the per-frame hooks found to be the empty base ones
    uint64_t awakeOrder_ = 0;    // when it woke: the frame calls behaviours in this order
};

} // namespace plat
