/*
 * Lets the pointer drag a UI element vertically: the start of a drag stores the gap between
 * element and pointer, and each move adds it back, so the element does not jump to the pointer.
 */
#include "gallery/DragUI.h"

#include <algorithm>

void DragUI::Register() {
    plat::ComponentRegistry::add<DragUI>("DragUI");
}

void DragUI::awake() {
    rt = &transform();
}

plat::Vec3f DragUI::pointerWorld(const plat::PointerEventData& e) const {
    const float depth = transform().position().z;
    return plat::RectTransform::screenToWorld(e.position, depth);
}

void DragUI::onBeginDrag(plat::PointerEventData& e) {
    const plat::Vec3f w = pointerWorld(e);
    const plat::Vec3f element = transform().position();
    offset = {element.x - w.x, element.y - w.y, element.z - w.z};
}

void DragUI::onDrag(plat::PointerEventData& e) {
    SetDraggedPosition(e);
}

void DragUI::onEndDrag(plat::PointerEventData&) {}

void DragUI::SetDraggedPosition(const plat::PointerEventData& e) {
    plat::RectTransform& r = rt ? *rt : transform();
    const plat::Vec3f w = pointerWorld(e);
    pos = w;
    const float targetY = offset.y + w.y;
    const plat::Vec3f current = r.position();
    // Only y changes. A gap of 20 and a pointer at 350 give 370, then clamped; minHeight must not
    // exceed maxHeight.
    r.setPosition({current.x, std::clamp(targetY, minHeight, maxHeight), current.z});
}
