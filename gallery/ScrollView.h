// ScrollView.h — the banner carousel: pages of 1080 units that advance by themselves.
//
// Each page is held for 2 s and then slid to in 0.5 s, in the order 0, 1, 2, 1, 0, 1, …
// (the direction turns at either end). The dots under the viewport's child
// "CompletionDegreeMgr" show the current page in grey, the others in white. A drag stops
// the chain of tweens; its end settles on a whole page in 0.2 s (one page further when
// the drag went at least a fifth of a page) and restarts the chain. With isParent false
// the carousel ignores drags. Content positions are the content's local x, in the
// viewport's local units.
#pragma once

#include <vector>

#include "gallery/Dir.h"
#include "platform/ui.h"

namespace Tintora1 {

class ScrollView : public plat::ScrollRect {
public:
    // Width of one page, local units.
    static constexpr float pageWidth = 1080;
    // Seconds a page is held, takes to slide in, and takes to settle after a drag.
    static constexpr float waitSeconds = 2.0f, moveSeconds = 0.5f, settleSeconds = 0.2f;

    // One auto-advance step: picks the next page, waits, slides there, and chains the next step.
    void PictureScroll();
    // Grey dot for the current page, white for the others.
    void SetCompletionDegreeColor();

    int CurrentPage() const { return currentPage; }
    void CurrentPage(int page) { currentPage = page; }

    void onBeginDrag(plat::PointerEventData& e) override;
    void onDrag(plat::PointerEventData& e) override;
    void onEndDrag(plat::PointerEventData& e) override;
    void remapReferences(const plat::ReferenceMap& map) override;

    // Registers the component type "ScrollView" for templates.
    static void Register();

    std::vector<plat::Ref<plat::GameObject>> CompletionDegree; // the page dots
    bool isParent = true;
    Dir dir = Dir::left;
    float lastHorizontalNormalizedPosition = 0;

protected:
    void start() override;

private:
    int currentPage = 0;

    // Slides the content to the current page in `seconds`, then recolours and chains the next step.
    void moveToCurrentPage(float seconds);
};

} // namespace Tintora1
