// The routine scheduler: coroutine frames owned by the engine, resumed at frame phases.
#include "platform/scene/routine.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "platform/log.h"
#include "platform/scene/engine_impl.h"

namespace plat {

// Takes over the other routine's frame and destroys the one held before, since a coroutine handle
// does not free its frame by itself. Emptying the source leaves one owner, so its destructor does
// not destroy the same frame again.
Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_)
            handle_.destroy();
        handle_ = other.handle_;
        other.handle_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (handle_)
        handle_.destroy();
}

// Runs inside the coroutine's implicit catch handler, so the bare rethrow recovers the exception's
// type for the log. Returning normally takes the coroutine to its final suspend point, where
// done() is true; finish() therefore treats a routine that threw as completed, and a waiting
// parent goes on.
void Routine::promise_type::unhandled_exception() noexcept {
    std::string name = state && !state->name.empty() ? "'" + state->name + "'" : "(unnamed)";
    try {
        throw;
    } catch (const std::exception& ex) {
        logError("routine " + name + " threw: " + ex.what() + "; it ends");
    } catch (...) {
        logError("routine " + name + " threw an exception; it ends");
    }
}

namespace {
// Routines started from routines run at once, on the same stack: bound the nesting so a
// routine that starts itself fails with a log line instead of overflowing the stack.
constexpr int maxNesting = 200;

// Goes through the owner reference, so the result is null without a state and also once the owning
// behaviour is gone. Callers must handle null.
EngineImpl* engineOf(detail::RoutineState* s) {
    Behaviour* b = s ? s->owner.get() : nullptr;
    return b ? &b->engine().impl() : nullptr;
}
} // namespace

void WaitAwaiter::await_suspend(Routine::Handle routine) {
    detail::RoutineState* s = routine.promise().state;
    EngineImpl* e = engineOf(s);
    if (!e) {
        // Only reachable when the owner died mid-step; the scheduler ends the routine.
        if (s)
            s->stopRequested = true;
        return;
    }
    s->kind = kind;
    // The stamp orders this wait against phases. If a phase took stamp 10 and the routine waits
    // again during it, the wait gets at least 11 and that phase skips it; a later phase has a
    // higher stamp and may resume it.
    s->stamp = e->nextStamp++;
    s->frame = e->frame;
    s->until = e->time + seconds;
    // With 7 fixed steps done the target is 8, so at least one more step must run first.
    s->fixedTarget = e->fixedSteps + 1;
    s->predicate = std::move(predicate);
}

// Returning false lets the parent continue at once without suspending; returning true leaves it
// suspended. The child runs to its first wait in here, on the parent's stack.
bool Routine::NestedAwaiter::await_suspend(Handle parent) {
    detail::RoutineState* p = parent.promise().state;
    EngineImpl* e = engineOf(p);
    Behaviour* owner = p ? p->owner.get() : nullptr;
    if (!e || !owner) {
        // The awaiter has no destructor that frees the frame, so each path that does not hand the
        // child to the scheduler destroys it by hand.
        child.destroy();
        return false;
    }
    if (e->resumeDepth >= maxNesting) {
        logError("routine '" + p->name + "': routines nested more than " + std::to_string(maxNesting) +
                 " deep; it ends");
        child.destroy();
        // The parent is still running, so this only sets its stop flag. Returning true then
        // suspends it, and the resume() call below it on the stack finishes it.
        e->stop(*p);
        return true;
    }
    detail::RoutineState* c = e->addRoutine(*owner, child, p->name);
    child = {};
    c->parent = p;
    // The parent's child field is not set yet, so a child that finishes here does not resume the
    // parent through finish(); the finished check below handles that case. The state c stays
    // readable because reap() does nothing while resumeDepth is above zero.
    e->resume(*c);
    if (p->stopRequested)
        return true; // the parent was stopped by its child; the scheduler ends it
    if (c->finished)
        return false;
    p->kind = WaitKind::Child;
    p->child = c;
    p->stamp = e->nextStamp++;
    return true;
}

