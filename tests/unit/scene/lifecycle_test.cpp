// Behaviour lifecycle order, activation, deferred destroy and stale references.
#include "scene_test_support.h"

using namespace plat;
using scenetest::Recorder;
using Lines = std::vector<std::string>;

namespace {

// Recorder writes each hook call to the fixture's log as "object:hook", so the tests compare whole
// sequences and notice extra calls as well as missing ones.
class Lifecycle : public scenetest::SceneTest {};

TEST_F(Lifecycle, HooksRunInFrameOrderAcrossTheLifetime) {
    GameObject* a = make("a");
    a->addComponent<Recorder>();
    EXPECT_EQ(log.lines, (Lines{"a:awake", "a:onEnable"})); // at once on an active object

    log.clear();
    step(2);
    // start waits for the first frame and runs once; the second frame has just update and
    // lateUpdate.
    EXPECT_EQ(log.lines, (Lines{"a:start", "a:update", "a:lateUpdate", "a:update", "a:lateUpdate"}));

    log.clear();
    a->setActive(false);
    step();
    a->setActive(true);
    EXPECT_EQ(log.lines, (Lines{"a:onDisable", "a:onEnable"})); // no update while inactive, no second awake

    log.clear();
    engine.destroy(a);
    EXPECT_TRUE(log.lines.empty()); // deferred
    // The deletion happens within this frame, and the behaviour is disabled before it is told of
    // its destruction.
    step();
    EXPECT_EQ(log.lines, (Lines{"a:onDisable", "a:onDestroy"})); // destroyed objects get no more updates
}

TEST_F(Lifecycle, InactiveObjectsWakeOnFirstActivationOnly) {
    GameObject* parent = make("parent");
    parent->setActive(false);
    // The child is active by its own flag but not in the hierarchy, so its component must not wake
    // yet.
    GameObject* child = make("child", parent);
    child->addComponent<Recorder>();
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    EXPECT_TRUE(log.lines.empty());

    // Waking depends on the whole chain of parents, so switching on the parent wakes the child.
    parent->setActive(true);
    EXPECT_EQ(log.lines, (Lines{"child:awake", "child:onEnable"}));

    // A behaviour that never woke gets no onDestroy.
    log.clear();
    GameObject* sleeper = make("sleeper");
    sleeper->setActive(false);
    sleeper->addComponent<Recorder>();
    engine.destroy(sleeper);
    step();
    EXPECT_EQ(log.only("onDestroy"), Lines{});
}

TEST_F(Lifecycle, EnabledFlagDrivesEnableDisableButNotRoutinesOrAwake) {
    GameObject* a = make("a");
    auto* r = a->addComponent<Recorder>();
    log.clear();
    // Switched off before its first frame, so start has not run yet and stays due until the
    // behaviour is enabled again.
    r->setEnabled(false);
    step();
    r->setEnabled(true);
    step();
    // There is no awake here: it ran inside addComponent, before the log was cleared, and enabling
    // does not repeat it.
    EXPECT_EQ(log.lines, (Lines{"a:onDisable", "a:onEnable", "a:start", "a:update", "a:lateUpdate"}));
}

TEST_F(Lifecycle, WholeTreeAwakesBeforeAnyOnEnableWhenActivated) {
    GameObject* root = make("root");
    root->setActive(false);
    // The kid's component is added first on purpose: the expected order follows the tree, parent
    // before child, not the order of adding.
    make("kid", root)->addComponent<Recorder>();
    root->addComponent<Recorder>();
    root->setActive(true);
    // Every awake comes before the first onEnable, so an onEnable hook can count on the others in
    // the tree being awake.
    EXPECT_EQ(log.lines, (Lines{"root:awake", "kid:awake", "root:onEnable", "kid:onEnable"}));
}

TEST_F(Lifecycle, InstantiateClonesTreeComponentsAndRemapsInnerReferences) {
    GameObject* outside = make("outside");
    GameObject* src = make("card");
    GameObject* label = make("label", src);
    src->transform().setSizeDelta({40, 20});
    label->setActive(false);
    auto* inner = src->addComponent<Recorder>();
    // One reference points inside the copied tree and the other outside it; the copy has to treat
    // them differently.
    inner->target = label;
    auto* outer = label->addComponent<Recorder>();
    outer->target = outside;
    // Copying looks component types up in the registry; the next test shows an unregistered type
    // being refused.
    ComponentRegistry::add<Recorder>("Recorder");
    log.clear();

    // The second argument becomes the parent of the copy.
    GameObject* copy = engine.instantiate(*src, outside);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "card(Clone)");
    EXPECT_EQ(copy->parent(), outside);
    EXPECT_EQ(copy->transform().sizeDelta(), (Vec2f{40, 20}));
    GameObject* copyLabel = copy->findChild("label");
    ASSERT_NE(copyLabel, nullptr);
    EXPECT_FALSE(copyLabel->activeSelf());
    EXPECT_EQ(copy->getComponent<Recorder>()->target.get(), copyLabel);         // inside: remapped
    EXPECT_EQ(copyLabel->getComponent<Recorder>()->target.get(), outside);      // outside: kept
    EXPECT_EQ(src->getComponent<Recorder>()->target.get(), label);              // source untouched
    EXPECT_EQ(log.lines, (Lines{"card(Clone):awake", "card(Clone):onEnable"})); // the inactive label sleeps
}

