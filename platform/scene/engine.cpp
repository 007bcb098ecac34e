// Engine: the frame loop, the clock, hooks and the object lifecycle.
#include "platform/scene/engine.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <typeinfo>

#include "platform/log.h"
#include "platform/scene/canvas_group.h"
#include "platform/scene/engine_impl.h"
#include "platform/scene/graphic.h"
#include "platform/scene/rect_mask.h"
#include "platform/scene/templates.h"

namespace plat {
namespace {

// Drives the scene: step() runs one frame as a fixed sequence of hooks, input, updates and
// routines, and ends by deleting what was marked for destruction. refreshActive() turns changes in
// the hierarchy into awake, enable and disable calls. Woken behaviours sit in the update list, and
// those a frame may call also sit in the tick list, sorted by awake order. Both lists blank an
// entry first and close the gap when no walk is running, because hooks may change the scene while
// a loop is calling them.
Engine*& currentEngine() {
    static Engine* e = nullptr;
    return e;
}

// Live engines in creation order: when the current one goes, the newest other one takes over.
std::vector<Engine*>& liveEngines() {
    static std::vector<Engine*> v;
    return v;
}

// Pre-order list of an object and everything below it.
void collectSubtree(GameObject& o, std::vector<GameObject*>& out) {
    // Parents come before their children, an order refreshActive() depends on.
    out.push_back(&o);
    for (size_t i = 0; i < o.childCount(); ++i)
        collectSubtree(*o.child(i), out);
}

std::vector<Behaviour*> behavioursOf(const std::vector<GameObject*>& objects) {
    std::vector<Behaviour*> out;
    for (GameObject* o : objects)
        for (auto& c : o->components())
            if (EngineImpl::traits(*c) & trait::behaviour)
                out.push_back(static_cast<Behaviour*>(c.get()));
    return out;
}

void registerBuiltInComponents();

} // namespace

// ---- hooks on behaviours ----

uint32_t EngineImpl::computeTraits(const Component& c) {
    const Component* p = &c;
    // The known bit goes into every result, so a component that matches none of the tests still
    // differs from the 0 that traits_ starts with.
    uint32_t t = trait::known;
    auto bit = [&](bool is, uint32_t b) { t |= is ? b : 0; };
    bit(dynamic_cast<const Behaviour*>(p) != nullptr, trait::behaviour);
    bit(dynamic_cast<const Graphic*>(p) != nullptr, trait::graphic);
    bit(dynamic_cast<const CanvasGroup*>(p) != nullptr, trait::canvasGroup);
    bit(dynamic_cast<const RectMask*>(p) != nullptr, trait::rectMask);
    bit(dynamic_cast<const PointerDownHandler*>(p) != nullptr, trait::pointerDown);
    bit(dynamic_cast<const PointerUpHandler*>(p) != nullptr, trait::pointerUp);
    bit(dynamic_cast<const PointerClickHandler*>(p) != nullptr, trait::pointerClick);
    bit(dynamic_cast<const InitializePotentialDragHandler*>(p) != nullptr, trait::potentialDrag);
    bit(dynamic_cast<const BeginDragHandler*>(p) != nullptr, trait::beginDrag);
    bit(dynamic_cast<const DragHandler*>(p) != nullptr, trait::drag);
    bit(dynamic_cast<const EndDragHandler*>(p) != nullptr, trait::endDrag);
    bit(dynamic_cast<const PointerEnterHandler*>(p) != nullptr, trait::pointerEnter);
    bit(dynamic_cast<const PointerExitHandler*>(p) != nullptr, trait::pointerExit);
    bit(dynamic_cast<const ScrollHandler*>(p) != nullptr, trait::scroll);
    return t;
}

void EngineImpl::call(Behaviour& b, void (Behaviour::*hook)(), const char* hookName) {
    // Exceptions end here, so one failing hook does not cut short the walk that called it. Callers
    // set their flags before the call, and a hook that threw counts as having run.
    try {
        (b.*hook)();
    } catch (const std::exception& ex) {
        logError(std::string(hookName) + " of " + ComponentRegistry::typeName(b) + " on '" +
                 b.gameObject().path() + "' threw: " + ex.what());
    } catch (...) {
        logError(std::string(hookName) + " of " + ComponentRegistry::typeName(b) + " on '" +
                 b.gameObject().path() + "' threw an exception");
    }
}

void EngineImpl::awakeBehaviour(Behaviour& b) {
    if (b.awoken_)
        return;
    // Flag, order and list entry are in place before the hook runs, so a nested activation cannot
    // wake the behaviour twice, and a setEnabled() inside awake() already reaches
    // refreshEnabled().
    b.awoken_ = true;
    b.awakeOrder_ = nextAwakeOrder++;
    b.updateIndex_ = static_cast<int>(updateList.size());
    updateList.push_back(&b);
    call(b, &Behaviour::awake, "awake");
}

void EngineImpl::refreshEnabled(Behaviour& b) {
    if (!b.awoken_)
        return;
    // The wanted state is compared with enabledCalled_, the last state reported, so repeated calls
    // do nothing and the two hooks alternate. The flag changes before the hook is called, which
    // lets a hook switch its own behaviour again without getting the same call twice.
    bool should = b.isActiveAndEnabled();
    if (should && !b.enabledCalled_) {
        b.enabledCalled_ = true;
        addTick(b);
        if (!b.started_)
            startQueue.emplace_back(&b); // start() waits for the first frame it is on in

        call(b, &Behaviour::onEnable, "onEnable");
    } else if (!should && b.enabledCalled_) {
        b.enabledCalled_ = false;
        removeTick(b);
        call(b, &Behaviour::onDisable, "onDisable");
    }
}

namespace {
constexpr uint8_t idleBoth = EngineImpl::idleUpdate | EngineImpl::idleLateUpdate;

// Finds the first entry whose order is not below the given one. Blanked entries keep their order,
// so the list stays sorted for this search.
auto tickPlace(std::vector<EngineImpl::Tick>& list, uint64_t order) {
    return std::lower_bound(list.begin(), list.end(), order,
                            [](const EngineImpl::Tick& t, uint64_t o) { return t.order < o; });
}
} // namespace

void EngineImpl::addTick(Behaviour& b) {
    if (b.ticking_ || (b.idleHooks_ & idleBoth) == idleBoth)
        return;
    b.ticking_ = true;
    auto at = tickPlace(tickList, b.awakeOrder_);
    if (at != tickList.end() && at->order == b.awakeOrder_) {
        at->behaviour = &b; // left during this walk and back before its end
        return;
    }
    tickList.insert(at, {b.awakeOrder_, &b});
    // Tells a walk in progress that its index may now point at a different entry.
    ++tickListInserts;
}

void EngineImpl::removeTick(Behaviour& b) {
    if (!b.ticking_)
        return;
    b.ticking_ = false;
    auto at = tickPlace(tickList, b.awakeOrder_);
    if (at != tickList.end() && at->behaviour == &b) {
        // Blanked and not erased, so the positions a running walk relies on stay put, and
        // addTick() can take the same slot again.
        at->behaviour = nullptr;
        tickListHoles = true;
    }
}

void EngineImpl::compactTicks() {
    if (!tickListHoles || iteratingUpdates != 0)
        return;
    std::erase_if(tickList, [](const Tick& t) { return !t.behaviour; });
    tickListHoles = false;
}

void EngineImpl::runTicks(void (Behaviour::*hook)(), uint8_t idleBit, const char* hookName) {
    compactTicks();
    ++iteratingUpdates;
    // Walked by awake order: a behaviour turned on during the walk is called this frame when
    // it woke after the one being called, as when every behaviour was walked.
    size_t i = 0;
    uint64_t last = 0, inserts = tickListInserts;
    for (;;) {
        if (inserts != tickListInserts) {
            // After an insert the place is found again from the order last visited. If 7 was last
            // and 3 has just been inserted in front, the search for 8 lands on the first entry
            // beyond 7, so 7 is not called twice and 3 waits for the next walk.
            i = static_cast<size_t>(tickPlace(tickList, last + 1) - tickList.begin());
            inserts = tickListInserts;
        }
        if (i >= tickList.size())
            break;
        // Taken as a copy, because a hook that wakes or enables something can make the list
        // reallocate.
        const Tick t = tickList[i++];
        last = t.order;
        Behaviour* b = t.behaviour;
        // Checked at the moment of the call, since an earlier hook in this walk may have disabled
        // or destroyed this behaviour. One that has not had its start() yet is passed over.
        if (!b || !b->started_ || (b->idleHooks_ & idleBit) || !b->isActiveAndEnabled())
            continue;
        call(*b, hook, hookName);
        ++stats.updatesCalled;
    }
    --iteratingUpdates;
    // Behaviours idle in both hooks leave the list for good (their type does not change).
    if (iteratingUpdates == 0)
        for (Tick& t : tickList)
            if (t.behaviour && (t.behaviour->idleHooks_ & idleBoth) == idleBoth) {
                // With both idle bits set addTick() refuses the behaviour, so enabling it again
                // later does not bring it back.
                t.behaviour->ticking_ = false;
                t.behaviour = nullptr;
                tickListHoles = true;
            }
}

void EngineImpl::removeFromUpdates(Behaviour& b) {
    // The slot must still hold this very behaviour before it is blanked. Gaps are closed, and the
    // indices renumbered, in runUpdates().
    if (b.updateIndex_ >= 0 && static_cast<size_t>(b.updateIndex_) < updateList.size() &&
        updateList[b.updateIndex_] == &b) {
        updateList[b.updateIndex_] = nullptr;
        updateListHoles = true;
    }
    b.updateIndex_ = -1;
    removeTick(b);
    stopRoutinesOf(b);
}

// ---- hierarchy ----

std::unique_ptr<GameObject> EngineImpl::detach(GameObject& o) {
    auto& s = o.siblings();
    // The parent is told while parent_ still points to it; the link is cleared further down.
    if (o.parent_)
        o.parent_->markLayout(GameObject::LayoutChange::Content);
    auto it = std::find_if(s.begin(), s.end(), [&](auto& p) { return p.get() == &o; });
    // Relies on the object being in its sibling list. Ownership passes to the caller, who decides
    // whether the subtree is attached elsewhere or deleted.
    std::unique_ptr<GameObject> owned = std::move(*it);
    s.erase(it);
    o.parent_ = nullptr;
    return owned;
}

void EngineImpl::attach(std::unique_ptr<GameObject> root, GameObject* parent) {
    // The reference outlives the move below, because moving the unique_ptr changes the owner and
    // not the object's address.
    GameObject& o = *root;
    o.parent_ = parent;
    if (parent)
        parent->children_.push_back(std::move(root));
    else
        roots.push_back(std::move(root));
    std::vector<GameObject*> all;
    // The whole subtree is flagged before refreshActive() runs, as that function counts an object
    // as active only when it is attached.
    collectSubtree(o, all);
    for (GameObject* g : all)
        g->attached_ = true;
    // An object moved under a dying parent dies with it.
    if (parent && parent->pendingDestroy_)
        for (GameObject* g : all)
            g->pendingDestroy_ = true;
    refreshActive(o);
    o.markLayout(GameObject::LayoutChange::Resized);
}

void EngineImpl::refreshActive(GameObject& top) {
    std::vector<GameObject*> all;
    collectSubtree(top, all);
    std::vector<GameObject*> activated, deactivated;
    for (GameObject* g : all) {
        // In pre-order the parent's flag has already been brought up to date, so one pass carries
        // a change all the way down. A root counts as having an active parent.
        bool parentActive = g->parent_ ? g->parent_->activeInHierarchy_ : true;
        bool now = g->attached_ && g->activeSelf_ && parentActive;
        if (now == g->activeInHierarchy_)
            continue;
        g->activeInHierarchy_ = now;
        (now ? activated : deactivated).push_back(g);
    }
    // What comes in is laid out (its layouts did not run while it was out); what goes out
    // leaves its parent's layout.
    for (GameObject* g : activated)
        g->markLayout(GameObject::LayoutChange::Content);
    // If the top object itself went out it is first in the list. Otherwise the parent's layout has
    // lost nothing and needs no mark.
    if (!deactivated.empty() && deactivated.front() == &top)
        top.markLayout(GameObject::LayoutChange::Moved);
    for (Behaviour* b : behavioursOf(deactivated)) {
        // Routines end before onDisable() runs, so that hook already finds them stopped.
        stopRoutinesOf(*b);
        refreshEnabled(*b);
    }
    // Every awake of the newly active objects before any of their onEnable.
    auto woken = behavioursOf(activated);
    for (Behaviour* b : woken)
        if (b->gameObject().activeInHierarchy_ && !b->isPendingDestroy())
            awakeBehaviour(*b);
    for (Behaviour* b : woken)
        refreshEnabled(*b);
    reap();
}

// ---- destroy ----

void EngineImpl::markDestroyed(GameObject& o) {
    if (o.pendingDestroy_)
        return;
    std::vector<GameObject*> all;
    collectSubtree(o, all);
    o.markLayout(GameObject::LayoutChange::Moved); // its parent's layout leaves it out now
    // Flagging the subtree makes isActiveAndEnabled() false for its behaviours at once, so the
    // running walk skips them. Their onDisable() and onDestroy() wait until deleteObject() at the
    // end of the frame.
    for (GameObject* g : all)
        g->pendingDestroy_ = true;
    for (Behaviour* b : behavioursOf(all))
        stopRoutinesOf(*b);
    pendingObjects.push_back(Ref<GameObject>(&o));
    reap();
}

void EngineImpl::deleteObject(GameObject& o) {
    std::vector<GameObject*> all;
    collectSubtree(o, all);
    auto behaviours = behavioursOf(all);
    // Two passes over the subtree: each onDisable() runs before the first onDestroy(), while the
    // objects still exist and can be reached from the hooks. Clearing enabledCalled_ first keeps
    // onDisable() from running a second time.
    for (Behaviour* b : behaviours) {
        stopRoutinesOf(*b);
        if (b->enabledCalled_) {
            b->enabledCalled_ = false;
            call(*b, &Behaviour::onDisable, "onDisable");
        }
    }
    for (Behaviour* b : behaviours)
        if (b->awoken_)
            call(*b, &Behaviour::onDestroy, "onDestroy");
    reap();
    // Taken out of the sibling list before deletion, so the destructors run when the tree no
    // longer contains the object.
    std::unique_ptr<GameObject> owned = detach(o);
    owned.reset();
}

void EngineImpl::deleteComponent(Component& c) {
    GameObject& o = c.gameObject();
    if (auto* b = dynamic_cast<Behaviour*>(&c)) {
        stopRoutinesOf(*b);
        if (b->enabledCalled_) {
            b->enabledCalled_ = false;
            call(*b, &Behaviour::onDisable, "onDisable");
        }
        if (b->awoken_)
            call(*b, &Behaviour::onDestroy, "onDestroy");
        reap();
    }
    auto& list = o.components_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &c; });
    if (it != list.end()) {
        // Held here until the block ends, so the component's destructor runs after its entry has
        // left the object's list.
        std::unique_ptr<Component> owned = std::move(*it);
        list.erase(it);
    }
    o.markLayout(GameObject::LayoutChange::Content);
}

