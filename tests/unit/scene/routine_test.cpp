// Routines: each wait, nesting, stopping, and ending with their object.
#include <memory>

#include "scene_test_support.h"

using namespace plat;

namespace {

class Routines : public scenetest::SceneTest {
protected:
    // Every call makes a new root object with a plain Behaviour, since a routine needs a behaviour
    // to run on.
    Behaviour* host(const std::string& name = "host") { return make(name)->addComponent<Behaviour>(); }
    std::vector<std::string> events;
};

// Releases a flag when the routine frame is destroyed, to see locals go.
struct Alive {
    // The bool must outlive the routine. A test's locals go before the fixture's engine does, so a
    // test using this has to end the routine before it returns.
    bool* flag;
    explicit Alive(bool* f) : flag(f) { *f = true; }
    ~Alive() { *flag = false; }
};

// Needs two frames from start to end. The vector is held by reference across the waits and must
// outlive the routine.
Routine childSteps(std::vector<std::string>& ev) {
    ev.push_back("child start");
    co_await nextFrame();
    co_await nextFrame();
    ev.push_back("child end");
}

// Never waits, so whoever awaits it goes on in the same frame. The co_return is what makes it a
// coroutine at all.
Routine instantChild(std::vector<std::string>& ev) {
    ev.push_back("instant");
    co_return;
}

Routine parentOfTwo(std::vector<std::string>& ev) {
    co_await childSteps(ev);
    ev.push_back("parent after child");
    co_await instantChild(ev);
    ev.push_back("parent end");
}

// Has no end of its own: its flag goes false only when the frame is destroyed from outside.
Routine foreverHolding(bool* flag) {
    Alive a(flag);
    while (true)
        co_await nextFrame();
}

// Stays suspended on the child for good, so the two flags show whether stopping the outer routine
// also destroys the one it waits on.
Routine waitingOnForever(bool* flag, bool* childFlag) {
    Alive a(flag);
    co_await foreverHolding(childFlag);
}

// Adds one for each frame it is resumed in, so an unchanged count after a step means that it was
// stopped.
Routine countFrames(int* t) {
    while (true) {
        co_await nextFrame();
        ++*t;
    }
}

// The count is 1 as soon as it starts and reaches 2 only if it is resumed a frame later.
Routine worker(int* n) {
    ++*n;
    co_await nextFrame();
    ++*n;
}

// Starts a routine, stops it and then stops itself, all from inside a running routine. The worker
// is due in the same frame as the stop, so the test relies on boss being resumed first.
Routine boss(Behaviour* me, int* n, bool* flag) {
    Alive a(flag);
    me->startRoutine(worker(n), "worker");
    co_await nextFrame();
    me->stopRoutine("worker");
    me->stopAllRoutines(); // stops itself: it ends at this suspension
    // The frame is destroyed here rather than in the middle of the call above, which releases the
    // Alive local. Reaching the next line means the stop had no effect.
    co_await nextFrame();
    ADD_FAILURE() << "ran past stopAllRoutines";
}

struct WaitCase {
    const char* what;
    // A factory, so that each awaiter is built when its case runs and then moved into the routine.
    std::function<WaitAwaiter()> wait;
    int framesUntilResumed; // frames stepped after the start until the routine goes on
};

TEST_F(Routines, EachWaitResumesInTheExpectedFrame) {
    const WaitCase cases[] = {
        {"next frame", [] { return nextFrame(); }, 1},
        {"half a second at 60 fps", [] { return waitSeconds(0.5); }, 30},
        {"zero seconds", [] { return waitSeconds(0); }, 1},
        {"fixed step of 0.02 s", [] { return nextFixedStep(); },
         2}, // 1/60 s frames: the step ends in frame 2
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Engine fresh(settings()); // each case starts at time 0
        Behaviour* b = fresh.createObject("host")->addComponent<Behaviour>();
        int resumedAt = -1;
        // Takes its data as parameters because the coroutine frame keeps those. Captures would
        // stay in the lambda object, which would then have to outlive the routine.
        auto routine = [](WaitAwaiter w, Engine& e, int& at) -> Routine {
            co_await std::move(w);
            // The routine starts at frame 0 of a new engine, so the frame count equals the number
            // of steps taken: half a second at 1/60 s gives 30.
            at = static_cast<int>(e.frameCount());
        };
        b->startRoutine(routine(k.wait(), fresh, resumedAt));
        // The limit lies above the longest wait of 30 frames. A wait that never ends leaves
        // resumedAt at -1 and fails the check instead of hanging.
        for (int i = 0; i < 40 && resumedAt < 0; ++i)
            fresh.step();
        EXPECT_EQ(resumedAt, k.framesUntilResumed);
    }
}

TEST_F(Routines, RunsAtOnceUpToItsFirstWait) {
    Behaviour* b = host();
    int stage = 0;
    auto r = [](int& s) -> Routine {
        s = 1;
        co_await nextFrame();
        s = 2;
    };
    // The body runs inside startRoutine() up to the first wait, so stage is 1 before any step.
    RoutineHandle h = b->startRoutine(r(stage));
    EXPECT_EQ(stage, 1);
    EXPECT_TRUE(b->isRoutineRunning(h));
    step();
    EXPECT_EQ(stage, 2);
    EXPECT_FALSE(b->isRoutineRunning(h));
}

TEST_F(Routines, EndOfFrameRunsAfterRenderBeforePresent) {
    Behaviour* b = host();
    engine.addFrameHook(FramePhase::Render, [&] { events.push_back("render"); });
    engine.addFrameHook(FramePhase::Present, [&] { events.push_back("present"); });
    auto r = [](std::vector<std::string>& ev) -> Routine {
        // The second wait begins during the end-of-frame phase and must not be met by that same
        // phase. It is due a frame later, and the third frame has no such line left.
        for (int i = 0; i < 2; ++i) {
            co_await endOfFrame();
            ev.push_back("endOfFrame");
        }
    };
    b->startRoutine(r(events));
    step(3);
    EXPECT_EQ(events, (std::vector<std::string>{"render", "endOfFrame", "present", "render", "endOfFrame",
                                                "present", "render", "present"}));
}

TEST_F(Routines, WaitUntilChecksEveryFrame) {
    Behaviour* b = host();
    bool ready = false, done = false;
    auto r = [](bool& ready, bool& done) -> Routine {
        co_await waitUntil([&] { return ready; });
        done = true;
    };
    b->startRoutine(r(ready, done));
    step(5);
    EXPECT_FALSE(done);
    // Changed between two steps; the condition is looked at again in the next one, and the routine
    // goes on in that same frame.
    ready = true;
    step();
    EXPECT_TRUE(done);
}

// "child start" is written within startRoutine(). The first step gets past one wait; the second
// ends the child, and the parent, the instant child and the parent's end follow in that frame.
TEST_F(Routines, NestedRoutineRunsToItsEndBeforeTheParentGoesOn) {
    Behaviour* b = host();
    b->startRoutine(parentOfTwo(events));
    EXPECT_EQ(events, (std::vector<std::string>{"child start"}));
    step(2);
    EXPECT_EQ(events, (std::vector<std::string>{"child start", "child end", "parent after child", "instant",
                                                "parent end"}));
}

// Runs every way of ending a routine against the same setup. A second behaviour on the same object
// runs a routine of the same name, which shows how far each way reaches.
TEST_F(Routines, StoppingEndsTheRoutineAndReleasesItsLocals) {
    enum class How { Handle, Name, All, Deactivate, DestroyObject, DestroyBehaviour, DeactivateParent };
    const std::pair<How, const char*> cases[] = {
        {How::Handle, "by handle"},
        {How::Name, "by name"},
        {How::All, "stopAllRoutines"},
        {How::Deactivate, "deactivating the object"},
        {How::DestroyObject, "destroying the object"},
        {How::DestroyBehaviour, "destroying the behaviour"},
        {How::DeactivateParent, "deactivating a parent"},
    };
    for (auto [how, what] : cases) {
        SCOPED_TRACE(what);
        GameObject* parent = make("parent");
        GameObject* o = make("o", parent);
        Behaviour* b = o->addComponent<Behaviour>();
        bool alive = false, childAlive = false;
        int ticks = 0;
        RoutineHandle h = b->startRoutine(waitingOnForever(&alive, &childAlive), "loop");
        Behaviour* other = o->addComponent<Behaviour>();
        other->startRoutine(countFrames(&ticks), "loop"); // same name, another behaviour
        step();
        // Both flags must be true before the stop, or finding them false afterwards would prove
        // nothing.
        ASSERT_TRUE(alive);
        ASSERT_TRUE(childAlive);
        switch (how) {
        case How::Handle:
            b->stopRoutine(h);
            break;
        case How::Name:
            b->stopRoutine("loop");
            break;
        case How::All:
            b->stopAllRoutines();
            break;
        case How::Deactivate:
            o->setActive(false);
            break;
        case How::DestroyObject:
            engine.destroy(o);
            break;
        case How::DestroyBehaviour:
            engine.destroy(b);
            break;
        case How::DeactivateParent:
            parent->setActive(false);
            break;
        }
        EXPECT_FALSE(alive);      // the frame is destroyed at once
        EXPECT_FALSE(childAlive); // and the routine it waited on with it
        EXPECT_FALSE(b->isRoutineRunning(h));
        int before = ticks;
        step();
        // These three act on the whole object and stop the routines of all its behaviours. The
        // other four concern b alone, so the namesake on the other behaviour ticks once more.
        bool otherStopped =
            how == How::Deactivate || how == How::DestroyObject || how == How::DeactivateParent;
        EXPECT_EQ(ticks, otherStopped ? before : before + 1) << "the other behaviour's routine";
        // Ends the counting routine that may still be running before ticks, which it points to,
        // goes out of scope.
        engine.destroy(parent);
        step();
    }
}

TEST_F(Routines, StartAndStopFromInsideRoutinesAreSafe) {
    Behaviour* b = host();
    int spawned = 0;
    bool selfStoppedLocals = false;
    b->startRoutine(boss(b, &spawned, &selfStoppedLocals), "boss");
    EXPECT_EQ(spawned, 1);
    step(3);
    EXPECT_FALSE(selfStoppedLocals);
    EXPECT_EQ(spawned, 1); // the worker was stopped before its second step
}

TEST_F(Routines, RoutineOutlivingItsTargetSeesTheRefGoNull) {
    Behaviour* b = host();
    GameObject* target = make("target");
    bool sawGone = false;
    // The Ref is taken by value and so lives in the coroutine frame across both waits. The target
    // is destroyed before the first resume.
    auto r = [](Ref<GameObject> t, bool* gone) -> Routine {
        co_await nextFrame();
        co_await nextFrame();
        *gone = !t;
    };
    b->startRoutine(r(Ref<GameObject>(target), &sawGone));
    engine.destroy(target);
    step(2);
    EXPECT_TRUE(sawGone);
}

// Covers two cases: an exception leaving a resumed routine, which step() must log and not pass on,
// and a start on an inactive object.
TEST_F(Routines, ExceptionsAndInactiveStartsAreLoggedNotFatal) {
    LogCapture capture;
    Behaviour* b = host();
    auto thrower = []() -> Routine {
        co_await nextFrame();
        throw std::runtime_error("kaput");
    };
    RoutineHandle h = b->startRoutine(thrower(), "thrower");
    step();
    EXPECT_TRUE(capture.contains(LogLevel::Error, "kaput"));
    EXPECT_FALSE(b->isRoutineRunning(h));

    b->gameObject().setActive(false);
    bool ran = false;
    auto r = [](bool* ran) -> Routine {
        *ran = true;
        co_return;
    };
    // The returned handle tests false and the body does not run even to its first wait: calling
    // the coroutine only creates it, and startRoutine() drops it with a warning.
    EXPECT_FALSE(b->startRoutine(r(&ran)));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(capture.contains(LogLevel::Warning, "routine dropped"));
}

// Sixty frames of 1/60 s make one second, which holds 1 / 0.02 = 50 fixed steps.
TEST_F(Routines, ClockAdvancesByTheFixedStep) {
    step(60);
    EXPECT_EQ(engine.frameCount(), 60u);
    EXPECT_NEAR(engine.time(), 1.0, 1e-9);
    EXPECT_FLOAT_EQ(engine.deltaTime(), 1.0f / 60.0f);
    EXPECT_EQ(engine.fixedStepCount(), 50u);
    EXPECT_EQ(Time::frameCount(), 60u); // the current engine
}

} // namespace

namespace {

// Each level awaits the next without ever waiting for a frame, so the whole chain builds up inside
// the one startRoutine() call.
Routine recurseForever(int* depth) {
    ++*depth;
    co_await recurseForever(depth);
}

TEST_F(Routines, EndlessNestingIsCutOffWithALogLine) {
    LogCapture capture;
    Behaviour* b = host();
    int depth = 0;
    RoutineHandle h = b->startRoutine(recurseForever(&depth), "deep");
    EXPECT_TRUE(capture.contains(LogLevel::Error, "nested more than"));
    // Two hundred bodies ran before the limit refused the next level, and the error is logged
    // before any step.
    EXPECT_EQ(depth, 200);
    step();
    EXPECT_FALSE(b->isRoutineRunning(h)); // the cut-off chain unwound
}

} // namespace