TEST_F(Lifecycle, InstantiateRefusesComponentsItCannotCopy) {
    struct Unregistered : Behaviour {};
    GameObject* src = make("src");
    src->addComponent<Unregistered>();
    LogCapture capture;
    // Compared after the failure to show that no half-built copy stays among the roots.
    size_t roots = engine.rootCount();
    EXPECT_EQ(engine.instantiate(*src), nullptr);
    EXPECT_TRUE(capture.contains(LogLevel::Error, "cannot be copied"));
    EXPECT_EQ(engine.rootCount(), roots);
}

TEST_F(Lifecycle, RefsGoNullOnlyWhenTheObjectIsDeleted) {
    GameObject* a = make("a");
    GameObject* child = make("child", a);
    auto* r = child->addComponent<Recorder>();
    // References of two types, to the root object, its child and a component, because destroying
    // the root must clear them all.
    Ref<GameObject> ra(a), rc(child);
    Ref<Recorder> rr(r);
    engine.destroy(a);
    // destroy only marks the tree. The pointers stay valid until the step that deletes it.
    EXPECT_EQ(ra.get(), a);
    EXPECT_TRUE(a->isPendingDestroy());
    EXPECT_TRUE(child->isPendingDestroy());
    EXPECT_EQ(engine.find("a"), nullptr); // dying objects are not found
    step();
    EXPECT_EQ(ra.get(), nullptr);
    EXPECT_EQ(rc.get(), nullptr);
    EXPECT_EQ(rr.get(), nullptr);
    EXPECT_FALSE(ra);
    // Tells a reference whose object died from one that was never set, though both read as null.
    EXPECT_TRUE(ra.wasSet());

    // A new object in a reused slot does not revive old refs.
    GameObject* b = make("b");
    // Comparing the slot alone would let the old reference find the new object.
    EXPECT_EQ(ra.get(), nullptr);
    EXPECT_EQ(Ref<GameObject>(b).get(), b);
}

TEST_F(Lifecycle, DestroyingAComponentRemovesOnlyIt) {
    GameObject* a = make("a");
    auto* r = a->addComponent<Recorder>();
    Ref<Recorder> rr(r);
    engine.destroy(r);
    // The second request must not queue another removal, or onDestroy would appear twice below.
    engine.destroy(r); // twice is harmless
    log.clear();
    step();
    EXPECT_EQ(log.lines, (Lines{"a:onDisable", "a:onDestroy"}));
    EXPECT_EQ(rr.get(), nullptr);
    EXPECT_EQ(a->getComponent<Recorder>(), nullptr);
    // The object itself outlives its component.
    EXPECT_NE(engine.find("a"), nullptr);
}

TEST_F(Lifecycle, MutationsDuringUpdateAreSafe) {
    GameObject* holder = make("holder");
    GameObject* other = make("other");
    GameObject* self = make("self");
    other->addComponent<Recorder>();
    auto* r = self->addComponent<Recorder>();
    int spawned = 0;
    // Runs in the middle of the engine's pass over the behaviours, so the pass has to cope with
    // its own list changing. The locals captured by reference outlive the step that calls this.
    r->onUpdate = [&](Recorder& me) {
        // Re-parent, destroy itself and another, and create new objects mid-iteration.
        other->setParent(holder);
        engine.destroy(other);
        engine.destroy(&me.gameObject());
        engine.createObject("spawn" + std::to_string(++spawned))->addComponent<Recorder>();
    };
    step();
    EXPECT_EQ(engine.find("self"), nullptr);
    EXPECT_EQ(engine.find("holder/other"), nullptr);
    // The callback ran once: its owner is deleted at the end of that frame.
    EXPECT_EQ(spawned, 1);
    log.clear();
    step();
    // The spawned object is the only one left with a Recorder, and by this frame it takes part
    // normally.
    EXPECT_EQ(log.only("update"), (Lines{"spawn1:update"}));
}

