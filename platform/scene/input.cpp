// Input: queued injections applied once per frame.
#include "platform/input.h"

#include <algorithm>
#include <set>

#include "platform/log.h"

namespace plat {

// Queues injected touch, mouse and key events and turns them into per-frame state when beginFrame
// runs. The press, move, release and scroll calls append to queue_, so their effect does not show
// in the getters until then. beginFrame first ages last frame's state, then applies events in
// order, letting a finger, the mouse button or a key go down or up at most once a frame. A press
// and release queued together therefore span two frames, and whatever follows the blocked event
// waits too.
Touch Input::touch(int index) const {
    return index >= 0 && index < touchCount() ? touches_[static_cast<size_t>(index)] : Touch{};
}

// A finger in the list takes precedence over the mouse. New touches are appended, so the front is
// the oldest one, and it still counts during the frame in which it ended.
Vec2f Input::pointerPosition() const {
    return touches_.empty() ? mousePosition_ : touches_.front().position;
}

void Input::pressTouch(int fingerId, Vec2f position) {
    queue_.push_back({EventKind::TouchDown, fingerId, position});
}
void Input::moveTouch(int fingerId, Vec2f position) {
    queue_.push_back({EventKind::TouchMove, fingerId, position});
}
void Input::releaseTouch(int fingerId) {
    queue_.push_back({EventKind::TouchUp, fingerId, {}});
}
void Input::cancelTouch(int fingerId) {
    queue_.push_back({EventKind::TouchCancel, fingerId, {}});
}
void Input::moveMouse(Vec2f position) {
    queue_.push_back({EventKind::MouseMove, 0, position});
}
void Input::pressMouse() {
    queue_.push_back({EventKind::MouseDown, 0, {}});
}
void Input::releaseMouse() {
    queue_.push_back({EventKind::MouseUp, 0, {}});
}
void Input::doubleClickMouse() {
    queue_.push_back({EventKind::DoubleClick, 0, {}});
}
void Input::scrollMouse(float steps, float horizontal) {
    // The horizontal amount travels in position.x and the vertical one in amount; beginFrame reads
    // them back the same way.
    queue_.push_back({EventKind::Scroll, 0, {horizontal, 0}, steps});
}

void Input::pressKey(Key key) {
    // beginFrame indexes its key arrays with this code, so bad ones stop here. A negative code
    // becomes huge as size_t and fails the same test.
    if (static_cast<size_t>(key) >= static_cast<size_t>(Key::Count)) {
        logWarning("pressKey: unknown key code " + std::to_string(static_cast<int>(key)) + " ignored");
        return;
    }
    queue_.push_back({EventKind::KeyDown, static_cast<int>(key), {}});
}

void Input::releaseKey(Key key) {
    if (static_cast<size_t>(key) >= static_cast<size_t>(Key::Count)) {
        logWarning("releaseKey: unknown key code " + std::to_string(static_cast<int>(key)) + " ignored");
        return;
    }
    queue_.push_back({EventKind::KeyUp, static_cast<int>(key), {}});
}

// Works through the queue rather than on the state, so presses still waiting are applied first and
// then undone.
void Input::releaseAll() {
    std::set<int> fingers;
    for (const Touch& t : touches_)
        if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled)
            fingers.insert(t.fingerId);
    // Replays the queue to learn which fingers will be down once it has been applied: with finger
    // 1 down and "up 1, down 2" queued, only 2 gets a cancel.
    for (const Event& e : queue_) {
        if (e.kind == EventKind::TouchDown)
            fingers.insert(e.id);
        else if (e.kind == EventKind::TouchUp || e.kind == EventKind::TouchCancel)
            fingers.erase(e.id);
    }
    for (int f : fingers)
        cancelTouch(f);
    releaseMouse();
    // Queues a release for each key, held or not, since a waiting press is not in held_ yet;
    // beginFrame drops releases of keys already up.
    for (size_t k = 0; k < held_.size(); ++k)
        releaseKey(static_cast<Key>(k));
}