void EngineImpl::processDestroys() {
    // Hooks of dying objects may destroy more; those go in the same frame.
    for (int round = 0; round < 100 && (!pendingObjects.empty() || !pendingComponents.empty()); ++round) {
        auto components = std::move(pendingComponents);
        pendingComponents.clear();
        for (auto& r : components)
            if (Component* c = r.get(); c && !c->gameObject().pendingDestroy_)
                deleteComponent(*c);
        auto objects = std::move(pendingObjects);
        pendingObjects.clear();
        for (auto& r : objects)
            if (GameObject* o = r.get())
                deleteObject(*o);
    }
}

// ---- frame phases ----

void EngineImpl::runHooks(FramePhase phase) {
    ++iteratingHooks;
    // The count is fixed up front, so a hook added during the walk is first considered in a later
    // one. Removal only sets a flag meanwhile, and the outermost walk erases the flagged entries.
    size_t n = hooks.size();
    for (size_t i = 0; i < n; ++i) {
        if (hooks[i].removed || hooks[i].phase != phase)
            continue;
        auto fn = hooks[i].fn; // the hook may add hooks and move the vector
        try {
            fn();
        } catch (const std::exception& ex) {
            logError(std::string("frame hook threw: ") + ex.what());
        } catch (...) {
            logError("frame hook threw an exception");
        }
    }
    if (--iteratingHooks == 0)
        std::erase_if(hooks, [](const Hook& h) { return h.removed; });
}