// A frame calls only the behaviours that are on and have per-frame work, in the order they
// woke, whatever was switched off and on between: many idle or disabled behaviours cost it
// nothing.
TEST_F(Lifecycle, AFrameCallsOnlyBusyBehavioursInAwakeOrder) {
    // Overrides no hook, so it stands for a behaviour without per-frame work.
    class Idle : public Behaviour {};
    GameObject* a = make("a");
    GameObject* b = make("b");
    GameObject* c = make("c");
    auto* ra = a->addComponent<Recorder>();
    b->addComponent<Recorder>();
    auto* rc = c->addComponent<Recorder>();
    for (int i = 0; i < 500; ++i) {
        make("idle")->addComponent<Idle>();
        make("off")->addComponent<Recorder>()->setEnabled(false);
    }
    // Gets the start calls out of the way, so the measured frame below holds nothing but updates.
    step(2);
    log.clear();
    step();
    EXPECT_EQ(log.only("update"), (Lines{"a:update", "b:update", "c:update"}));
    // Three busy behaviours with two hooks each make 6; the 500 idle and 500 disabled ones add
    // nothing.
    EXPECT_EQ(engine.frameStats().updatesCalled, 6u) << "update and lateUpdate of the three busy ones";

    // Back on after being off, a behaviour keeps its place in the order; one switched on by
    // an earlier one's update is called in that same frame.
    ra->setEnabled(false);
    rc->setEnabled(false);
    step();
    ra->setEnabled(true);
    // a woke before c, so c is switched on while its turn in this frame is still ahead.
    ra->onUpdate = [&](Recorder&) { rc->setEnabled(true); };
    log.clear();
    step();
    EXPECT_EQ(log.only("update"), (Lines{"a:update", "b:update", "c:update"}));

    // Woken while off, it starts once it is on.
    GameObject* late = make("late");
    auto* rl = late->addComponent<Recorder>();
    rl->setEnabled(false);
    step(2);
    log.clear();
    rl->setEnabled(true);
    step();
    // All starts come before the first update of the frame. The new behaviour woke last, so it is
    // last in both passes.
    EXPECT_EQ(log.lines,
              (Lines{"late:onEnable", "late:start", "a:update", "b:update", "c:update", "late:update",
                     "a:lateUpdate", "b:lateUpdate", "c:lateUpdate", "late:lateUpdate"}));
}

TEST_F(Lifecycle, HookExceptionsAreLoggedAndTheFrameGoesOn) {
    GameObject* a = make("a");
    GameObject* b = make("b");
    // The thrower is first in the order, so b's update shows that the pass goes on after the
    // exception.
    a->addComponent<Recorder>()->onUpdate = [](Recorder&) { throw std::runtime_error("boom"); };
    b->addComponent<Recorder>();
    LogCapture capture;
    log.clear();
    step();
    EXPECT_TRUE(capture.contains(LogLevel::Error, "boom"));
    EXPECT_EQ(log.only("update"), (Lines{"a:update", "b:update"}));
    // Two entries: the behaviour that threw still gets its lateUpdate.
    EXPECT_EQ(log.only("lateUpdate").size(), 2u);
}

TEST_F(Lifecycle, ApplicationQuitReachesEveryAwokenBehaviourOnce) {
    make("a")->addComponent<Recorder>();
    GameObject* off = make("off");
    off->addComponent<Recorder>();
    off->setActive(false); // awoken, then deactivated: still told
    GameObject* never = make("never");
    never->setActive(false);
    // Added under an inactive object, so it never wakes and is not told about the quit.
    never->addComponent<Recorder>();
    log.clear();
    engine.applicationQuit();
    // The second call must add nothing to the log.
    engine.applicationQuit();
    EXPECT_EQ(log.lines, (Lines{"a:onApplicationQuit", "off:onApplicationQuit"}));
}

TEST_F(Lifecycle, EngineShutdownDisablesAndDestroysEverything) {
    {
        // A separate engine, so that its destructor runs at the end of the block while the
        // fixture's log is still there to read.
        Engine local(settings());
        GameObject* o = local.createObject("o");
        o->addComponent<Recorder>();
        local.createObject("kid", o)->addComponent<Recorder>();
        log.clear();
    }
    // Everything is disabled before anything is destroyed, so no onDisable hook meets a destroyed
    // neighbour. Both passes go from parent to child.
    EXPECT_EQ(log.lines, (Lines{"o:onDisable", "kid:onDisable", "o:onDestroy", "kid:onDestroy"}));
}

