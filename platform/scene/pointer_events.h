// pointer_events.h — pointer event data and the handler interfaces components implement.
//
// Each frame, after input, every pointer (touch fingers by id; the mouse as pointer 0
// when no finger is down) is ray-cast against the Graphics of the canvases (see
// Engine::raycast). An event goes to the nearest object up the hierarchy from the hit
// that has an active-and-enabled component implementing that event's interface (each
// event kind is looked up separately); every such component on that object gets it.
//   press        PointerDownHandler on press; the receiver becomes pointerPress
//                (without one, the nearest PointerClickHandler becomes pointerPress)
//   potential    InitializePotentialDragHandler on the nearest DragHandler, at press
//   begin-drag   once the pointer is dragThresholdPixels (10 screen pixels) away from
//                the press position; goes to the nearest DragHandler from the press
//                hit (pointerDrag). If pointerPress is another object, it gets
//                PointerUp then and can no longer be clicked.
//   drag         every frame the dragged pointer moves; to pointerDrag
//   release      PointerUpHandler to pointerPress
//   click        PointerClickHandler, when the release hit leads to the same pointerPress
//   end-drag     EndDragHandler to pointerDrag, after release and click
//   enter/exit   when the hit object changes (and when a finger lifts), objects that are
//                no longer under the pointer (hit or its ancestors) get exit, new get enter
//   scroll       the mouse wheel turned: ScrollHandlers from the object under the mouse
//                upwards, first as a `strictAxis` offer (a scroll view takes it only when
//                it moves along the wheel's axis, so a vertical wheel over a horizontal
//                strip inside a vertical list scrolls the list), then, when none used it,
//                as a plain offer; the first handler that calls use() ends it. The wheel
//                never presses, clicks or drags anything.
// A canceled touch releases without a click.
#pragma once

#include "platform/geometry.h"
#include "platform/scene/object.h"

namespace plat {

class GameObject;

// The scene engine's drag threshold, in screen pixels.
inline constexpr float dragThresholdPixels = 10.0f;

struct PointerEventData {
    int pointerId = 0;                     // 0 = first finger or the mouse, 1 = second finger, ...
    Vec2f position;                        // screen pixels from the bottom-left
    Vec2f delta;                           // movement since the previous frame, screen pixels
    Vec2f pressPosition;                   // where the press happened, screen pixels
    Ref<GameObject> pointerCurrentRaycast; // the object under the pointer now (top-most hit)
    Ref<GameObject> pointerPress;          // the object that took the press (gets up/click)
    Ref<GameObject> rawPointerPress;       // the object hit at press time
    Ref<GameObject> pointerDrag;           // the object that takes the drag events
    Ref<GameObject> pointerEnter;          // the hit object the pointer is over (for exit)
    bool eligibleForClick = false;
    bool dragging = false;
    bool used = false;       // a handler may set it; cleared before each event
    Vec2f scrollDelta;       // scroll events: wheel steps, x right, y away from the user
    bool strictAxis = false; // scroll events: the first, axis-bound offer (see above)
    bool ctrl = false;       // scroll events: Ctrl was held

    void use() { used = true; }
};

// Interfaces: derive a component (Behaviour) from any of them.
class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void onPointerDown(PointerEventData& event) = 0;
};
class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void onPointerUp(PointerEventData& event) = 0;
};
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void onPointerClick(PointerEventData& event) = 0;
};
class InitializePotentialDragHandler {
public:
    virtual ~InitializePotentialDragHandler() = default;
    virtual void onInitializePotentialDrag(PointerEventData& event) = 0;
};
class BeginDragHandler {
public:
    virtual ~BeginDragHandler() = default;
    virtual void onBeginDrag(PointerEventData& event) = 0;
};
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void onDrag(PointerEventData& event) = 0;
};
class EndDragHandler {
public:
    virtual ~EndDragHandler() = default;
    virtual void onEndDrag(PointerEventData& event) = 0;
};
class PointerEnterHandler {
public:
    virtual ~PointerEnterHandler() = default;
    virtual void onPointerEnter(PointerEventData& event) = 0;
};
class PointerExitHandler {
public:
    virtual ~PointerExitHandler() = default;
    virtual void onPointerExit(PointerEventData& event) = 0;
};

// Gets the mouse wheel over the object or its children; call event.use() to take it.
class ScrollHandler {
public:
    virtual ~ScrollHandler() = default;
    virtual void onScroll(PointerEventData& event) = 0;
};

} // namespace plat
