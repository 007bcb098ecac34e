/*
 * Plays timed clips on a tree of game objects by writing interpolated values straight into their
 * transforms, canvas groups and active flags. States arrive through addState, either from code or
 * from readProperties. Playing one captures a start value per track, and each update then advances
 * the clock and samples all tracks at that time. The captured values sit in a vector parallel to
 * the state's tracks, so play has to run before sampling has anything to blend from.
 */
#include "platform/render/animator.h"

#include "platform/log.h"

#include <nlohmann/json.hpp>

namespace plat {

// An Activate track is an instant, so only its start counts: a scale from 0.2 lasting 0.3 and an
// activation at 0.6 give 0.6, not 0.5. No tracks gives 0.
float AnimationState::length() const {
    float l = 0;
    for (const auto& t : tracks)
        l = std::max(l, t.start + (t.kind == AnimationTrack::Kind::Activate ? 0 : t.duration));
    return l;
}

// Names are unique: a second state with the same name replaces the first in place. Either path can
// invalidate pointers or references into states_.
void Animator::addState(AnimationState state) {
    for (auto& s : states_)
        if (s.name == state.name) {
            s = std::move(state);
            return;
        }
    states_.push_back(std::move(state));
}

bool Animator::hasState(std::string_view name) const {
    return find(name) != nullptr;
}

const AnimationState* Animator::find(std::string_view name) const {
    for (const auto& s : states_)
        if (s.name == name)
            return &s;
    return nullptr;
}

bool Animator::play(std::string_view name) {
    const AnimationState* s = find(name);
    if (!s) {
        logWarning("animator: " + gameObject().path() + " has no state \"" + std::string(name) + "\"");
        return false;
    }
    current_ = s->name;
    time_ = 0;
    playing_ = true;
    // One entry per track, by index. Skipped targets keep their default entry so the indexes still
    // line up.
    starts_.assign(s->tracks.size(), {});
    for (size_t i = 0; i < s->tracks.size(); ++i) {
        const AnimationTrack& t = s->tracks[i];
        GameObject* target = gameObject().findChild(t.target);
        if (!target)
            continue;
        switch (t.kind) {
        case AnimationTrack::Kind::Scale:
            // Captured now even if the track starts later, so changes made to the target in
            // between are overwritten once the track begins.
            starts_[i].vec = t.fromVec.value_or(target->transform().localScale());
            break;
        case AnimationTrack::Kind::Move:
            starts_[i].vec = t.fromVec.value_or(target->transform().anchoredPosition());
            break;
        case AnimationTrack::Kind::Alpha: {
            CanvasGroup* g = target->getComponent<CanvasGroup>();
            // A target without a CanvasGroup counts as fully opaque; sample adds the component
            // when the track first applies.
            starts_[i].alpha = t.fromAlpha.value_or(g ? g->alpha() : 1.0f);
            break;
        }
        case AnimationTrack::Kind::Activate:
            break;
        }
    }
    // Applies the first pose at once instead of waiting for the next update.
    sample(*s, 0);
    return true;
}

void Animator::stop() {
    playing_ = false;
}

// Runs on every enable, so the default state restarts from zero each time.
void Animator::onEnable() {
    if (!defaultState_.empty())
        play(defaultState_);
}

void Animator::update() {
    if (!playing_)
        return;
    // Looked up by name every frame, since addState may have moved or replaced the states.
    const AnimationState* s = find(current_);
    if (!s) {
        playing_ = false;
        return;
    }
    time_ += engine().deltaTime();
    float length = s->length();
    if (time_ >= length) {
        if (s->loop && length > 0) {
            // Shows the end pose before wrapping, so tracks and activations near the end are not
            // skipped by a long frame. With length 0.5 and time 0.62, this samples 0.5, then 0.12.
            // A zero-length loop takes the other branch, as fmod by zero gives NaN.
            sample(*s, length);
            time_ = std::fmod(time_, length);
        } else {
            time_ = length;
            playing_ = false;
        }
    }
    sample(*s, time_);
}

void Animator::sample(const AnimationState& s, float t) {
    for (size_t i = 0; i < s.tracks.size() && i < starts_.size(); ++i) {
        const AnimationTrack& tr = s.tracks[i];
        GameObject* target = gameObject().findChild(tr.target);
        if (!target)
            continue;
        if (tr.kind == AnimationTrack::Kind::Activate) {
            if (t >= tr.start && target->activeSelf() != tr.active)
                target->setActive(tr.active);
            continue;
        }
        if (t < tr.start)
            continue;
        // A track without duration jumps to its end value. Otherwise progress stops at 1: start
        // 0.2, duration 0.4 and t 0.3 give 0.25.
        float k = tr.duration <= 0 ? 1.0f : std::min(1.0f, (t - tr.start) / tr.duration);
        float e = evaluateEase(tr.ease, k);
        const Start& st = starts_[i];
        switch (tr.kind) {
        case AnimationTrack::Kind::Scale:
            // The eased factor is not clamped, so an ease that goes past 1 overshoots the end
            // value.
            target->transform().setLocalScale(st.vec + (tr.toVec - st.vec) * e);
            break;
        case AnimationTrack::Kind::Move:
            target->transform().setAnchoredPosition(st.vec + (tr.toVec - st.vec) * e);
            break;
        case AnimationTrack::Kind::Alpha: {
            CanvasGroup* g = target->getComponent<CanvasGroup>();
            if (!g)
                g = target->addComponent<CanvasGroup>();
            g->setAlpha(st.alpha + (tr.toAlpha - st.alpha) * e);
            break;
        }
        case AnimationTrack::Kind::Activate:
            break;
        }
    }
}

void Animator::readProperties(const nlohmann::json& p, TemplateContext& ctx) {
    Behaviour::readProperties(p, ctx);
    if (p.contains("defaultState")) {
        if (!p["defaultState"].is_string())
            ctx.error("defaultState must be a state name");
        else
            defaultState_ = p["defaultState"].get<std::string>();
    }
    if (!p.contains("states"))
        return;
    const auto& states = p["states"];
    if (!states.is_array()) {
        ctx.error("states must be a list");
        return;
    }
    for (const auto& js : states) {
        if (!js.is_object() || !js.contains("name") || !js["name"].is_string()) {
            ctx.error("every state needs a name");
            // States read before the bad one stay added.
            return;
        }
        AnimationState st;
        st.name = js["name"].get<std::string>();
        st.loop = js.value("loop", false);
        for (const auto& jt : js.value("tracks", nlohmann::json::array())) {
            AnimationTrack t;
            std::string kind = jt.value("kind", "");
            if (kind == "activate")
                t.kind = AnimationTrack::Kind::Activate;
            else if (kind == "scale")
                t.kind = AnimationTrack::Kind::Scale;
            else if (kind == "move")
                t.kind = AnimationTrack::Kind::Move;
            else if (kind == "alpha")
                t.kind = AnimationTrack::Kind::Alpha;
            else {
                ctx.error("state " + st.name + ": track kind must be activate, scale, move or alpha");
                return;
            }
            t.target = jt.value("target", "");
            t.start = jt.value(t.kind == AnimationTrack::Kind::Activate ? "at" : "start", 0.0f);
            t.duration = jt.value("duration", 0.0f);
            t.active = jt.value("active", true);
            if (jt.contains("ease") &&
                (!jt["ease"].is_string() || !parseEase(jt["ease"].get<std::string>(), t.ease))) {
                ctx.error("state " + st.name + ": unknown ease");
                return;
            }
            if (t.kind == AnimationTrack::Kind::Alpha) {
                if (jt.contains("from"))
                    t.fromAlpha = jt["from"].get<float>();
                t.toAlpha = jt.value("to", 1.0f);
            } else if (t.kind != AnimationTrack::Kind::Activate) {
                // Without "from", fromVec stays empty and play uses the target's own value. "to"
                // is required here, while alpha falls back to 1.
                Vec2f v;
                if (jt.contains("from")) {
                    if (!readVec2(jt["from"], v)) {
                        ctx.error("state " + st.name + ": from must be [x, y]");
                        return;
                    }
                    t.fromVec = v;
                }
                if (!jt.contains("to") || !readVec2(jt["to"], t.toVec)) {
                    ctx.error("state " + st.name + ": to must be [x, y]");
                    return;
                }
            }
            st.tracks.push_back(std::move(t));
        }
        // Reached only when all tracks parsed, so a half-read state is never added.
        addState(std::move(st));
    }
}

} // namespace plat