void EngineImpl::runUpdates() {
    if (updateListHoles && iteratingUpdates == 0) {
        // Closing the gaps moves entries, so each stored index is rewritten to match;
        // removeFromUpdates() finds its slot by it.
        std::erase(updateList, nullptr);
        for (size_t i = 0; i < updateList.size(); ++i)
            updateList[i]->updateIndex_ = static_cast<int>(i);
        updateListHoles = false;
    }
    ++iteratingUpdates;
    // Only behaviours woken before this phase start now; later ones wait for the next frame.
    std::vector<Ref<Behaviour>> queue = std::move(startQueue);
    startQueue.clear();
    for (auto& r : queue) {
        Behaviour* b = r.get();
        // A behaviour switched off and on before its first frame is queued twice; started_ makes
        // the second entry do nothing.
        if (!b || b->started_)
            continue;
        // One that went off again is queued anew when it comes back on.
        if (b->isActiveAndEnabled()) {
            b->started_ = true;
            call(*b, &Behaviour::start, "start");
        }
    }
    --iteratingUpdates;
    // Updates begin after the whole start queue has run, so an update() can count on the start()
    // of the others that were due this frame.
    runTicks(&Behaviour::update, idleUpdate, "update");
}

void EngineImpl::runLateUpdates() {
    runTicks(&Behaviour::lateUpdate, idleLateUpdate, "lateUpdate");
}

