// DragUI.h — an element the player drags up and down inside a fixed band of heights.
//
// The element keeps its offset from the finger as it was when the drag began; only its
// world height follows the finger, clamped to minHeight .. maxHeight; x and z never change.
// World space is screen pixels from the bottom-left.
#pragma once

#include "platform/ui.h"

class DragUI : public plat::Behaviour,
               public plat::BeginDragHandler,
               public plat::DragHandler,
               public plat::EndDragHandler {
public:
    // The band of world heights the element may take.
    static constexpr float minHeight = -14.0f, maxHeight = 17.4f;

    void onBeginDrag(plat::PointerEventData& e) override;
    void onDrag(plat::PointerEventData& e) override;
    void onEndDrag(plat::PointerEventData& e) override;
    // Moves the element's height after the pointer (pointer position in screen pixels).
    void SetDraggedPosition(const plat::PointerEventData& e);

    // Registers the component type "DragUI" for templates.
    static void Register();

    plat::Vec3f offset; // element world position minus the pointer's, at the drag's start
    plat::Vec3f pos;    // the pointer's last world position

protected:
    void awake() override;

private:
    plat::RectTransform* rt = nullptr;

    // The pointer's screen position at the element's depth, in world space.
    plat::Vec3f pointerWorld(const plat::PointerEventData& e) const;
};
