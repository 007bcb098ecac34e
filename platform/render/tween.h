// tween.h — tweens: scale, move and fade objects over time.
//
// A tween changes one value of a target from its value when the tween starts (after any
// delay) to a goal over `duration` seconds of game time, shaped by an ease, in the Tweens
// phase of each frame; when it arrives it runs its completion action. A tween whose
// target is gone ends silently. Handles stay safe after their tween ends.
//
//   Tweens::scale(*obj, {1.2f, 1.2f}, 0.3f).ease(Ease::OutBack).onComplete([] { ... });
#pragma once

#include "platform/scene.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace plat {

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    OutBack
};

// The eased fraction for t in 0..1 (0 → 0, 1 → 1).
float evaluateEase(Ease ease, float t);
// "Linear", "OutQuad", … ; false when the name is unknown.
bool parseEase(std::string_view name, Ease& out);

// Refers to one tween; every call is a no-op once the tween has ended.
class TweenHandle {
public:
    TweenHandle() = default;
    explicit TweenHandle(uint64_t id) : id_(id) {}
    TweenHandle& ease(Ease e);
    // Seconds of game time before the tween starts (its start value is read then).
    TweenHandle& delay(float seconds);
    TweenHandle& onComplete(std::function<void()> action);
    bool isActive() const;
    // Ends the tween where it is (complete = jump to the goal and run the completion action).
    void kill(bool complete = false);
    uint64_t id() const { return id_; }

private:
    uint64_t id_ = 0;
};

class Tweens {
public:
    // Local scale to `to` over `seconds`.
    static TweenHandle scale(GameObject& target, Vec2f to, float seconds);
    // Local position (parent's local units; z included) to `to` over `seconds`.
    static TweenHandle localMove(GameObject& target, Vec3f to, float seconds);
    // Anchored position (parent's local units) to `to` over `seconds`.
    static TweenHandle anchoredMove(GameObject& target, Vec2f to, float seconds);
    // The alpha of a canvas group to `to` over `seconds`.
    static TweenHandle fade(CanvasGroup& group, float to, float seconds);
    // Any float: setter(from → to) while `owner` lives.
    static TweenHandle value(GameObject& owner, float from, float to, float seconds,
                             std::function<void(float)> setter);

    // Ends every tween on that object (of any kind); with complete, each jumps to its goal and
    // runs its completion action. Returns how many were ended.
    static int kill(GameObject& target, bool complete = false);
    // Tweens running (or waiting for their delay) in an engine.
    static int activeCount(Engine& engine);
};

} // namespace plat