void EngineImpl::teardown() {
    tearingDown = true;
    for (auto& s : routines)
        if (!s->finished)
            stop(*s);
    reap();
    // onDisable/onDestroy may create objects; give them a few rounds to settle.
    for (int round = 0; round < 8 && !roots.empty(); ++round) {
        // The roots are moved aside so that objects created by the hooks below land in a fresh
        // list and get their own round.
        auto dying = std::move(roots);
        roots.clear();
        std::vector<GameObject*> all;
        for (auto& r : dying)
            collectSubtree(*r, all);
        auto behaviours = behavioursOf(all);
        for (Behaviour* b : behaviours)
            if (b->enabledCalled_) {
                b->enabledCalled_ = false;
                call(*b, &Behaviour::onDisable, "onDisable");
            }
        for (Behaviour* b : behaviours)
            if (b->awoken_)
                call(*b, &Behaviour::onDestroy, "onDestroy");
        for (auto& s : routines)
            if (!s->finished)
                stop(*s);
        reap();
        // The objects are freed after the routines started by those last hooks have been stopped
        // as well.
        dying.clear();
    }
    if (!roots.empty())
        logWarning(
            "engine shutdown: objects kept being created while destroying; deleting them without hooks");
    roots.clear();
    pendingObjects.clear();
    pendingComponents.clear();
}