// Takes ownership of the frame. States are held by unique_ptr, so the pointer stored in the
// promise and the one returned stay valid when the vector grows.
detail::RoutineState* EngineImpl::addRoutine(Behaviour& owner, Routine::Handle handle, std::string name) {
    auto s = std::make_unique<detail::RoutineState>();
    s->id = nextRoutineId++;
    s->name = std::move(name);
    s->owner = Ref<Behaviour>(&owner);
    s->handle = handle;
    handle.promise().state = s.get();
    routines.push_back(std::move(s));
    return routines.back().get();
}

// Until release() is called the parameter owns the frame, so each early return destroys it unrun.
RoutineHandle EngineImpl::startRoutine(Behaviour& owner, Routine routine, std::string name) {
    if (!routine)
        return {};
    if (tearingDown || !owner.gameObject().activeInHierarchy() || owner.gameObject().isPendingDestroy() ||
        owner.isPendingDestroy()) {
        logWarning("startRoutine" + (name.empty() ? std::string() : " '" + name + "'") + ": '" +
                   owner.gameObject().path() + "' is inactive or being destroyed; routine dropped");
        return {};
    }
    if (resumeDepth >= maxNesting) {
        logError("startRoutine '" + name + "': routines started from routines more than " +
                 std::to_string(maxNesting) + " deep; dropped");
        return {};
    }
    detail::RoutineState* s = addRoutine(owner, routine.release(), std::move(name));
    // Copy the id before resuming: the routine may finish in its first step, and reap() would then
    // free s.
    RoutineHandle h{s->id};
    resume(*s);
    reap();
    return h;
}

void EngineImpl::resume(detail::RoutineState& s) {
    // Resuming a coroutine that is already running is undefined behaviour, so re-entrant calls are
    // turned away here.
    if (s.finished || s.running)
        return;
    s.running = true;
    ++resumeDepth;
    s.handle.resume();
    --resumeDepth;
    s.running = false;
    if (s.handle.done() || s.stopRequested || !s.owner)
        finish(s);
}

void EngineImpl::finish(detail::RoutineState& s) {
    if (s.finished)
        return;
    // This only marks the routine as ended. The frame and state live on until reap(), because
    // callers further up the stack may still use them.
    bool completed = s.handle.done() && !s.stopRequested;
    s.finished = true;
    if (s.child) {
        detail::RoutineState* c = s.child;
        s.child = nullptr;
        // Cut the link before stopping the child, so that its own finish() does not reach back
        // into this routine.
        c->parent = nullptr;
        stop(*c);
    }
    if (detail::RoutineState* p = s.parent) {
        s.parent = nullptr;
        if (p->child == &s && p->kind == WaitKind::Child && !p->finished) {
            p->child = nullptr;
            if (completed) {
                // After a completed child the parent continues immediately, within the same phase.
                // After a stopped child it gets a Resume wait with a fresh stamp, so a phase
                // already in progress passes it over.
                resume(*p);
            } else {
                p->kind = WaitKind::Resume;
                p->stamp = nextStamp++;
            }
        }
    }
}

Engine::RoutineWake Engine::routineWake() const {
    const EngineImpl& e = *impl_;
    RoutineWake wake;
    // Infinity means that no timed wait is pending. With time at 2.0, waits ending at 2.5 and 3.0
    // give 0.5; an overdue wait gives 0.
    wake.seconds = std::numeric_limits<double>::infinity();
    for (const auto& r : e.routines) {
        const detail::RoutineState& s = *r;
        if (s.finished)
            continue;
        const Behaviour* owner = s.owner.get();
        if (!owner || !owner->gameObject().activeInHierarchy())
            continue;
        switch (s.kind) {
        case WaitKind::Seconds:
            wake.seconds = std::min(wake.seconds, std::max(0.0, s.until - e.time));
            break;
        case WaitKind::Child:
            break; // the child answers for itself
        case WaitKind::EndOfFrame:
            wake.endOfFrame = true;
            wake.everyFrame = true;
            break;
        default:
            // These waits depend on frames, fixed steps or a predicate, so no wake-up time can be
            // computed for them.
            wake.everyFrame = true;
            break;
        }
    }
    return wake;
}

