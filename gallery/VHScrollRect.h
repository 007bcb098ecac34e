// VHScrollRect.h — the gallery's nested scroll views: album containers and album strips.
//
// A parent is an album container: the Main list (vertical) or the All pager (horizontal,
// one page per album, with a tab strip kept in step). A child is one album's strip or
// page inside a parent and scrolls along the other axis; a gesture that runs along the
// parent's axis is handed to the parent, so a swipe across a strip still scrolls the list.
//
// Every frame, in the late step, a child runs its tile visibility check and an idle
// parent its album visibility pass (both injected by the gallery). The pager snaps to
// whole pages: a drag moves exactly one page when it went at least a fifth of a page,
// otherwise it springs back; either way it ends by pressing the tab of the page, whose
// action starts the animated slide. Normalised positions are 0..1 of the content's travel.
#pragma once

#include <functional>

#include "content/SelectionPanelEnum.h"
#include "platform/ui.h"

namespace Tintora1 {

class VHScrollRect : public plat::ScrollRect {
public:
    using DragEvent = std::function<void(SelectionPanelEnum)>;

    // Makes this an album container; scrolls horizontally when isHorizontal, else vertically.
    void SetAsParent(SelectionPanelEnum panelEnum, bool isHorizontal);
    // The album visibility pass, run each frame while the container is idle.
    void InjectScroll_ParentDragEvent(DragEvent action);
    // The tab strip moved in step with the pager; its content's child k is page k's tab button.
    void SetBtn_Scroll(plat::ScrollRect* scrollRect);
    // Makes this an album strip or page inside scroll_Parent, scrolling across the parent's axis.
    void SetAsChildren(SelectionPanelEnum panelEnum, VHScrollRect* scroll_Parent);
    // The album's tile visibility check, run every frame.
    void InjectScroll_ChildrenDragEvent(DragEvent action);

    // Goes to the page that holds `children` (the current page when no page does);
    // animated when slide, else at once (and presses that page's tab).
    void SlideToPage(VHScrollRect* children, bool slide);
    // Goes to page `index`; animated when slide, else at once (and presses that page's tab).
    void SlideToPageIndex(int index, bool slide);

    int CurrentPage() const { return currentPage; }
    void CurrentPage(int page) { currentPage = page; }

    void onBeginDrag(plat::PointerEventData& e) override;
    void onDrag(plat::PointerEventData& e) override;
    void onEndDrag(plat::PointerEventData& e) override;
    // The pager only moves by whole pages through its tabs and swipes: a wheel would
    // leave it between pages, so it lets the wheel pass.
    void onScroll(plat::PointerEventData& e) override;
    void remapReferences(const plat::ReferenceMap& map) override;

    // Registers the component type "VHScrollRect" for templates.
    static void Register();

    SelectionPanelEnum panelEnum = SelectionPanelEnum::Main;
    bool isParent = false;
    DragEvent scroll_AlbumParentDragEvent;
    bool isDrag = false;                        // parent: a drag is in progress
    bool isSlide = false;                       // pager: sliding to CurrentPage
    float lastHorizontalNormalizedPosition = 0; // pager: where the drag began
    plat::Ref<plat::ScrollRect> btnScroll;      // pager: the tab strip
    bool isHorizontal = false;
    plat::Ref<VHScrollRect> scroll_Parent; // child: its container
    DragEvent scroll_AlbumChildrenDragEvent;
    bool isSelf = false; // child: the gesture is the child's own

protected:
    void lateUpdate() override;

private:
    int currentPage = 0;

    bool isPager() const { return isParent && panelEnum == SelectionPanelEnum::All; }
    int pageCount() const;
    void applyAxis();
    // The parent that takes gestures this child does not own; null when there is none.
    VHScrollRect* parentScroll() const;
    void beginAsParent(plat::PointerEventData& e);
    void endAsParent(plat::PointerEventData& e);
    // Presses the tab of CurrentPage in the tab strip.
    void pressTab();
};

} // namespace Tintora1
