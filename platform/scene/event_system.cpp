// Raycasting pointers against canvases and routing pointer events to handlers.
#include <algorithm>

#include "platform/scene/canvas_group.h"
#include "platform/scene/engine_impl.h"
#include "platform/scene/graphic.h"
#include "platform/scene/rect_mask.h"

namespace plat {
namespace {

// Sibling indices from the root down: orders objects the way they are drawn.
std::vector<size_t> hierarchyKey(const GameObject& o) {
    std::vector<size_t> key;
    for (const GameObject* g = &o; g; g = g->parent())
        key.push_back(g->siblingIndex());
    // Collected from the leaf up, so it is reversed to compare from the root down. The third child
    // of the second root gives {1, 2}: it sorts after its parent {1}, which is a prefix of it, and
    // before the third root {2}.
    std::reverse(key.begin(), key.end());
    return key;
}

// One hit test carried over several canvases. A null `all` means only the top-most hit is wanted
// and the walk stops there; otherwise every hit object is appended to `all`.
struct RaycastWalk {
    Vec2f point;
    std::vector<GameObject*>* all;
    GameObject* first = nullptr;

    // Visits children top-most first, then the object itself; false once the first hit
    // is found and only the first is wanted.
    bool visit(GameObject& o, const Affine2& parentWorld, const Rectf& parentRect, bool blocks,
               std::optional<Rectf> clip) {
        // activeSelf() is enough because the walk starts at an active canvas and never goes below
        // an inactive object. Returning true skips this subtree but lets the siblings be tested.
        if (!o.activeSelf() || o.isPendingDestroy())
            return true;
        const RectTransform& t = o.transform();
        // Rect and matrix are built from the parent's values handed down, so no object has to
        // climb back to the root for its own.
        Rectf rect = t.rectIn(parentRect);
        Affine2 world = parentWorld * t.localMatrixIn(parentRect);
        bool hasGraphic = false;
        for (auto& c : o.components()) {
            Component* comp = c.get();
            uint32_t traits = EngineImpl::traits(*comp);
            if (traits & trait::canvasGroup) {
                auto* g = static_cast<CanvasGroup*>(comp);
                if (g->enabled())
                    blocks = (g->ignoreParentGroups() ? true : blocks) && g->blocksRaycasts();
            } else if (traits & trait::rectMask) {
                if (static_cast<RectMask*>(comp)->enabled()) {
                    Rectf r = t.worldBounds();
                    clip = clip ? Rectf::intersection(*clip, r) : r;
                }
            } else if (traits & trait::graphic) {
                hasGraphic = true;
            }
        }
        if (clip && !clip->contains(point))
            return true; // masks only shrink: nothing below can be hit either
        // The last child is drawn on top, so it is asked first; a false from below unwinds the
        // whole walk.
        for (size_t i = o.childCount(); i-- > 0;)
            if (!visit(*o.child(i), world, rect, blocks, clip))
                return false;
        // Tested only after the children, because a child's own group may have turned blocking
        // back on for itself.
        if (!blocks || !hasGraphic)
            return true;
        // An object scaled to zero has no inverse matrix, so the point cannot be brought into its
        // local space.
        if (world.determinant() == 0)
            return true;
        Vec2f local = world.inverse().apply(point);
        for (auto& c : o.components()) {
            if (!(EngineImpl::traits(*c) & trait::graphic))
                continue;
            auto* g = static_cast<Graphic*>(c.get());
            if (g->raycastTarget() && g->isActiveAndEnabled() && g->hitTest(local, rect)) {
                if (!first)
                    first = &o;
                // Stops the walk at once, which also keeps lower canvases from being visited.
                if (!all)
                    return false;
                all->push_back(&o);
                // One hit is enough: an object with several graphics is listed once.
                break;
            }
        }
        return true;
    }
};

// Maps a handler interface to its trait bit. The general template has no body, so each interface
// used with handlerOf needs its own specialization below.
template <class H> constexpr uint32_t traitOf();
template <> constexpr uint32_t traitOf<PointerDownHandler>() {
    return trait::pointerDown;
}
template <> constexpr uint32_t traitOf<PointerUpHandler>() {
    return trait::pointerUp;
}
template <> constexpr uint32_t traitOf<PointerClickHandler>() {
    return trait::pointerClick;
}
template <> constexpr uint32_t traitOf<InitializePotentialDragHandler>() {
    return trait::potentialDrag;
}
template <> constexpr uint32_t traitOf<BeginDragHandler>() {
    return trait::beginDrag;
}
template <> constexpr uint32_t traitOf<DragHandler>() {
    return trait::drag;
}
template <> constexpr uint32_t traitOf<EndDragHandler>() {
    return trait::endDrag;
}
template <> constexpr uint32_t traitOf<PointerEnterHandler>() {
    return trait::pointerEnter;
}
template <> constexpr uint32_t traitOf<PointerExitHandler>() {
    return trait::pointerExit;
}
template <> constexpr uint32_t traitOf<ScrollHandler>() {
    return trait::scroll;
}

// Whether a component takes events of interface H.
template <class H> H* handlerOf(Component* c) {
    // The cached bits turn away most components cheaply, so the dynamic_cast below runs only on
    // those marked as having H.
    uint32_t traits = EngineImpl::traits(*c);
    if (!(traits & traitOf<H>()) || c->isPendingDestroy())
        return nullptr;
    // Only behaviours are asked whether they are enabled; another kind of component counts unless
    // it is pending destroy.
    if ((traits & trait::behaviour) && !static_cast<Behaviour*>(c)->isActiveAndEnabled())
        return nullptr;
    return dynamic_cast<H*>(c);
}

template <class H> bool hasHandler(const GameObject& o) {
    if (!o.activeInHierarchy() || o.isPendingDestroy())
        return false;
    for (auto& c : o.components())
        if (handlerOf<H>(c.get()))
            return true;
    return false;
}

// The nearest object from o upwards with a handler of H.
template <class H> GameObject* findHandler(GameObject* o) {
    // An object whose handlers are all disabled is passed over, so the event can reach an ancestor
    // instead.
    for (; o; o = o->parent())
        if (hasHandler<H>(*o))
            return o;
    return nullptr;
}

// Sends an event to every handler of H on one object; false when it has none.
template <class H, class F> bool execute(GameObject* o, PointerEventData& data, F send) {
    if (!o || !hasHandler<H>(*o))
        return false;
    std::vector<Ref<Component>> targets; // handlers may add or destroy components
    for (auto& c : o->components())
        if (handlerOf<H>(c.get()))
            targets.emplace_back(c.get());
    // Each target is checked again just before its call, since an earlier handler may have
    // disabled or destroyed it.
    for (auto& r : targets) {
        Component* c = r.get();
        H* h = c ? handlerOf<H>(c) : nullptr;
        if (!h)
            continue;
        // Cleared before each handler, so after execute() `used` tells only what the last one
        // called did.
        data.used = false;
        send(*h);
    }
    // True means the object had a handler at the start, even if the handlers were gone by their
    // turn.
    return true;
}

// Delivers to the nearest object with a handler and no further up. Returns that object, or nullptr
// when there is none.
template <class H, class F> GameObject* executeHierarchy(GameObject* from, PointerEventData& data, F send) {
    GameObject* target = findHandler<H>(from);
    if (target)
        execute<H>(target, data, send);
    return target;
}

// Sends exit and enter only for the difference between two ancestor chains. Going from {button,
// panel, canvas} to {label, panel, canvas}, the button gets an exit and the label an enter, while
// panel and canvas hear nothing. A null hit leaves everything.
void updateHover(PointerState& p, GameObject* hit) {
    std::vector<Ref<GameObject>> chain;
    for (GameObject* o = hit; o; o = o->parent())
        chain.emplace_back(o);
    auto contains = [](const std::vector<Ref<GameObject>>& v, const Ref<GameObject>& r) {
        return std::find(v.begin(), v.end(), r) != v.end();
    };
    // The new state is stored before any handler runs, so handlers already see the new
    // pointerEnter; the loops walk local copies that handlers cannot alter.
    auto old = p.hovered;
    p.hovered = chain;
    p.data.pointerEnter = Ref<GameObject>(hit);
    // Exits run from the deepest object outwards, enters below from the outermost object inwards.
    for (auto& r : old)
        if (!contains(chain, r))
            execute<PointerExitHandler>(r.get(), p.data,
                                        [&](PointerExitHandler& h) { h.onPointerExit(p.data); });
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (!contains(old, *it))
            execute<PointerEnterHandler>(it->get(), p.data,
                                         [&](PointerEnterHandler& h) { h.onPointerEnter(p.data); });
}

// Starts a press and fixes its targets for the whole gesture: later frames send to pointerPress
// and pointerDrag wherever the pointer has moved.
void press(PointerState& p, GameObject* hit, Vec2f position) {
    PointerEventData& d = p.data;
    d.pressPosition = position;
    d.delta = {};
    d.eligibleForClick = true;
    d.dragging = false;
    d.rawPointerPress = Ref<GameObject>(hit);
    GameObject* pressed =
        executeHierarchy<PointerDownHandler>(hit, d, [&](PointerDownHandler& h) { h.onPointerDown(d); });
    // Without a down handler, the nearest click handler counts as pressed, so that release() has
    // something to match for the click.
    if (!pressed)
        pressed = findHandler<PointerClickHandler>(hit);
    d.pointerPress = Ref<GameObject>(pressed);
    // The drag target is looked up separately and may be another object, such as a draggable list
    // around the pressed button.
    d.pointerDrag = Ref<GameObject>(findHandler<DragHandler>(hit));
    execute<InitializePotentialDragHandler>(
        d.pointerDrag.get(), d, [&](InitializePotentialDragHandler& h) { h.onInitializePotentialDrag(d); });
    p.down = true;
}

void drag(PointerState& p) {
    PointerEventData& d = p.data;
    // A pointer at rest sends no onDrag, even in the middle of a drag.
    if (!d.pointerDrag || (d.delta.x == 0 && d.delta.y == 0))
        return;
    // Measured from the press position and not per frame, so slow moves add up: 3 pixels a frame
    // along a line count as 3, 6, 9. The frame that crosses the threshold sends both onBeginDrag
    // and onDrag.
    if (!d.dragging && distance(d.position, d.pressPosition) >= dragThresholdPixels) {
        execute<BeginDragHandler>(d.pointerDrag.get(), d, [&](BeginDragHandler& h) { h.onBeginDrag(d); });
        d.dragging = true;
    }
    if (!d.dragging)
        return;
    // When another object takes the drag, the pressed one gets its onPointerUp now and loses the
    // click. Resetting pointerPress keeps release() from sending a second up. If both are the same
    // object, the press and the click stay alive.
    if (d.pointerPress && d.pointerPress != d.pointerDrag) {
        execute<PointerUpHandler>(d.pointerPress.get(), d, [&](PointerUpHandler& h) { h.onPointerUp(d); });
        d.eligibleForClick = false;
        d.pointerPress.reset();
        d.rawPointerPress.reset();
    }
    execute<DragHandler>(d.pointerDrag.get(), d, [&](DragHandler& h) { h.onDrag(d); });
}

// Ends a press in a fixed order: up, click, end of drag. A canceled release skips only the click.
void release(PointerState& p, GameObject* hit, bool canceled) {
    PointerEventData& d = p.data;
    execute<PointerUpHandler>(d.pointerPress.get(), d, [&](PointerUpHandler& h) { h.onPointerUp(d); });
    // The click target is found afresh under the release point. Press button A and lift over
    // button B, and the two differ, so neither is clicked.
    GameObject* clickTarget = findHandler<PointerClickHandler>(hit);
    // Testing pointerPress first keeps an empty press from matching a null clickTarget.
    if (!canceled && d.eligibleForClick && d.pointerPress && d.pointerPress.get() == clickTarget)
        execute<PointerClickHandler>(clickTarget, d, [&](PointerClickHandler& h) { h.onPointerClick(d); });
    if (d.dragging)
        execute<EndDragHandler>(d.pointerDrag.get(), d, [&](EndDragHandler& h) { h.onEndDrag(d); });
    // Cleared only after the handlers have run, so onEndDrag can still read pointerDrag and the
    // press data.
    d.eligibleForClick = false;
    d.dragging = false;
    d.pointerPress.reset();
    d.rawPointerPress.reset();
    d.pointerDrag.reset();
    p.down = false;
}

// Offers the wheel to the scroll handlers from the hit upwards until one uses it: first
// bound to the wheel's axis, then to anyone.
void scroll(PointerState& p, GameObject* hit, Vec2f steps, bool ctrl) {
    // Works on a copy, so the wheel fields and `used` do not leak into the pointer's lasting data.
    PointerEventData d = p.data;
    d.scrollDelta = steps;
    d.ctrl = ctrl;
    d.pointerCurrentRaycast = Ref<GameObject>(hit);
    for (bool strict : {true, false}) {
        d.strictAxis = strict;
        // Rebuilt for each pass, as handlers of the first may have changed the hierarchy; the Refs
        // cover objects that get deleted.
        std::vector<Ref<GameObject>> chain;
        for (GameObject* o = hit; o; o = o->parent())
            chain.emplace_back(o);
        for (auto& r : chain) {
            // Kept outside `d` because execute() clears d.used before each handler. With two
            // scroll handlers on one object, the first one's true would otherwise be lost when the
            // second is called.
            bool used = false;
            execute<ScrollHandler>(r.get(), d, [&](ScrollHandler& h) {
                if (used)
                    return;
                h.onScroll(d);
                used = d.used;
            });
            if (used)
                return;
        }
    }
}

} // namespace

void EngineImpl::raycastInto(Vec2f screen, std::vector<GameObject*>* all, GameObject** first) const {
    RaycastWalk walk{screen, all};
    auto canvasList = sortedRootCanvases();
    for (auto it = canvasList.rbegin(); it != canvasList.rend(); ++it) {
        GameObject& o = (*it)->gameObject();
        GameObject* parent = o.parent();
        // A root canvas may still sit under a parent object. visit() only passes values downwards,
        // so the transform, group effect and mask clip from above must be gathered here.
        Affine2 parentWorld = parent ? parent->transform().worldMatrix() : Affine2{};
        Rectf parentRect = parent ? parent->transform().rect() : Rectf{};
        CanvasGroup::Effect effect = parent ? CanvasGroup::effectOn(*parent) : CanvasGroup::Effect{};
        std::optional<Rectf> clip = parent ? RectMask::clipFor(*parent) : std::nullopt;
        if (!walk.visit(o, parentWorld, parentRect, effect.blocksRaycasts, clip))
            break;
    }
    if (first)
        *first = walk.first;
}

std::vector<Canvas*> EngineImpl::sortedRootCanvases() const {
    std::vector<std::pair<std::vector<size_t>, Canvas*>> list;
    // The key is built once per canvas here, not in every comparison of the sort.
    for (Canvas* c : canvases)
        if (c->isActiveAndEnabled() && c->isRootCanvas())
            list.emplace_back(hierarchyKey(c->gameObject()), c);
    std::stable_sort(list.begin(), list.end(), [](auto& a, auto& b) {
        // sortOrder decides first and the hierarchy breaks ties: roots 0, 1, 2 with orders 0, 5, 0
        // come out as 0, 2, 1.
        if (a.second->sortOrder() != b.second->sortOrder())
            return a.second->sortOrder() < b.second->sortOrder();
        return a.first < b.first;
    });
    std::vector<Canvas*> out;
    for (auto& [key, c] : list)
        out.push_back(c);
    return out;
}

void EngineImpl::fitCanvases() {
    auto list = canvases; // fitting touches no list, but keep iteration independent
    for (Canvas* c : list)
        if (c->isActiveAndEnabled())
            c->fitToScreen(settings.screenSize);
}

void EngineImpl::dispatchPointers() {
    // Runs one pointer's frame. A single raycast result serves hover, press, release and the later
    // wheel event, so they agree on what is under the pointer.
    auto process = [&](PointerState& p, int id, Vec2f position, Vec2f delta, bool pressed, bool released,
                       bool canceled, bool liftEndsHover) {
        PointerEventData& d = p.data;
        d.pointerId = id;
        d.position = position;
        d.delta = delta;
        d.used = false;
        GameObject* hit = nullptr;
        raycastInto(position, nullptr, &hit);
        d.pointerCurrentRaycast = Ref<GameObject>(hit);
        if (pressed && !p.down) {
            updateHover(p, hit);
            press(p, hit, position);
        } else if (!released) {
            updateHover(p, hit);
            if (p.down)
                drag(p);
        }
        // A separate test, not an else: a press and a lift within one frame run press() and then
        // release(), so a quick tap still clicks.
        if (released && p.down) {
            release(p, hit, canceled);
            // A lifted finger points at nothing, while the mouse goes on hovering after its button
            // is up.
            if (liftEndsHover)
                updateHover(p, nullptr);
        }
    };

    const auto& touches = input.touches();
    // Remembered fingers keep this branch running after the touch list has emptied, so that
    // vanished ones get released. While it runs, the mouse is not processed.
    if (!touches.empty() || !touchPointers.empty()) {
        for (const Touch& t : touches) {
            bool ended = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
            process(touchPointers[t.fingerId], t.fingerId, t.position, t.deltaPosition,
                    t.phase == TouchPhase::Began, ended, t.phase == TouchPhase::Canceled, true);
        }
        // Fingers that lifted (or vanished without an end) are forgotten.
        for (auto it = touchPointers.begin(); it != touchPointers.end();) {
            auto t = std::find_if(touches.begin(), touches.end(),
                                  [&](const Touch& x) { return x.fingerId == it->first; });
            bool gone =
                t == touches.end() || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled;
            // Fingers that ended normally were released above and are no longer down. This catches
            // those that vanished, as canceled, so they never click.
            if (gone && it->second.down)
                release(it->second, nullptr, true);
            if (gone && !it->second.hovered.empty())
                updateHover(it->second, nullptr);
            it = gone ? touchPointers.erase(it) : std::next(it);
        }
        return;
    }
    if (!input.mousePresent())
        return; // touch-only devices: no hover pointer to track
    process(mousePointer, 0, input.mousePosition(), input.mouseDelta(), input.mouseButtonDown(),
            input.mouseButtonUp(), false, false);
    Vec2f steps = input.wheelDelta();
    // The hit was refreshed by process() just above, so the wheel goes to what is under the mouse
    // in this frame.
    if (steps.x != 0 || steps.y != 0)
        scroll(mousePointer, mousePointer.data.pointerCurrentRaycast.get(), steps, input.keyHeld(Key::Ctrl));
}

// ---- Engine's raycast and pointer queries ----

GameObject* Engine::raycast(Vec2f screen) const {
    GameObject* hit = nullptr;
    impl_->raycastInto(screen, nullptr, &hit);
    return hit;
}

std::vector<GameObject*> Engine::raycastAll(Vec2f screen) const {
    std::vector<GameObject*> all;
    impl_->raycastInto(screen, &all, nullptr);
    return all;
}

std::vector<Canvas*> Engine::rootCanvases() const {
    return impl_->sortedRootCanvases();
}

const PointerEventData* Engine::pointer(int pointerId) const {
    if (auto it = impl_->touchPointers.find(pointerId); it != impl_->touchPointers.end())
        return &it->second.data;
    // A finger may also have id 0, so the mouse answers to it only while no finger is tracked.
    if (pointerId == 0 && impl_->touchPointers.empty() && impl_->mousePointer.down)
        return &impl_->mousePointer.data;
    return nullptr;
}

bool Engine::isPointerOverUi() const {
    // Entries are erased once their finger lifts, so no `down` test is made here; the mouse needs
    // one, since hovering alone does not count.
    for (auto& [id, p] : impl_->touchPointers)
        if (p.data.pointerCurrentRaycast)
            return true;
    return impl_->mousePointer.down && impl_->mousePointer.data.pointerCurrentRaycast;
}

} // namespace plat