// ---- Engine ----

Engine::Engine(EngineSettings settings) : impl_(std::make_unique<EngineImpl>(*this, settings)) {
    registerBuiltInComponents();
    liveEngines().push_back(this);
    currentEngine() = this;
}

Engine::~Engine() {
    // The hooks run here while impl_ is still in place, so they can go on using the engine.
    impl_->teardown();
    impl_.reset();
    std::erase(liveEngines(), this);
    if (currentEngine() == this)
        currentEngine() = liveEngines().empty() ? nullptr : liveEngines().back();
}

Engine* Engine::current() {
    return currentEngine();
}

void Engine::makeCurrent() {
    currentEngine() = this;
}

void Engine::step() {
    EngineImpl& e = *impl_;
    auto now = std::chrono::steady_clock::now();
    // The first frame has no earlier frame to measure from, so it takes the configured step even
    // with a real-time clock.
    if (e.settings.fixedTimeStep || e.frame == 0) {
        e.deltaTime = static_cast<float>(e.settings.frameStep);
    } else {
        double real = std::chrono::duration<double>(now - e.lastFrameReal).count();
        // A long stall does not turn into one huge step: after 5 seconds without a frame the delta
        // is still only a third of a second.
        e.deltaTime = static_cast<float>(std::clamp(real, 0.0, 1.0 / 3.0));
    }
    e.lastFrameReal = now;
    e.frame += 1;
    // In fixed mode the double step is added and not its float copy, so rounding does not build up
    // in the clock.
    e.time += e.settings.fixedTimeStep ? e.settings.frameStep : e.deltaTime;
    // The small addition makes up for rounding just below a whole step: a quotient of 2.9999999
    // counts as 3 and not 2.
    e.fixedSteps = static_cast<uint64_t>(std::floor(e.time / fixedDeltaTime + 1e-6));
    e.stats = {};

    // The order matters: canvases are fitted before pointers are dispatched against them, late
    // updates see what updates and routines did, and destruction comes last so that pointers to
    // dying objects stay valid through the frame.
    e.runHooks(FramePhase::BeginFrame);
    e.input.beginFrame();
    e.fitCanvases();
    e.dispatchPointers();
    e.runUpdates();
    e.runRoutines(RoutinePhase::Update);
    e.runLateUpdates();
    e.runHooks(FramePhase::Tweens);
    e.runHooks(FramePhase::Render);
    e.runRoutines(RoutinePhase::EndOfFrame);
    e.runHooks(FramePhase::Present);
    e.processDestroys();
}

