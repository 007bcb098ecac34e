// input.h — touches, the mouse and keys, as the frame sees them.
//
// One Input belongs to each Engine (Engine::input(); plat::input() for the current
// engine). Platform code (the SDL window, Android) and tests inject raw changes at any
// time; they are applied in order at the input phase of the next frame, so a frame sees
// one consistent state. A touch or key changes at most once per frame: a second change
// queued for the same finger or key (a release right after a press) waits for the next
// frame, so a press is always seen for at least one frame. Positions are screen pixels
// from the bottom-left.
//
// Touches: Began on the frame a finger goes down, then Moved (it moved since the last
// frame) or Stationary, and Ended or Canceled on the frame it lifts; the touch is gone
// the frame after. The mouse is one pointer with a position and a button (left).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/geometry.h"

namespace plat {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId =
        0; // stable while the finger is down; platform code numbers fingers 0, 1, ... in the order they land
    Vec2f position;      // screen pixels from the bottom-left
    Vec2f deltaPosition; // movement since the previous frame, screen pixels
    TouchPhase phase = TouchPhase::Began;
};

enum class Key : uint8_t {
    Back, // Escape on the desktop, the back key on Android
    Enter,
    Space,
    Tab,
    Backspace,
    Delete,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    PageUp,
    PageDown,
    Ctrl,
    Shift,
    Alt,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Plus,  // + or = on the main keys, + on the keypad
    Minus, // - on the main keys or the keypad
    Count
};

class Input {
public:
    // --- reading (state of the current frame) ---
    int touchCount() const { return static_cast<int>(touches_.size()); }
    // The i-th touch in the order the fingers went down; a default Touch when out of range.
    Touch touch(int index) const;
    const std::vector<Touch>& touches() const { return touches_; }

    // Mouse position, screen pixels from the bottom-left.
    Vec2f mousePosition() const { return mousePosition_; }
    // Mouse movement since the previous frame, screen pixels.
    Vec2f mouseDelta() const { return mouseDelta_; }
    bool mouseButton() const { return mouseHeld_; }
    bool mouseButtonDown() const { return mouseDown_; }
    bool mouseButtonUp() const { return mouseUp_; }
    // The second press of a double-click happened this frame.
    bool mouseDoubleClicked() const { return doubleClick_; }
    // Wheel movement this frame (positive = away from the user), in wheel steps.
    float scrollDelta() const { return scroll_; }
    // Wheel movement this frame on both axes (x = right, y = away from the user), in wheel steps.
    Vec2f wheelDelta() const { return {scrollX_, scroll_}; }
    // Whether any mouse event has arrived yet (false on a touch-only device).
    bool mousePresent() const { return mousePresent_; }
    // The first touch's position while a finger is down, else the mouse position (screen pixels).
    Vec2f pointerPosition() const;

    // Whether the key went down this frame / is held / went up this frame.
    bool keyDown(Key key) const { return keyBits(key, down_); }
    bool keyHeld(Key key) const { return keyBits(key, held_); }
    bool keyUp(Key key) const { return keyBits(key, up_); }

    // --- injection (applied at the next frame's input phase) ---
    // A finger goes down at a point (screen pixels); an id already down is ignored with a warning.
    void pressTouch(int fingerId, Vec2f position);
    // A finger that is down moves to a point (screen pixels).
    void moveTouch(int fingerId, Vec2f position);
    void releaseTouch(int fingerId);
    void cancelTouch(int fingerId);
    // Mouse moves to a point (screen pixels from the bottom-left).
    void moveMouse(Vec2f position);
    void pressMouse();
    void releaseMouse();
    // The press queued just before was the second of a double-click.
    void doubleClickMouse();
    // Wheel steps (positive = away from the user; horizontal: positive = right).
    void scrollMouse(float steps, float horizontal = 0);
    void pressKey(Key key);
    void releaseKey(Key key);
    // Drops every held finger, button and key (as cancel/release), e.g. when focus is lost.
    void releaseAll();

    // Applies the queued changes: called by the engine at the input phase.
    void beginFrame();

private:
    enum class EventKind {
        TouchDown,
        TouchMove,
        TouchUp,
        TouchCancel,
        MouseMove,
        MouseDown,
        MouseUp,
        Scroll,
        DoubleClick,
        KeyDown,
        KeyUp
    };
    struct Event {
        EventKind kind;
        int id = 0;
        Vec2f position;
        float amount = 0;
    };
    using KeyBits = std::array<bool, static_cast<size_t>(Key::Count)>;
    static bool keyBits(Key key, const KeyBits& bits) {
        auto i = static_cast<size_t>(key);
        return i < bits.size() && bits[i];
    }
    Touch* findTouch(int fingerId);

    std::deque<Event> queue_;
    std::vector<Touch> touches_;
    Vec2f mousePosition_, mouseDelta_;
    bool mouseHeld_ = false, mouseDown_ = false, mouseUp_ = false, mousePresent_ = false;
    float scroll_ = 0, scrollX_ = 0;
    bool doubleClick_ = false;
    KeyBits held_{}, down_{}, up_{};
};

// The current engine's input (an empty, idle Input when no engine exists).
Input& input();

} // namespace plat
