// GamePanel: board navigation — one-finger pan, two-finger pinch, taps that colour, and
// the per-frame mirror that keeps the number labels over their regions.
#include <algorithm>
#include <cmath>

#include "game/GamePanel.h"

namespace Tintora1 {

namespace {

// A release at most this far from its press (screen pixels) is a tap.
constexpr float tapDistance = 20.0f;
// Zoom per wheel step and per + / - press, and a double-click's zoom.
constexpr float wheelZoom = 1.15f;
constexpr float keyZoom = 1.25f;
constexpr float doubleClickZoom = 2.0f;
// An arrow key pans by this share of the board's viewport.
constexpr float arrowPan = 0.1f;

} // namespace

bool GamePanel::IsBoard(const plat::Ref<plat::GameObject>& hit) const {
    return coloringBoard && hit.get() == coloringBoard.get();
}

plat::Vec2f GamePanel::CanvasPoint(plat::Vec2f screen) const {
    // The board's viewport sits off the canvas centre (the toolbars are not the same
    // height), so points are taken in the viewport's own units: the board's anchored
    // position is measured there, and a pinch then keeps the board point under the
    // fingers' midpoint instead of drifting by the viewport's offset times the zoom.
    if (plat::GameObject* board = coloringBoard.get())
        if (plat::RectTransform* viewport = board->transform().parent())
            if (auto local = viewport->screenPointToLocal(screen))
                return *local;
    plat::GameObject* canvas = engine().find("/Canvas");
    if (!canvas)
        return screen;
    return canvas->transform().screenPointToLocal(screen).value_or(screen);
}

plat::Vec2f GamePanel::ClampBoardPosition(plat::Vec2f position) const {
    plat::GameObject* board = coloringBoard.get();
    if (!board)
        return position;
    const float limit =
        std::max(0.0f, board->transform().size().x * (board->transform().localScale().x - 1) * 0.5f);
    return {std::clamp(position.x, -limit, limit), std::clamp(position.y, -limit, limit)};
}

void GamePanel::onPointerDown(plat::PointerEventData& eventData) {
    if (!IsBoard(eventData.pointerCurrentRaycast))
        return;
    plat::RectTransform& board = coloringBoard->transform();
    // The first finger down starts a new gesture.
    if (engine().input().touchCount() <= 1)
        pinchGesture_ = false;
    oneFingerDrag = true;
    pointerDownPos = eventData.position;
    oneFingerDragOffset = board.anchoredPosition() - CanvasPoint(eventData.position);
    if (eventData.pointerId == 1) {
        twoFingerDrag = true;
        pinchGesture_ = true;
        const plat::Input& in = engine().input();
        const plat::Vec2f mid = (in.touch(0).position + in.touch(1).position) * 0.5f;
        twoFingerDragOffset = (board.anchoredPosition() - CanvasPoint(mid)) / board.localScale().x;
    }
}

void GamePanel::onDrag(plat::PointerEventData& eventData) {
    if (!IsBoard(eventData.pointerCurrentRaycast) || !oneFingerDrag)
        return;
    coloringBoard->transform().setAnchoredPosition(
        ClampBoardPosition(oneFingerDragOffset + CanvasPoint(eventData.position)));
}

void GamePanel::onPointerUp(plat::PointerEventData& eventData) {
    if (!IsBoard(eventData.pointerCurrentRaycast))
        return;
    oneFingerDrag = false;
    twoFingerDrag = false;
    // No release of a gesture that became a pinch is a tap: the finger that stayed still
    // while the other one zoomed would otherwise paint the region under it, and so would
    // the last finger up after a small pinch.
    if (!pinchGesture_ && plat::distance(pointerDownPos, eventData.position) <= tapDistance)
        DoColor();
}

void GamePanel::onScroll(plat::PointerEventData& eventData) {
    // Ctrl + wheel is taken in DesktopKeys: the palette and toolbars are not under this object.
    if (!boardReady_ || !IsOnTop() || engine().input().touchCount() > 0 || eventData.ctrl)
        return;
    if (!IsBoard(eventData.pointerCurrentRaycast))
        return;
    eventData.use();
    if (eventData.scrollDelta.y != 0)
        ZoomAbout(eventData.position, std::pow(wheelZoom, eventData.scrollDelta.y));
}

void GamePanel::ZoomAbout(plat::Vec2f screen, float factor) {
    plat::GameObject* board = coloringBoard.get();
    if (!board || !(factor > 0))
        return;
    plat::RectTransform& t = board->transform();
    const float before = t.localScale().x;
    const float after = std::clamp(before * factor, 1.0f, scaleMax);
    if (after == before)
        return;
    // The board point under the cursor stays there: position' = c - (c - position) * s'/s.
    const plat::Vec2f c = CanvasPoint(screen);
    t.setLocalScale({after, after});
    t.setAnchoredPosition(ClampBoardPosition(c - (c - t.anchoredPosition()) * (after / before)));
}

void GamePanel::ResetZoom() {
    if (plat::GameObject* board = coloringBoard.get()) {
        board->transform().setLocalScale({1, 1});
        board->transform().setAnchoredPosition({0, 0});
    }
}

void GamePanel::DesktopKeys() {
    const plat::Input& in = engine().input();
    plat::GameObject* board = coloringBoard.get();
    if (!board || !boardReady_ || !IsOnTop())
        return;
    // The second press of a double-click is a finger that is down: it zooms all the same.
    if (in.mouseDoubleClicked() && IsBoard(plat::Ref<plat::GameObject>(engine().raycast(in.mousePosition()))))
        ZoomAbout(in.mousePosition(), doubleClickZoom);
    if (in.touchCount() > 0)
        return;
    plat::RectTransform& t = board->transform();
    plat::RectTransform* viewport = t.parent();
    const plat::Vec2f centre =
        viewport ? viewport->worldBounds().center() : t.worldBounds().center(); // screen pixels
    if (in.keyDown(plat::Key::Plus))
        ZoomAbout(centre, keyZoom);
    if (in.keyDown(plat::Key::Minus))
        ZoomAbout(centre, 1 / keyZoom);
    if (in.keyDown(plat::Key::Num0))
        ResetZoom();
    if (in.keyHeld(plat::Key::Ctrl) && in.scrollDelta() != 0) {
        // About the cursor over the board, else about the board's middle.
        const bool overBoard = IsBoard(plat::Ref<plat::GameObject>(engine().raycast(in.mousePosition())));
        ZoomAbout(overBoard ? in.mousePosition() : centre, std::pow(wheelZoom, in.scrollDelta()));
    }
    plat::Vec2f pan;
    const float step = (viewport ? viewport->size().x : t.size().x) * arrowPan;
    // An arrow shows more of that side: the board moves the other way.
    if (in.keyDown(plat::Key::Left))
        pan.x += step;
    if (in.keyDown(plat::Key::Right))
        pan.x -= step;
    if (in.keyDown(plat::Key::Up))
        pan.y -= step;
    if (in.keyDown(plat::Key::Down))
        pan.y += step;
    if (pan.x != 0 || pan.y != 0)
        t.setAnchoredPosition(ClampBoardPosition(t.anchoredPosition() + pan));
    if (in.keyDown(plat::Key::H))
        FindPartBtnClick();
}

void GamePanel::update() {
    BasePanel::update();
    DesktopKeys();
    TickSaving();
    plat::GameObject* board = coloringBoard.get();
    if (!board)
        return;
    plat::RectTransform& t = board->transform();
    const plat::Input& in = engine().input();
    if (in.touchCount() == 2 && twoFingerDrag) {
        oneFingerDrag = false;
        const plat::Touch a = in.touch(0), b = in.touch(1);
        const float now = plat::distance(a.position, b.position);
        const float before = plat::distance(a.position - a.deltaPosition, b.position - b.deltaPosition);
        const float k = (now - before) * zoomSpeed;
        plat::Vec2f scale = t.localScale() + plat::Vec2f{k, k};
        if (scale.x < 1)
            scale = {1, 1};
        else if (scale.x > scaleMax)
            scale = {scaleMax, scaleMax};
        t.setLocalScale(scale);
        const plat::Vec2f mid = CanvasPoint((a.position + b.position) * 0.5f);
        t.setAnchoredPosition(ClampBoardPosition(mid + twoFingerDragOffset * scale.x));
    }
    if (plat::GameObject* overlayBoard = gamePanelCanvas_GamePanel_ColoringBoard.get()) {
        plat::RectTransform& o = overlayBoard->transform();
        if (o.localScale() != t.localScale() || o.anchoredPosition() != t.anchoredPosition()) {
            o.setLocalScale(t.localScale());
            o.setAnchoredPosition(t.anchoredPosition());
        }
    }
}

} // namespace Tintora1
