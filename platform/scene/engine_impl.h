// engine_impl.h — the Engine's state, shared by the scene core's .cpp files only.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/canvas.h"
#include "platform/scene/engine.h"

namespace plat {

namespace detail {
struct RoutineState {
    uint64_t id = 0;
    std::string name;
    Ref<Behaviour> owner;
    Routine::Handle handle{};
    WaitKind kind = WaitKind::Resume;
    uint64_t stamp = 0;       // when the current wait began (orders waits against phases)
    uint64_t frame = 0;       // frame the current wait began in
    double until = 0;         // Seconds: game time to resume at
    uint64_t fixedTarget = 0; // FixedStep: fixed step count to reach
    std::function<bool()> predicate;
    RoutineState* parent = nullptr; // the routine waiting on this one
    RoutineState* child = nullptr;  // the routine this one waits on
    bool running = false;
    bool stopRequested = false;
    bool finished = false;
};
} // namespace detail

enum class RoutinePhase { Update, EndOfFrame };

// Bits of Component::traits_: which engine-known types a component is.
namespace trait {
inline constexpr uint32_t known = 1u << 0;
inline constexpr uint32_t behaviour = 1u << 1;
inline constexpr uint32_t graphic = 1u << 2;
inline constexpr uint32_t canvasGroup = 1u << 3;
inline constexpr uint32_t rectMask = 1u << 4;
inline constexpr uint32_t pointerDown = 1u << 5;
inline constexpr uint32_t pointerUp = 1u << 6;
inline constexpr uint32_t pointerClick = 1u << 7;
inline constexpr uint32_t potentialDrag = 1u << 8;
inline constexpr uint32_t beginDrag = 1u << 9;
inline constexpr uint32_t drag = 1u << 10;
inline constexpr uint32_t endDrag = 1u << 11;
inline constexpr uint32_t pointerEnter = 1u << 12;
inline constexpr uint32_t pointerExit = 1u << 13;
inline constexpr uint32_t scroll = 1u << 14;
} // namespace trait

struct PointerState {
    PointerEventData data;
    bool down = false;
    std::vector<Ref<GameObject>> hovered; // the hit object and its ancestors
};

struct EngineImpl {
    explicit EngineImpl(Engine& e, EngineSettings s) : engine(e), settings(s) {}

    Engine& engine;
    EngineSettings settings;

    // clock
    double time = 0;
    float deltaTime = 0;
    uint64_t frame = 0;
    uint64_t fixedSteps = 0;
    std::chrono::steady_clock::time_point realStart = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastFrameReal = realStart;

    // scene
    std::vector<std::unique_ptr<GameObject>> roots;
    std::vector<Behaviour*> updateList;     // awoken behaviours, in awake order; null = removed
    std::vector<Ref<Behaviour>> startQueue; // awoken, start() not yet run
    bool updateListHoles = false;
    int iteratingUpdates = 0;
    // The behaviours a frame calls: on (onEnable ran and onDisable has not) and not known to
    // be idle in both per-frame hooks, by awake order. A null entry left while the list was
    // walked; entries go at the next walk's start. Off and idle behaviours cost a frame nothing.
    struct Tick {
        uint64_t order;
        Behaviour* behaviour;
    };
    std::vector<Tick> tickList;
    bool tickListHoles = false;
    uint64_t tickListInserts = 0; // counts insertions, so a walk knows to find its place again
    uint64_t nextAwakeOrder = 1;
    static constexpr uint8_t idleUpdate = 1, idleLateUpdate = 2;
    // Objects marked by GameObject::markLayout since the layout pass last took them.
    std::vector<Ref<GameObject>> layoutMarked;
    static constexpr uint8_t layoutOwn = 1, layoutParent = 2;
    Engine::FrameStats stats;
    std::vector<Ref<GameObject>> pendingObjects;
    std::vector<Ref<Component>> pendingComponents;
    std::vector<Canvas*> canvases; // enabled ones
    bool tearingDown = false;
    bool quitCalled = false;

    // hooks
    struct Hook {
        int id;
        FramePhase phase;
        std::function<void()> fn;
        bool removed = false;
    };
    std::vector<Hook> hooks;
    int nextHookId = 1;
    int iteratingHooks = 0;

    // routines
    std::vector<std::unique_ptr<detail::RoutineState>> routines;
    uint64_t nextRoutineId = 1;
    uint64_t nextStamp = 1;
    int resumeDepth = 0;
    int iteratingRoutines = 0;

    // input and pointers
    Input input;
    std::map<int, PointerState> touchPointers;
    PointerState mousePointer;

    // templates
    std::unordered_map<std::string, std::shared_ptr<const nlohmann::json>> templateCache;

    // --- lifecycle (engine.cpp) ---
    void attach(std::unique_ptr<GameObject> root, GameObject* parent);
    // Recomputes active-in-hierarchy below (and at) an object and runs the hooks that follow.
    void refreshActive(GameObject& object);
    void awakeBehaviour(Behaviour& b);
    void refreshEnabled(Behaviour& b);
    void markDestroyed(GameObject& object);
    void deleteObject(GameObject& object);
    void deleteComponent(Component& component);
    void processDestroys();
    void removeFromUpdates(Behaviour& b);
    void addTick(Behaviour& b);
    void removeTick(Behaviour& b);
    // Drops left and idle entries (not while a walk is under way).
    void compactTicks();
    // Calls one per-frame hook on the ticking behaviours, in awake order.
    void runTicks(void (Behaviour::*hook)(), uint8_t idleBit, const char* hookName);
    void runHooks(FramePhase phase);
    void runUpdates();
    void runLateUpdates();
    void teardown();
    std::unique_ptr<GameObject> detach(GameObject& object);
    // Building detached trees (instantiate.cpp): no hooks, no update listing.
    static void setActiveFlag(GameObject& o, bool on) { o.activeSelf_ = on; }
    static void setDetachedParent(GameObject& o, GameObject* parent) { o.parent_ = parent; }
    static void addDetachedChild(GameObject& parent, std::unique_ptr<GameObject> child) {
        child->parent_ = &parent;
        parent.children_.push_back(std::move(child));
    }
    static void addDetachedComponent(GameObject& o, std::unique_ptr<Component> c) {
        c->owner_ = &o;
        o.components_.push_back(std::move(c));
    }
    // The trait bits of a component (computed on first use; a type never changes).
    static uint32_t traits(const Component& c) {
        if (!(c.traits_ & trait::known))
            c.traits_ = computeTraits(c);
        return c.traits_;
    }
    static uint32_t computeTraits(const Component& c);
    // Calls a behaviour hook, logging (not propagating) an exception it throws.
    static void call(Behaviour& b, void (Behaviour::*hook)(), const char* hookName);

    // --- routines (routine.cpp) ---
    RoutineHandle startRoutine(Behaviour& owner, Routine routine, std::string name);
    detail::RoutineState* addRoutine(Behaviour& owner, Routine::Handle handle, std::string name);
    void resume(detail::RoutineState& s);
    void finish(detail::RoutineState& s);
    void stop(detail::RoutineState& s);
    void stopRoutinesOf(const Behaviour& owner);
    void runRoutines(RoutinePhase phase);
    void reap();

    // --- pointer events (event_system.cpp) ---
    void dispatchPointers();
    void fitCanvases();
    std::vector<Canvas*> sortedRootCanvases() const;
    void raycastInto(Vec2f screen, std::vector<GameObject*>* all, GameObject** first) const;
};

} // namespace plat