TEST_F(Lifecycle, HierarchyEditsKeepOrderAndRefuseCycles) {
    GameObject* p = make("p");
    GameObject* a = make("a", p);
    GameObject* b = make("b", p);
    GameObject* c = make("c", p);
    // Joins the child names in sibling order, so a single string shows the whole arrangement.
    auto names = [&] {
        std::string s;
        for (size_t i = 0; i < p->childCount(); ++i)
            s += p->child(i)->name();
        return s;
    };
    c->setAsFirstSibling();
    EXPECT_EQ(names(), "cab");
    c->setAsLastSibling();
    EXPECT_EQ(names(), "abc");
    // The index is the place after the move: taking a out of "abc" leaves "bc", and position 1 in
    // it gives "bac".
    a->setSiblingIndex(1);
    EXPECT_EQ(names(), "bac");
    // An index past the end is clamped to the last place, here 2.
    a->setSiblingIndex(99);
    EXPECT_EQ(names(), "bca");
    EXPECT_EQ(a->siblingIndex(), 2u);

    LogCapture capture;
    // Accepting this would make a loop of parents. It is refused with an error and p stays a root.
    p->setParent(a); // under its own child
    EXPECT_EQ(p->parent(), nullptr);
    EXPECT_TRUE(capture.contains(LogLevel::Error, "own subtree"));

    // A null parent turns the object into a root, so it is then found by its bare name.
    b->setParent(nullptr);
    EXPECT_EQ(names(), "ca");
    EXPECT_EQ(engine.find("b"), b);
    EXPECT_EQ(engine.find("p/c"), c);
    // A leading slash is accepted and names the same path from the root.
    EXPECT_EQ(engine.find("/p/a"), a);
    EXPECT_EQ(p->findChild("a"), a);
    EXPECT_EQ(p->findChild("nope/x"), nullptr);
    EXPECT_EQ(a->path(), "p/a");
}

TEST_F(Lifecycle, FindByNameSkipsInactiveButChildPathsDoNot) {
    GameObject* p = make("p");
    GameObject* hidden = make("hidden", p);
    hidden->setActive(false);
    // A bare name is searched among active objects, while a path with a slash reaches inactive
    // children too.
    EXPECT_EQ(engine.find("hidden"), nullptr);
    EXPECT_EQ(engine.find("p/hidden"), hidden);
}

TEST_F(Lifecycle, ReparentingUnderInactiveParentDisablesAndBackEnables) {
    GameObject* off = make("off");
    off->setActive(false);
    GameObject* a = make("a");
    a->addComponent<Recorder>();
    log.clear();
    // The object's own flag does not change; the new parent alone switches it off, and its hooks
    // must run as for any deactivation.
    a->setParent(off);
    EXPECT_FALSE(a->activeInHierarchy());
    a->setParent(nullptr);
    EXPECT_EQ(log.lines, (Lines{"a:onDisable", "a:onEnable"}));
}

} // namespace