// Also finds touches that ended this frame. The pointer leads into touches_, so adding or erasing
// touches can invalidate it.
Touch* Input::findTouch(int fingerId) {
    for (Touch& t : touches_)
        if (t.fingerId == fingerId)
            return &t;
    return nullptr;
}

void Input::beginFrame() {
    // Age last frame's state.
    std::erase_if(touches_, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (Touch& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }
    mouseDelta_ = {};
    mouseDown_ = mouseUp_ = false;
    scroll_ = 0;
    scrollX_ = 0;
    doubleClick_ = false;
    down_.fill(false);
    up_.fill(false);

    std::set<int> changedFingers; // went down or up this frame
    bool mouseChanged = false;
    KeyBits keyChanged{};
    while (!queue_.empty()) {
        const Event e = queue_.front();
        bool later = false; // a second change of the same finger, button or key
        switch (e.kind) {
        case EventKind::TouchDown:
            if (changedFingers.count(e.id)) {
                later = true;
            } else if (Touch* t = findTouch(e.id)) {
                logWarning("pressTouch: finger " + std::to_string(e.id) + " is already down; ignored");
                (void)t;
            } else {
                touches_.push_back({e.id, e.position, {}, TouchPhase::Began});
                changedFingers.insert(e.id);
            }
            break;
        case EventKind::TouchMove:
            if (Touch* t = findTouch(e.id);
                t && t->phase != TouchPhase::Ended && t->phase != TouchPhase::Canceled) {
                // Several moves in a frame add up: x going from 10 to 15 to 12 gives 5 - 3 = 2.
                t->deltaPosition += e.position - t->position;
                t->position = e.position;
                // A finger that went down this frame stays Began when moved, so readers still see
                // the start of the touch.
                if (t->phase == TouchPhase::Stationary)
                    t->phase = TouchPhase::Moved;
            } else if (!t) {
                logWarning("moveTouch: finger " + std::to_string(e.id) + " is not down; ignored");
            }
            break;
        case EventKind::TouchUp:
        case EventKind::TouchCancel:
            if (changedFingers.count(e.id)) {
                later = true;
            } else if (Touch* t = findTouch(e.id)) {
                t->phase = e.kind == EventKind::TouchUp ? TouchPhase::Ended : TouchPhase::Canceled;
                changedFingers.insert(e.id);
            } else {
                logWarning("releaseTouch: finger " + std::to_string(e.id) + " is not down; ignored");
            }
            break;
        case EventKind::MouseMove:
            mousePresent_ = true;
            mouseDelta_ += e.position - mousePosition_;
            mousePosition_ = e.position;
            break;
        case EventKind::MouseDown:
        case EventKind::MouseUp: {
            bool press = e.kind == EventKind::MouseDown;
            mousePresent_ = true;
            // Tested before mouseChanged, so a repeated press is consumed at once and does not
            // hold up the queue.
            if (mouseHeld_ == press)
                break; // already in that state
            if (mouseChanged) {
                later = true;
                break;
            }
            mouseHeld_ = press;
            (press ? mouseDown_ : mouseUp_) = true;
            mouseChanged = true;
            break;
        }
        case EventKind::Scroll:
            scroll_ += e.amount;
            scrollX_ += e.position.x;
            break;
        case EventKind::DoubleClick:
            doubleClick_ = true;
            break;
        case EventKind::KeyDown:
        case EventKind::KeyUp: {
            auto k = static_cast<size_t>(e.id);
            bool press = e.kind == EventKind::KeyDown;
            if (held_[k] == press)
                break;
            if (keyChanged[k]) {
                later = true;
                break;
            }
            held_[k] = press;
            (press ? down_ : up_)[k] = true;
            keyChanged[k] = true;
            break;
        }
        }
        // The event stays at the front: press, release, press of one key takes three frames.
        if (later)
            break; // this and everything after it wait for the next frame, in order
        queue_.pop_front();
    }
}

} // namespace plat
