// Component and Behaviour: attachment, the enabled flag and routine entry points.
#include "platform/scene/component.h"

#include <nlohmann/json.hpp>

#include "platform/log.h"
#include "platform/scene/engine_impl.h"
#include "platform/scene/templates.h"

namespace plat {

// Ties components to their owning object and passes the work of behaviours on to the engine. A
// copied behaviour takes over the enabled flag, while its owner, awake state and list places start
// afresh. Most entry points tolerate a missing owner, but transform() and engine() need an
// attached component.
Component::Component(const Component& other) : Object(other) {}

Component::~Component() = default;

RectTransform& Component::transform() const {
    return owner_->transform();
}

Engine& Component::engine() const {
    return owner_->engine();
}

void Component::readProperties(const nlohmann::json&, TemplateContext&) {}

void Component::markLayoutChanged() {
    if (owner_)
        owner_->markLayout(GameObject::LayoutChange::Content);
}

Component* Component::clone() const {
    return ComponentRegistry::clone(*this);
}

void Component::remapReferences(const ReferenceMap&) {}

Behaviour::Behaviour(const Behaviour& other) : Component(other), enabled_(other.enabled_) {}

Behaviour::~Behaviour() {
    // The engine's update list holds plain pointers, so a listed behaviour has to take itself out
    // before its memory goes.
    if (owner_ && updateIndex_ >= 0)
        owner_->engine().impl().removeFromUpdates(*this);
}

void Behaviour::setEnabled(bool on) {
    if (enabled_ == on)
        return;
    // Before awake() only the flag is stored; refreshActive() calls refreshEnabled() after waking
    // the behaviour, which then acts on it.
    enabled_ = on;
    if (owner_ && awoken_)
        owner_->engine().impl().refreshEnabled(*this);
}

void Behaviour::update() {
    // Running this body marks the hook idle for this instance, and runTicks() skips it from then
    // on. An override that calls the base version would be skipped in the same way.
    idleHooks_ |= EngineImpl::idleUpdate;
}

void Behaviour::lateUpdate() {
    idleHooks_ |= EngineImpl::idleLateUpdate;
}

bool Behaviour::isActiveAndEnabled() const {
    return enabled_ && owner_ && owner_->activeInHierarchy() && !owner_->pendingDestroy_ &&
           !isPendingDestroy();
}

RoutineHandle Behaviour::startRoutine(Routine routine, std::string name) {
    if (!owner_) {
        logWarning("startRoutine: the behaviour is not attached to an object; routine dropped");
        return {};
    }
    return owner_->engine().impl().startRoutine(*this, std::move(routine), std::move(name));
}

void Behaviour::stopRoutine(RoutineHandle handle) {
    if (!owner_ || !handle)
        return;
    EngineImpl& e = owner_->engine().impl();
    for (auto& s : e.routines)
        if (s->id == handle.id && !s->finished && s->owner.get() == this)
            e.stop(*s);
    e.reap();
}

void Behaviour::stopRoutine(std::string_view name) {
    if (!owner_)
        return;
    EngineImpl& e = owner_->engine().impl();
    // Walked by index with the size read each time, so growth of the list during a stop does not
    // upset the loop.
    for (size_t i = 0; i < e.routines.size(); ++i) {
        auto& s = *e.routines[i];
        if (!s.finished && s.name == name && s.owner.get() == this)
            e.stop(s);
    }
    e.reap();
}

void Behaviour::stopAllRoutines() {
    if (!owner_)
        return;
    EngineImpl& e = owner_->engine().impl();
    e.stopRoutinesOf(*this);
    e.reap();
}

bool Behaviour::isRoutineRunning(RoutineHandle handle) const {
    if (!owner_ || !handle)
        return false;
    for (auto& s : owner_->engine().impl().routines)
        if (s->id == handle.id)
            return !s->finished && s->owner.get() == this;
    return false;
}

void Behaviour::readProperties(const nlohmann::json& properties, TemplateContext& ctx) {
    if (auto it = properties.find("enabled"); it != properties.end()) {
        if (it->is_boolean())
            enabled_ = it->get<bool>();
        else
            ctx.error("\"enabled\" must be true or false");
    }
}

} // namespace plat
