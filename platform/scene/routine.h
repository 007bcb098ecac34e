// routine.h — resumable routines as C++20 coroutines.
//
//   plat::Routine blink(Ref<GameObject> target) {
//       while (true) {
//           co_await plat::waitSeconds(0.5);
//           if (!target) co_return;           // check handles after every wait
//           target->setActive(!target->activeSelf());
//       }
//   }
//   RoutineHandle h = behaviour->startRoutine(blink(obj), "blink");
//
// A Routine does nothing until a Behaviour starts it; startRoutine runs it at once up
// to its first co_await. Waits (all in game time of the engine's frame clock):
//   nextFrame()        the routine phase of the next frame (after Update)
//   endOfFrame()       after this frame's rendering, before present (frame can be read back)
//   waitSeconds(s)     the first routine phase at least s seconds of game time later
//   nextFixedStep()    the routine phase after the next fixed step (0.02 s) has elapsed
//   waitUntil(pred)    the first routine phase (this frame's included) where pred() is true
//   co_await child()   starts the child routine on the same behaviour (same name) and
//                      waits until it ends; stopping the child lets the parent go on at
//                      the next routine phase, stopping the parent also stops the child
// A routine's frame is destroyed (its locals released) when it ends, is stopped, or its
// behaviour's object is deactivated or destroyed. An exception escaping a routine is
// logged as an error and ends it. Write routines as member functions or free functions
// taking what they need as parameters: a coroutine lambda's captures live in the lambda
// object, which is usually gone by the next frame.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace plat {

namespace detail {
struct RoutineState;
}

// Identifies a started routine; stays valid (and answers "not running") after it ends.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(RoutineHandle, RoutineHandle) = default;
};

class Routine {
public:
    struct promise_type {
        detail::RoutineState* state = nullptr;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    // Destroys a routine that was never started.
    ~Routine();

    explicit operator bool() const { return static_cast<bool>(handle_); }
    // Hands the coroutine frame over (to the scheduler).
    Handle release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

    // Awaiting a routine from another routine: start it nested and wait for its end.
    struct NestedAwaiter {
        Handle child;
        bool await_ready() const noexcept { return !child; }
        bool await_suspend(Handle parent);
        void await_resume() const noexcept {}
    };
    NestedAwaiter operator co_await() && { return NestedAwaiter{release()}; }
    NestedAwaiter operator co_await() & { return NestedAwaiter{release()}; }

private:
    explicit Routine(Handle h) : handle_(h) {}
    Handle handle_{};
};

enum class WaitKind { NextFrame, EndOfFrame, Seconds, FixedStep, Until, Child, Resume };

// The awaitable behind every wait: what to wait for, recorded into the routine's state.
struct WaitAwaiter {
    explicit WaitAwaiter(WaitKind k, double s = 0, std::function<bool()> p = {})
        : kind(k), seconds(s), predicate(std::move(p)) {}
    WaitKind kind;
    double seconds;
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle routine);
    void await_resume() const noexcept {}
};

// Resume in the next frame's routine phase.
inline WaitAwaiter nextFrame() {
    return WaitAwaiter(WaitKind::NextFrame);
}
// Resume after this frame is rendered, before it is presented.
inline WaitAwaiter endOfFrame() {
    return WaitAwaiter(WaitKind::EndOfFrame);
}
// Resume once this many seconds of game time have passed.
inline WaitAwaiter waitSeconds(double seconds) {
    return WaitAwaiter(WaitKind::Seconds, seconds);
}
// Resume after the next fixed step (0.02 s of game time) has elapsed.
inline WaitAwaiter nextFixedStep() {
    return WaitAwaiter(WaitKind::FixedStep);
}
// Resume at the first routine phase where the predicate answers true.
inline WaitAwaiter waitUntil(std::function<bool()> predicate) {
    return WaitAwaiter(WaitKind::Until, 0, std::move(predicate));
}

} // namespace plat
