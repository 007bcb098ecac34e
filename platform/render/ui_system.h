// ui_system.h — per-engine state of the UI toolkit (internal to platform/render).
//
// Tweens and layout rebuilds run in the engine's Tweens phase. The state is made on first
// use and lives exactly as long as the engine's frame hook that owns it, so a destroyed
// engine takes it along and a new engine at the same address starts clean.
#pragma once

#include "platform/render/tween.h"

#include <memory>
#include <vector>

namespace plat {
class Button;
}

namespace plat::detail {

struct TweenRecord {
    uint64_t id = 0;
    Ref<GameObject> target;
    Ref<CanvasGroup> group; // fades
    enum class Kind { Scale, LocalMove, AnchoredMove, Fade, Value } kind = Kind::Scale;
    float from[3] = {0, 0, 0};
    float to[3] = {0, 0, 0};
    float duration = 0, delay = 0, elapsed = 0;
    bool started = false;
    Ease ease = Ease::OutQuad;
    std::function<void(float)> setter; // Value
    std::function<void()> onComplete;
};

class UiSystem {
public:
    // The state of an engine, made (with its Tweens-phase hook) on first use.
    static UiSystem& of(Engine& engine);
    // The state holding a tween id, or nullptr when no live engine has it.
    static UiSystem* owning(uint64_t tweenId);
    ~UiSystem();

    TweenRecord& add(TweenRecord record);
    TweenRecord* find(uint64_t id);
    // Ends one tween; with complete, it jumps to its goal and runs its completion action.
    void end(uint64_t id, bool complete);
    int killTarget(const GameObject& target, bool complete);
    int active() const { return static_cast<int>(tweens_.size()); }
    // Keeps a button that came on to re-tint it when canvas groups change.
    void watch(Button& button);

private:
    explicit UiSystem(Engine& engine) : engine_(engine) {}
    void frame();
    void advance(TweenRecord& t, float dt, bool& done);

    void retintButtons();

    Engine& engine_;
    std::vector<TweenRecord> tweens_;
    std::vector<Ref<Button>> buttons_;
    uint64_t groupChanges_ = 0; // CanvasGroup::changeCount() when the buttons were last tinted
};

// Writes a tween's value at eased fraction k (0..1) into its target.
void applyTween(TweenRecord& t, float k);
// Reads the current value of a tween's target as its start value.
void captureTweenStart(TweenRecord& t);

} // namespace plat::detail
