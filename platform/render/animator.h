// animator.h — Animator: plays named states, each a small clip of activations, scales,
// moves and fades of the animator's object or its children.
//
// A state is a list of tracks on a shared timeline (seconds from the state's start).
// Values are sampled every Update; a track's start value is the one its target has when
// the state starts unless `from` is given. A state ends after its longest track (or
// loops). States come from code (addState) or the template:
//   { "type": "Animator", "defaultState": "Show",
//     "states": [ { "name": "Show", "loop": false, "tracks": [
//        { "kind": "activate", "target": "Icon", "at": 0, "active": true },
//        { "kind": "scale", "target": "Icon", "from": [0, 0], "to": [1, 1], "start": 0,
//          "duration": 0.3, "ease": "OutBack" },
//        { "kind": "alpha", "target": "", "from": 0, "to": 1, "duration": 0.2 },
//        { "kind": "move", "target": "Icon", "to": [0, 40], "duration": 0.5 } ] } ] }
// "target" is a child path from the animator's object ("" = the object itself); alpha
// tracks need a CanvasGroup on the target (one is added if missing).
#pragma once

#include "platform/render/tween.h"

#include <optional>
#include <string>
#include <vector>

namespace plat {

struct AnimationTrack {
    enum class Kind { Activate, Scale, Move, Alpha };
    Kind kind = Kind::Scale;
    std::string target; // child path from the animator's object
    float start = 0;    // seconds from the state's start (for Activate: when it switches)
    float duration = 0; // seconds
    Ease ease = Ease::Linear;
    bool active = true;           // Activate
    std::optional<Vec2f> fromVec; // Scale (local scale) / Move (anchored position)
    Vec2f toVec{1, 1};
    std::optional<float> fromAlpha; // Alpha
    float toAlpha = 1;
};

struct AnimationState {
    std::string name;
    bool loop = false;
    std::vector<AnimationTrack> tracks;
    // Seconds until the last track ends.
    float length() const;
};

class Animator : public Behaviour {
public:
    void addState(AnimationState state);
    bool hasState(std::string_view name) const;
    // Starts a state from its beginning; an unknown name logs a warning and changes nothing.
    bool play(std::string_view name);
    // Stops where it is (values stay).
    void stop();
    // The state playing or last played, empty before any.
    const std::string& currentState() const { return current_; }
    bool isPlaying() const { return playing_; }
    // Seconds into the current state.
    float stateTime() const { return time_; }
    const std::string& defaultState() const { return defaultState_; }
    void setDefaultState(std::string name) { defaultState_ = std::move(name); }

    // Template properties: "states" (see above), "defaultState", "enabled".
    void readProperties(const nlohmann::json& properties, TemplateContext& ctx) override;

protected:
    void onEnable() override;
    void update() override;

private:
    std::vector<AnimationState> states_;
    std::string current_, defaultState_;
    bool playing_ = false;
    float time_ = 0;
    struct Start {
        Vec2f vec;
        float alpha = 1;
    };
    std::vector<Start> starts_; // per track of the current state

    const AnimationState* find(std::string_view name) const;
    void sample(const AnimationState& state, float t);
};

} // namespace plat