Engine::FrameStats& Engine::frameStats() {
    return impl_->stats;
}

const Engine::FrameStats& Engine::frameStats() const {
    return impl_->stats;
}

std::vector<Engine::LayoutMark> Engine::takeLayoutMarks() {
    std::vector<Ref<GameObject>> marked = std::move(impl_->layoutMarked);
    impl_->layoutMarked.clear();
    std::vector<LayoutMark> out;
    out.reserve(marked.size());
    // Clearing the marks on the first visit means an object listed twice is reported once. Objects
    // deleted since they were marked are dropped.
    for (const Ref<GameObject>& r : marked)
        if (GameObject* o = r.get(); o && o->layoutMarks_) {
            out.push_back({o, (o->layoutMarks_ & EngineImpl::layoutOwn) != 0,
                           (o->layoutMarks_ & EngineImpl::layoutParent) != 0});
            o->layoutMarks_ = 0;
        }
    impl_->stats.layoutMarks += out.size();
    return out;
}

double Engine::time() const {
    return impl_->time;
}
float Engine::deltaTime() const {
    return impl_->deltaTime;
}
uint64_t Engine::frameCount() const {
    return impl_->frame;
}
double Engine::realtimeSinceStartup() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - impl_->realStart).count();
}
uint64_t Engine::fixedStepCount() const {
    return impl_->fixedSteps;
}

void Engine::setFixedTimeStep(bool fixed, double frameStep) {
    impl_->settings.fixedTimeStep = fixed;
    // A zero or negative step leaves the previous one in force while the mode still changes.
    if (frameStep > 0)
        impl_->settings.frameStep = frameStep;
}

bool Engine::fixedTimeStep() const {
    return impl_->settings.fixedTimeStep;
}

int Engine::addFrameHook(FramePhase phase, std::function<void()> hook) {
    int id = impl_->nextHookId++;
    impl_->hooks.push_back({id, phase, std::move(hook)});
    return id;
}

void Engine::removeFrameHook(int id) {
    auto& hooks = impl_->hooks;
    for (auto& h : hooks)
        if (h.id == id)
            h.removed = true;
    if (impl_->iteratingHooks == 0)
        std::erase_if(hooks, [](const EngineImpl::Hook& h) { return h.removed; });
}

void Engine::setScreenSize(Vec2f pixels) {
    // The negated form also turns away NaN, which would pass a plain test for values at or below
    // zero.
    if (!(pixels.x > 0 && pixels.y > 0)) {
        logWarning("setScreenSize: ignoring a non-positive size");
        return;
    }
    impl_->settings.screenSize = pixels;
    impl_->fitCanvases();
}

Vec2f Engine::screenSize() const {
    return impl_->settings.screenSize;
}

GameObject* Engine::createObject(std::string name, GameObject* parent) {
    if (parent && &parent->engine() != this) {
        logError("createObject: the parent belongs to another engine; '" + name + "' not created");
        return nullptr;
    }
    auto owned = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* o = owned.get();
    impl_->attach(std::move(owned), parent);
    return o;
}

void Engine::destroy(GameObject* object) {
    if (!object || !object->attached_)
        return;
    if (object->engine_ != this) {
        logError("destroy: '" + object->path() + "' belongs to another engine; not destroyed");
        return;
    }
    impl_->markDestroyed(*object);
}