void EngineImpl::stop(detail::RoutineState& s) {
    if (s.finished)
        return;
    s.stopRequested = true;
    // A routine that is on the stack cannot be finished yet; resume() reads the flag once control
    // comes back.
    if (s.running) {
        // Ends when it next suspends; its child (if any) goes now.
        if (s.child) {
            detail::RoutineState* c = s.child;
            s.child = nullptr;
            c->parent = nullptr;
            stop(*c);
        }
        return;
    }
    finish(s);
}

void EngineImpl::stopRoutinesOf(const Behaviour& owner) {
    for (size_t i = 0; i < routines.size(); ++i) {
        auto& s = *routines[i];
        // Routines whose owner no longer exists are stopped here too, whichever behaviour was
        // passed.
        if (!s.finished && (s.owner.get() == &owner || !s.owner))
            stop(s);
    }
}

void EngineImpl::runRoutines(RoutinePhase phase) {
    uint64_t phaseStamp = nextStamp++;
    // Holds off reap() so that entries neither move nor vanish during the loop. Routines started
    // meanwhile are appended, which is why the loop uses an index and rereads the size.
    ++iteratingRoutines;
    for (size_t i = 0; i < routines.size(); ++i) {
        detail::RoutineState* s = routines[i].get();
        if (s->finished || s->running || s->stamp >= phaseStamp)
            continue;
        Behaviour* owner = s->owner.get();
        if (!owner || !owner->gameObject().activeInHierarchy() || owner->gameObject().isPendingDestroy()) {
            stop(*s);
            continue;
        }
        bool ready = false;
        if (phase == RoutinePhase::EndOfFrame) {
            ready = s->kind == WaitKind::EndOfFrame;
        } else {
            switch (s->kind) {
            case WaitKind::NextFrame:
                ready = s->frame < frame;
                break;
            case WaitKind::Seconds:
                // The tolerance absorbs rounding in summed frame times: ten steps of 0.1 add up to
                // slightly less than 1.0.
                ready = time >= s->until - 1e-9;
                break;
            case WaitKind::FixedStep:
                ready = fixedSteps >= s->fixedTarget;
                break;
            case WaitKind::Resume:
                ready = true;
                break;
            case WaitKind::Until:
                try {
                    // An empty predicate counts as true, so it does not hang the routine.
                    ready = !s->predicate || s->predicate();
                } catch (const std::exception& ex) {
                    logError("routine '" + s->name + "': its wait condition threw: " + ex.what() +
                             "; it ends");
                    stop(*s);
                    continue;
                }
                break;
            case WaitKind::EndOfFrame:
            // A parent is woken by its child's finish(), not by a phase.
            case WaitKind::Child:
                break;
            }
        }
        // The condition may have stopped it.
        if (ready && !s->finished)
            resume(*s);
    }
    --iteratingRoutines;
    reap();
}

void EngineImpl::reap() {
    // Frames may be on the stack or under iteration, so cleanup waits for the outermost call.
    if (resumeDepth > 0 || iteratingRoutines > 0)
        return;
    std::vector<std::unique_ptr<detail::RoutineState>> dead;
    auto keep = std::stable_partition(routines.begin(), routines.end(), [](auto& s) { return !s->finished; });
    // Dead entries leave the shared list before any frame is destroyed, so destructors that start
    // routines can change the list without disturbing this loop.
    std::move(keep, routines.end(), std::back_inserter(dead));
    routines.erase(keep, routines.end());
    // Destroying a frame runs its locals' destructors, which may start or stop routines.
    for (auto& s : dead) {
        s->handle.promise().state = nullptr;
        s->handle.destroy();
    }
}

} // namespace plat