namespace {

class FrameOrder : public scenetest::SceneTest {};

// Appends its name to a list in update and lateUpdate; destroys a victim in update.
class Stepper : public Behaviour {
public:
    // Must be set before the first frame, because the hooks use it without a check.
    std::vector<std::string>* out = nullptr;
    std::function<void()> atUpdate;

protected:
    void update() override {
        // Recorded before the callback, so the entry comes ahead of whatever the callback causes.
        out->push_back("update");
        if (atUpdate)
            atUpdate();
    }
    void lateUpdate() override { out->push_back("lateUpdate"); }
    void onDestroy() override { out->push_back("destroyed"); }
};

class PressSpy : public Behaviour, public PointerDownHandler {
public:
    std::vector<std::string>* out = nullptr;
    void onPointerDown(PointerEventData&) override { out->push_back("pointer"); }
};

// Each phase of a frame, input, hooks, routines and deletion, appends to the same list, so one
// comparison fixes their order relative to each other.
TEST_F(FrameOrder, PhasesRunInOrderAndHooksCanBeRemoved) {
    std::vector<std::string> order;
    GameObject* canvas = make("Canvas");
    canvas->addComponent<Canvas>();
    GameObject* target = make("target", canvas);
    // Large enough to lie under the touch injected below.
    target->transform().setSizeDelta({2000, 4000});
    target->addComponent<Graphic>();
    auto* spy = target->addComponent<PressSpy>();
    spy->out = &order;
    GameObject* doomed = make("doomed");
    auto* stepper = doomed->addComponent<Stepper>();
    stepper->out = &order;
    int beginId = engine.addFrameHook(FramePhase::BeginFrame, [&] {
        // The touch is queued before the step but must not be counted yet: a BeginFrame hook runs
        // ahead of the input. The longer text would show the opposite order.
        order.push_back(engine.input().touchCount() ? "begin, touch already applied" : "begin");
    });
    engine.addFrameHook(FramePhase::Tweens, [&] { order.push_back("tweens"); });
    engine.addFrameHook(FramePhase::Render, [&] { order.push_back("render"); });
    engine.addFrameHook(FramePhase::Present, [&] { order.push_back("present"); });
    // The list is passed as a parameter, not captured: parameters are copied into the coroutine's
    // frame, while captures live in the lambda object and could be gone when the routine resumes.
    auto routine = [](std::vector<std::string>* out) -> Routine {
        co_await nextFrame();
        out->push_back("routine");
        co_await endOfFrame();
        out->push_back("endOfFrame");
    };
    // Started ahead of the step, so its wait for the next frame ends in that step, after the
    // updates.
    spy->startRoutine(routine(&order));
    stepper->atUpdate = [&] { engine.destroy(doomed); };
    engine.input().pressTouch(0, {540, 960});
    step();
    EXPECT_EQ(order, (std::vector<std::string>{"begin", "pointer", "update", "routine", "tweens", "render",
                                               "endOfFrame", "present", "destroyed"}))
        << "the object destroyed in update gets no lateUpdate";

    order.clear();
    engine.removeFrameHook(beginId);
    step();
    // The routine has finished, the stepper is deleted and the touch is no longer new, so just the
    // three remaining hooks report.
    EXPECT_EQ(order, (std::vector<std::string>{"tweens", "render", "present"}));
}

TEST_F(FrameOrder, HooksMayAddAndRemoveHooksWhileRunning) {
    std::vector<std::string> order;
    // Declared before the call because the hook reads it by reference, at a time when the returned
    // id has been stored.
    int selfId = 0;
    selfId = engine.addFrameHook(FramePhase::Tweens, [&] {
        order.push_back("once");
        // The hook removes itself while it is being called, so the engine must keep the running
        // callable alive until it returns.
        engine.removeFrameHook(selfId);
        engine.addFrameHook(FramePhase::Tweens, [&] { order.push_back("added"); });
    });
    step(3);
    // A hook added during its own phase first runs in the next frame: the first of the three steps
    // gives "once", the other two "added".
    EXPECT_EQ(order, (std::vector<std::string>{"once", "added", "added"}));
}

} // namespace

namespace {

class Components : public scenetest::SceneTest {};

TEST_F(Components, LookupsWalkUpAndDownHonouringInactiveObjects) {
    GameObject* root = make("root");
    GameObject* mid = make("mid", root);
    GameObject* leaf = make("leaf", mid);
    auto* group = root->addComponent<CanvasGroup>();
    auto* g1 = mid->addComponent<Graphic>();
    auto* g2 = leaf->addComponent<Graphic>();
    // Two of the same type on one object, to check that they come back in the order they were
    // added.
    auto* g3 = leaf->addComponent<Graphic>();

    EXPECT_EQ(leaf->getComponentInParent<CanvasGroup>(), group);
    EXPECT_EQ(leaf->getComponentInParent<Canvas>(), nullptr);
    EXPECT_EQ(leaf->getComponents<Graphic>(), (std::vector<Graphic*>{g2, g3}));
    EXPECT_EQ(root->getComponentInChildren<Graphic>(), g1);
    // The walk starts at the object and goes down, parents before children.
    EXPECT_EQ(root->getComponentsInChildren<Graphic>(), (std::vector<Graphic*>{g1, g2, g3}));
    EXPECT_EQ(root->getComponent<Behaviour>(), group); // base-class lookups work

    mid->setActive(false);
    // With mid off, leaf is inactive through its parent, so no graphic is found unless inactive
    // objects are asked for with true.
    EXPECT_EQ(root->getComponentInChildren<Graphic>(), nullptr);
    EXPECT_EQ(root->getComponentInChildren<Graphic>(true), g1);
    EXPECT_TRUE(root->getComponentsInChildren<Graphic>().empty());
    EXPECT_EQ(root->getComponentsInChildren<Graphic>(true).size(), 3u);
}

} // namespace
