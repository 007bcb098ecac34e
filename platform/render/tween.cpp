/*
 * Runs timed changes of scale, position, group alpha or a caller's value, one step per engine
 * frame. Starting a tween stores a record in the system belonging to the target's engine and
 * returns a handle that holds only an id. Handle calls look the id up again, so they do nothing
 * once the tween has ended. The frame hook advances the records and fires completion actions, then
 * retints buttons and rebuilds layouts. Except for plain value tweens, the starting point is read
 * when the delay is over, not when the tween is created.
 */
#include "platform/render/tween.h"

#include "platform/log.h"
#include "platform/render/button.h"
#include "platform/render/layout_group.h"
#include "platform/render/ui_system.h"

#include <cmath>
#include <unordered_map>

namespace plat {

namespace detail {

namespace {

// Live systems by engine. An entry is removed when its owner (the hook) is destroyed.
std::unordered_map<Engine*, UiSystem*>& systems() {
    static std::unordered_map<Engine*, UiSystem*> s;
    return s;
}

// Shared by all engines, so an id names one tween anywhere and owning() can search by id alone.
// Starting at 1 leaves 0 free to mean no tween.
uint64_t nextTweenId = 1;

GameObject* tweenObject(const TweenRecord& t) {
    return t.target.get();
}

} // namespace

// Creates the system on first use, so even a query such as activeCount() installs the frame hook.
UiSystem& UiSystem::of(Engine& engine) {
    auto& all = systems();
    if (auto it = all.find(&engine); it != all.end())
        return *it->second;
    std::shared_ptr<UiSystem> owned(new UiSystem(engine));
    all[&engine] = owned.get();
    // The hook's shared pointer keeps the system alive, while the map holds a plain pointer.
    // Dropping the hook therefore destroys the system, and its destructor removes the map entry.
    engine.addFrameHook(FramePhase::Tweens, [owned] { owned->frame(); });
    return *owned;
}

UiSystem* UiSystem::owning(uint64_t tweenId) {
    for (auto& [engine, sys] : systems())
        if (sys->find(tweenId))
            return sys;
    return nullptr;
}

UiSystem::~UiSystem() {
    auto& all = systems();
    if (auto it = all.find(&engine_); it != all.end() && it->second == this)
        all.erase(it);
}

// The returned reference is good only until the list changes; keep the id instead.
TweenRecord& UiSystem::add(TweenRecord record) {
    record.id = nextTweenId++;
    tweens_.push_back(std::move(record));
    return tweens_.back();
}

TweenRecord* UiSystem::find(uint64_t id) {
    for (auto& t : tweens_)
        if (t.id == id)
            return &t;
    return nullptr;
}

void UiSystem::end(uint64_t id, bool complete) {
    for (size_t i = 0; i < tweens_.size(); ++i) {
        if (tweens_[i].id != id)
            continue;
        // Taken out of the list before any callback runs, so a setter or completion action that
        // starts or kills tweens does not disturb this record.
        TweenRecord t = std::move(tweens_[i]);
        tweens_.erase(tweens_.begin() + static_cast<std::ptrdiff_t>(i));
        if (complete && tweenObject(t)) {
            // A tween still in its delay has no starting values yet, so they are read before
            // jumping to the end.
            if (!t.started)
                captureTweenStart(t);
            applyTween(t, 1);
            if (t.onComplete)
                t.onComplete();
        }
        return;
    }
}

// Ids are collected first because end() erases from the list and completion actions may change it
// further. The result counts the tweens found at the start.
int UiSystem::killTarget(const GameObject& target, bool complete) {
    std::vector<uint64_t> ids;
    for (auto& t : tweens_)
        if (tweenObject(t) == &target)
            ids.push_back(t.id);
    for (uint64_t id : ids)
        end(id, complete);
    return static_cast<int>(ids.size());
}

void UiSystem::advance(TweenRecord& t, float dt, bool& done) {
    done = false;
    if (!tweenObject(t) || (t.kind == TweenRecord::Kind::Fade && !t.group)) {
        done = true; // the target is gone: end quietly
        return;
    }
    if (!t.started) {
        if (t.delay > 0) {
            t.delay -= dt;
            if (t.delay > 0)
                return;
            // With 0.1 s of delay left and a 0.25 s frame, delay becomes -0.15 and the tween
            // starts 0.15 s in, so no time is lost.
            dt = -t.delay; // the part of this frame after the delay
        }
        captureTweenStart(t);
        t.started = true;
    }
    t.elapsed += dt;
    // A zero duration finishes on the first step and avoids a division by zero.
    float k = t.duration <= 0 ? 1.0f : std::min(1.0f, t.elapsed / t.duration);
    applyTween(t, evaluateEase(t.ease, k));
    done = k >= 1.0f;
}

void UiSystem::frame() {
    const float dt = engine_.deltaTime();
    // Completion actions may start or kill tweens: walk by id over a snapshot.
    std::vector<uint64_t> ids;
    ids.reserve(tweens_.size());
    for (auto& t : tweens_)
        ids.push_back(t.id);
    for (uint64_t id : ids) {
        // Null when an earlier action in this same walk killed the tween. Tweens started by an
        // action are not in the snapshot and first move next frame.
        TweenRecord* t = find(id);
        if (!t)
            continue;
        bool done = false;
        advance(*t, dt, done);
        if (!done)
            continue;
        // Both values are saved now because erasing the record below leaves t dangling.
        std::function<void()> action = std::move(t->onComplete);
        bool alive = tweenObject(*t) != nullptr;
        // Remove first so a completion action that checks or kills sees the tween gone.
        for (size_t i = 0; i < tweens_.size(); ++i)
            if (tweens_[i].id == id) {
                tweens_.erase(tweens_.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        if (alive && action)
            action();
    }
    // Buttons and layouts come after the tweens so that they work with this frame's values.
    retintButtons();
    rebuildLayouts(engine_);
}

void UiSystem::watch(Button& button) {
    buttons_.emplace_back(&button);
}

void UiSystem::retintButtons() {
    // One shared counter tells whether any canvas group changed, which spares the walk over all
    // buttons in quiet frames.
    if (CanvasGroup::changeCount() == groupChanges_)
        return;
    groupChanges_ = CanvasGroup::changeCount();
    std::erase_if(buttons_, [](const Ref<Button>& r) {
        Button* b = r.get();
        if (b && b->isActiveAndEnabled())
            return false;
        // Clearing the flag records that the button is no longer in the list.
        if (b)
            b->watched_ = false;
        return true;
    });
    for (const Ref<Button>& r : buttons_)
        if (Button* b = r.get())
            b->applyTint();
}

// Reads the current value of whatever the tween drives, so a delayed or chained tween continues
// from where the object is by then.
void captureTweenStart(TweenRecord& t) {
    GameObject* o = tweenObject(t);
    if (!o)
        return;
    RectTransform& rt = o->transform();
    switch (t.kind) {
    case TweenRecord::Kind::Scale:
        t.from[0] = rt.localScale().x;
        t.from[1] = rt.localScale().y;
        break;
    case TweenRecord::Kind::LocalMove: {
        Vec3f p = rt.localPosition();
        t.from[0] = p.x;
        t.from[1] = p.y;
        t.from[2] = p.z;
        break;
    }
    case TweenRecord::Kind::AnchoredMove:
        t.from[0] = rt.anchoredPosition().x;
        t.from[1] = rt.anchoredPosition().y;
        break;
    case TweenRecord::Kind::Fade:
        if (CanvasGroup* g = t.group.get())
            t.from[0] = g->alpha();
        break;
    case TweenRecord::Kind::Value:
        break; // from is given
    }
}

void applyTween(TweenRecord& t, float k) {
    GameObject* o = tweenObject(t);
    if (!o)
        return;
    // k is not clamped, so an overshooting ease passes the target: from 10 to 20 with k = 1.0877
    // gives 20.877.
    auto lerp = [&](int i) { return t.from[i] + (t.to[i] - t.from[i]) * k; };
    RectTransform& rt = o->transform();
    switch (t.kind) {
    case TweenRecord::Kind::Scale:
        rt.setLocalScale({lerp(0), lerp(1)});
        break;
    case TweenRecord::Kind::LocalMove:
        rt.setLocalPosition({lerp(0), lerp(1), lerp(2)});
        break;
    case TweenRecord::Kind::AnchoredMove:
        rt.setAnchoredPosition({lerp(0), lerp(1)});
        break;
    case TweenRecord::Kind::Fade:
        if (CanvasGroup* g = t.group.get())
            g->setAlpha(lerp(0));
        break;
    case TweenRecord::Kind::Value:
        if (t.setter)
            t.setter(lerp(0));
        break;
    }
}

} // namespace detail

using detail::TweenRecord;
using detail::UiSystem;

// Input is clamped to 0..1, but the output need not stay in that range.
float evaluateEase(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    constexpr float pi = 3.14159265358979f;
    switch (ease) {
    case Ease::Linear:
        return t;
    case Ease::InQuad:
        return t * t;
    case Ease::OutQuad:
        return t * (2 - t);
    case Ease::InOutQuad:
        // The halves meet at 0.5 and mirror each other: 0.25 gives 0.125 and 0.75 gives 0.875.
        return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
    case Ease::InCubic:
        return t * t * t;
    case Ease::OutCubic: {
        float u = t - 1;
        return u * u * u + 1;
    }
    case Ease::InOutCubic:
        return t < 0.5f ? 4 * t * t * t : (t - 1) * (2 * t - 2) * (2 * t - 2) + 1;
    case Ease::InSine:
        return 1 - std::cos(t * pi / 2);
    case Ease::OutSine:
        return std::sin(t * pi / 2);
    case Ease::InOutSine:
        return -(std::cos(pi * t) - 1) / 2;
    case Ease::OutBack: {
        const float c1 = 1.70158f, c3 = c1 + 1;
        float u = t - 1;
        // Goes beyond 1 and comes back: at t = 0.5, u is -0.5 and the result is about 1.0877. The
        // constants cancel at t = 0 to give 0, and u = 0 gives exactly 1 at the end.
        return 1 + c3 * u * u * u + c1 * u * u;
    }
    }
    return t;
}

// Matches the exact spelling, including case. An unknown name returns false and leaves out
// untouched.
bool parseEase(std::string_view name, Ease& out) {
    static const std::pair<const char*, Ease> names[] = {
        {"Linear", Ease::Linear},         {"InQuad", Ease::InQuad},   {"OutQuad", Ease::OutQuad},
        {"InOutQuad", Ease::InOutQuad},   {"InCubic", Ease::InCubic}, {"OutCubic", Ease::OutCubic},
        {"InOutCubic", Ease::InOutCubic}, {"InSine", Ease::InSine},   {"OutSine", Ease::OutSine},
        {"InOutSine", Ease::InOutSine},   {"OutBack", Ease::OutBack},
    };
    for (auto& [n, e] : names)
        if (name == n) {
            out = e;
            return true;
        }
    return false;
}

TweenHandle& TweenHandle::ease(Ease e) {
    if (UiSystem* s = UiSystem::owning(id_))
        s->find(id_)->ease = e;
    return *this;
}

// Has an effect only before the tween starts moving, as advance() does not look at the delay after
// that. Negative values count as 0.
TweenHandle& TweenHandle::delay(float seconds) {
    if (UiSystem* s = UiSystem::owning(id_))
        s->find(id_)->delay = std::max(0.0f, seconds);
    return *this;
}

// Replaces any earlier action. It runs on a normal finish or kill(true), provided the target still
// exists, and not on kill(false).
TweenHandle& TweenHandle::onComplete(std::function<void()> action) {
    if (UiSystem* s = UiSystem::owning(id_))
        s->find(id_)->onComplete = std::move(action);
    return *this;
}

bool TweenHandle::isActive() const {
    return id_ != 0 && UiSystem::owning(id_) != nullptr;
}

void TweenHandle::kill(bool complete) {
    if (UiSystem* s = UiSystem::owning(id_))
        s->end(id_, complete);
}

namespace {

// Shared by all tween kinds; the order of the values in to must match the indices that applyTween
// reads.
TweenHandle start(GameObject& target, TweenRecord::Kind kind, std::initializer_list<float> to,
                  float seconds) {
    TweenRecord r;
    r.target = &target;
    r.kind = kind;
    int i = 0;
    for (float v : to)
        r.to[i++] = v;
    r.duration = std::max(0.0f, seconds);
    return TweenHandle(UiSystem::of(target.engine()).add(std::move(r)).id);
}

} // namespace

TweenHandle Tweens::scale(GameObject& target, Vec2f to, float seconds) {
    return start(target, TweenRecord::Kind::Scale, {to.x, to.y}, seconds);
}

TweenHandle Tweens::localMove(GameObject& target, Vec3f to, float seconds) {
    return start(target, TweenRecord::Kind::LocalMove, {to.x, to.y, to.z}, seconds);
}

TweenHandle Tweens::anchoredMove(GameObject& target, Vec2f to, float seconds) {
    return start(target, TweenRecord::Kind::AnchoredMove, {to.x, to.y}, seconds);
}

TweenHandle Tweens::fade(CanvasGroup& group, float to, float seconds) {
    TweenHandle h = start(group.gameObject(), TweenRecord::Kind::Fade, {to}, seconds);
    // advance() ends a fade that has no group, so the group must be set here, before the next
    // frame runs.
    UiSystem::owning(h.id())->find(h.id())->group = &group;
    return h;
}

TweenHandle Tweens::value(GameObject& owner, float from, float to, float seconds,
                          std::function<void(float)> setter) {
    TweenHandle h = start(owner, TweenRecord::Kind::Value, {to}, seconds);
    TweenRecord* r = UiSystem::owning(h.id())->find(h.id());
    // The start is supplied by the caller because captureTweenStart reads nothing for this kind.
    // The owner only ties the tween's life to an object.
    r->from[0] = from;
    r->setter = std::move(setter);
    return h;
}

int Tweens::kill(GameObject& target, bool complete) {
    return UiSystem::of(target.engine()).killTarget(target, complete);
}

int Tweens::activeCount(Engine& engine) {
    return UiSystem::of(engine).active();
}

} // namespace plat
