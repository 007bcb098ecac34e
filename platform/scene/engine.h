// engine.h — Engine: the scene, its frame loop, clock, input and pointer events.
//
// An Engine is a plain object: create one (tests create and destroy many in a process),
// call step() once per frame. The most recently created live engine is the current one
// (Engine::current(), used by plat::input() and Time; when it is deleted the newest
// remaining engine becomes current). One frame runs, in order:
//   1. BeginFrame hooks (services poll here, e.g. HTTP)
//   2. input: queued injections are applied
//   3. root canvases are fitted to the screen; pointer events are dispatched
//   4. start() of behaviours not yet started, then update()
//   5. routines waiting for the next frame, seconds, a fixed step or a condition
//   6. lateUpdate()
//   7. Tweens hooks, 8. Render hooks
//   9. routines waiting for the end of the frame
//  10. Present hooks
//  11. deferred destroys: objects and components destroyed this frame are deleted
// Behaviours are updated in the order they were awoken. Behaviours woken during the
// update phase (or later in a frame) get their start() and first update() next frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "platform/input.h"
#include "platform/scene/game_object.h"
#include "platform/scene/pointer_events.h"

namespace plat {

class Canvas;

enum class FramePhase { BeginFrame, Tweens, Render, Present };

struct EngineSettings {
    // Every frame advances the clock by exactly frameStep seconds (deterministic runs);
    // otherwise by the measured real time, at most 1/3 s.
    bool fixedTimeStep = false;
    double frameStep = 1.0 / 60.0;
    // Screen size in pixels.
    Vec2f screenSize{1080, 1920};
};

struct EngineImpl;

class Engine {
public:
    explicit Engine(EngineSettings settings = {});
    // Deletes every object (onDisable and onDestroy run) and ends every routine.
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine made current last (by creation or makeCurrent) that still lives, or nullptr.
    static Engine* current();
    void makeCurrent();

    // Runs one frame.
    void step();

    // --- clock (game time in seconds) ---
    // Seconds of game time since the engine started, as of this frame.
    double time() const;
    // Seconds between the previous frame and this one.
    float deltaTime() const;
    // Frames begun so far (1 during the first frame).
    uint64_t frameCount() const;
    // What the live routines wait for, so an idle window can sleep: `everyFrame` when one
    // resumes on the next frame, the end of a frame, a fixed step or a condition (asked
    // every frame); otherwise the game-time seconds until the first timed wait ends
    // (infinity when none waits).
    struct RoutineWake {
        bool everyFrame = false;
        bool endOfFrame = false; // one reads this frame's pixels (it must be drawn)
        double seconds = 0;
    };
    RoutineWake routineWake() const;
    // Real seconds since the engine was created (not affected by the fixed step).
    double realtimeSinceStartup() const;
    // Length of a fixed step, seconds.
    static constexpr double fixedDeltaTime = 0.02;
    // Fixed steps elapsed in game time so far.
    uint64_t fixedStepCount() const;
    void setFixedTimeStep(bool fixed, double frameStep = 1.0 / 60.0);
    bool fixedTimeStep() const;

    // --- what a frame did ---
    // Counts of the per-frame work, so tests can check that it stays bounded by what is on
    // screen: reset as a frame begins; after step() they describe that frame.
    struct FrameStats {
        size_t updatesCalled = 0; // update() and lateUpdate() calls
        size_t layoutsRun =
            0; // objects whose layout groups or size fitters ran (the layout pass counts them)
        size_t layoutMarks = 0;    // marked objects the layout pass took
        size_t drawWalkVisits = 0; // objects the UI draw walk went into (every pass of the frame)
    };
    FrameStats& frameStats();
    const FrameStats& frameStats() const;

    // --- layout marks (GameObject::markLayout) ---
    struct LayoutMark {
        GameObject* object;
        bool own;     // the layouts on the object itself run again
        bool parents; // the layouts on its parent run again
    };
    // The live objects marked since the last call, with what each asks for; the marks are
    // cleared (marking again during the pass that reads them asks for the next pass).
    std::vector<LayoutMark> takeLayoutMarks();

    // --- hooks ---
    // Adds a callback run at that phase of every frame (in the order added); returns an
    // id for removeFrameHook. Hooks may add or remove hooks while running.
    int addFrameHook(FramePhase phase, std::function<void()> hook);
    void removeFrameHook(int id);

    // --- screen ---
    // Screen size in pixels (the renderer updates it when the window changes).
    void setScreenSize(Vec2f pixels);
    Vec2f screenSize() const;

    // --- objects ---
    // A new active object with a default rect, the last child of parent (or a new root).
    GameObject* createObject(std::string name, GameObject* parent = nullptr);
    // Clones an object with its components and children (named "<name>(Clone)") as the
    // last child of parent; Refs inside the cloned tree point at the clones. awake() runs
    // after the whole clone exists. nullptr (logged) when some component cannot be copied.
    GameObject* instantiate(const GameObject& original, GameObject* parent = nullptr);
    // Builds the template at a resource path (without extension) under parent; the parsed
    // document is cached. nullptr with an error line when it is missing or bad.
    GameObject* instantiateTemplate(std::string_view resourcePath, GameObject* parent = nullptr);
    void clearTemplateCache();
    // Marks an object (with its subtree) for deletion at the end of the frame: its
    // routines end now, it gets no more updates or events, Refs to it go null when it
    // is deleted. Destroying twice is harmless.
    void destroy(GameObject* object);
    // Marks a component for deletion at the end of the frame.
    void destroy(Component* component);
    // A name: the first active object with that name, depth-first over the roots. A path
    // "a/b/c" (a leading '/' allowed): root "a", then its child path "b/c" (inactive included).
    GameObject* find(std::string_view nameOrPath) const;
    size_t rootCount() const;
    GameObject* root(size_t index) const;

    // --- input and pointer events ---
    Input& input();
    // The object of the top-most Graphic hit at a screen point (pixels from the
    // bottom-left), or nullptr: canvases by sortOrder, then hierarchy order (later
    // siblings and children on top), honouring canvas groups and masks.
    GameObject* raycast(Vec2f screen) const;
    // Every hit, top-most first.
    std::vector<GameObject*> raycastAll(Vec2f screen) const;
    // Active root canvases in draw order (bottom first): by sortOrder, then hierarchy
    // order. Raycasts walk them in the reverse order.
    std::vector<Canvas*> rootCanvases() const;
    // The event data of a finger that is down (or of the mouse, as 0, while its button is down), or nullptr.
    const PointerEventData* pointer(int pointerId) const;
    // Whether some pointer that is down is over a raycast target.
    bool isPointerOverUi() const;

    // --- quitting ---
    // Calls onApplicationQuit() on every awoken behaviour (once per engine).
    void applicationQuit();
    // Calls onApplicationPause(paused) on every awoken behaviour when the state changes:
    // the app went to the background or lost focus (true), or came back (false).
    void applicationPause(bool paused);
    bool applicationPaused() const { return paused_; }
    // Asks the main loop to end (it reads quitRequested()).
    void requestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    EngineImpl& impl() const { return *impl_; }

private:
    std::unique_ptr<EngineImpl> impl_;
    bool quitRequested_ = false;
    bool paused_ = false;
};

// The current engine's clock (zeros when no engine exists).
struct Time {
    static float deltaTime();
    static double time();
    static uint64_t frameCount();
    static double realtimeSinceStartup();
    static constexpr double fixedDeltaTime = Engine::fixedDeltaTime;
};

} // namespace plat
