// GamePanel: board navigation — one-finger pan, two-finger pinch, taps that colour, and
// the per-frame mirror that keeps the number labels over their regions.
#include <algorithm>

#include "game/GamePanel.h"

namespace Tintora1 {

namespace {

// A release at most this far from its press (screen pixels) is a tap.
constexpr float tapDistance = 20.0f;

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

void GamePanel::update() {
    BasePanel::update();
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