void Engine::destroy(Component* component) {
    if (!component || component->pendingDestroy_ || !component->owner_)
        return;
    if (component->owner_->engine_ != this) {
        logError("destroy: a component of '" + component->owner_->path() +
                 "' belongs to another engine; not destroyed");
        return;
    }
    // Set before the routines are stopped, so the component already counts as inactive and a
    // second destroy() returns early. The deletion itself waits for processDestroys().
    component->pendingDestroy_ = true;
    if (auto* b = dynamic_cast<Behaviour*>(component)) {
        impl_->stopRoutinesOf(*b);
        impl_->reap();
    }
    impl_->pendingComponents.push_back(Ref<Component>(component));
}

namespace {
GameObject* findActiveByName(GameObject& o, std::string_view name) {
    // An inactive object hides everything below it, so the search does not go further down.
    if (!o.activeInHierarchy())
        return nullptr;
    if (o.name() == name && !o.isPendingDestroy())
        return &o;
    for (size_t i = 0; i < o.childCount(); ++i)
        if (GameObject* hit = findActiveByName(*o.child(i), name))
            return hit;
    return nullptr;
}
} // namespace

GameObject* Engine::find(std::string_view nameOrPath) const {
    if (nameOrPath.find('/') == std::string_view::npos) {
        for (auto& r : impl_->roots)
            if (GameObject* hit = findActiveByName(*r, nameOrPath))
                return hit;
        return nullptr;
    }
    if (nameOrPath.front() == '/')
        nameOrPath.remove_prefix(1);
    // For "/A/B/C" the root name is "A" and the rest "B/C". Unlike the search by plain name, the
    // root is not required to be active.
    size_t slash = nameOrPath.find('/');
    std::string_view rootName = nameOrPath.substr(0, slash);
    std::string_view rest =
        slash == std::string_view::npos ? std::string_view{} : nameOrPath.substr(slash + 1);
    // Roots may share a name, so a root without the wanted child does not end the search.
    for (auto& r : impl_->roots)
        if (r->name() == rootName && !r->isPendingDestroy())
            if (GameObject* hit = r->findChild(rest))
                return hit;
    return nullptr;
}

size_t Engine::rootCount() const {
    return impl_->roots.size();
}

GameObject* Engine::root(size_t index) const {
    return index < impl_->roots.size() ? impl_->roots[index].get() : nullptr;
}

Input& Engine::input() {
    return impl_->input;
}

void Engine::applicationQuit() {
    if (impl_->quitCalled)
        return;
    impl_->quitCalled = true;
    // Gathered as Refs before the first call, because the hooks may wake or destroy behaviours and
    // so change the list. Disabled behaviours that have woken are told too.
    std::vector<Ref<Behaviour>> all;
    for (Behaviour* b : impl_->updateList)
        if (b)
            all.emplace_back(b);
    for (auto& r : all)
        if (Behaviour* b = r.get())
            EngineImpl::call(*b, &Behaviour::onApplicationQuit, "onApplicationQuit");
}

void Engine::applicationPause(bool paused) {
    if (paused == paused_)
        return;
    // Stored before the hooks run, so a nested call with the same value returns at once.
    paused_ = paused;
    std::vector<Ref<Behaviour>> all;
    for (Behaviour* b : impl_->updateList)
        if (b)
            all.emplace_back(b);
    for (auto& r : all)
        if (Behaviour* b = r.get())
            b->onApplicationPause(paused);
}

float Time::deltaTime() {
    // Without a current engine these accessors give zero, so code running outside a scene can call
    // them.
    return Engine::current() ? Engine::current()->deltaTime() : 0.0f;
}
double Time::time() {
    return Engine::current() ? Engine::current()->time() : 0.0;
}
uint64_t Time::frameCount() {
    return Engine::current() ? Engine::current()->frameCount() : 0;
}
double Time::realtimeSinceStartup() {
    return Engine::current() ? Engine::current()->realtimeSinceStartup() : 0.0;
}

Input& input() {
    // Stands in when no engine is current, so callers get a valid reference in either case.
    static Input idle;
    return Engine::current() ? Engine::current()->input() : idle;
}

namespace {
void registerBuiltInComponents() {
    static bool done = false;
    // The registry serves the whole process, so the second and later engines have nothing to add.
    if (done)
        return;
    done = true;
    ComponentRegistry::add<Canvas>("Canvas");
    ComponentRegistry::add<CanvasGroup>("CanvasGroup");
    ComponentRegistry::add<RectMask>("RectMask");
    ComponentRegistry::add<Graphic>("Graphic");
}
} // namespace

} // namespace plat
