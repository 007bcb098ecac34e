/*
 * Routes drag gestures between nested scroll views and moves a pager page by page. A child decides
 * at the start of a drag whether it or its parent owns the gesture, and the rest of that drag
 * follows the decision. When a pager drag ends, the new page is chosen and its tab pressed; a
 * slide is only a flag plus a target page, which lateUpdate works off frame by frame. Parents have
 * to be set up before their children, because a child derives its axis from its parent.
 */
#include "gallery/VHScrollRect.h"

#include <cmath>

#include "gallery/PageStep.h"
#include "platform/log.h"

namespace Tintora1 {

void VHScrollRect::Register() {
    plat::ComponentRegistry::add<VHScrollRect>("VHScrollRect");
}

void VHScrollRect::SetAsParent(SelectionPanelEnum panel, bool horizontal) {
    isParent = true;
    panelEnum = panel;
    isHorizontal = horizontal;
    applyAxis();
}

void VHScrollRect::InjectScroll_ParentDragEvent(DragEvent action) {
    scroll_AlbumParentDragEvent = std::move(action);
}

void VHScrollRect::SetBtn_Scroll(plat::ScrollRect* scrollRect) {
    btnScroll = scrollRect;
}

void VHScrollRect::SetAsChildren(SelectionPanelEnum panel, VHScrollRect* parent) {
    isParent = false;
    panelEnum = panel;
    scroll_Parent = parent;
    // The parent's axis is read once, here, so a later change to the parent does not reach the
    // child. Without a parent the view keeps the axis it had.
    isHorizontal = parent ? !parent->isHorizontal : isHorizontal;
    applyAxis();
}

void VHScrollRect::InjectScroll_ChildrenDragEvent(DragEvent action) {
    scroll_AlbumChildrenDragEvent = std::move(action);
}

void VHScrollRect::applyAxis() {
    setHorizontal(isHorizontal);
    setVertical(!isHorizontal);
}

int VHScrollRect::pageCount() const {
    plat::RectTransform* c = content();
    return c ? static_cast<int>(c->gameObject().childCount()) : 0;
}

VHScrollRect* VHScrollRect::parentScroll() const {
    // The role flag decides, not the reference: SetAsParent leaves scroll_Parent as it was, so a
    // former child could still hold one.
    return isParent ? nullptr : scroll_Parent.get();
}

void VHScrollRect::SlideToPage(VHScrollRect* children, bool slide) {
    if (plat::RectTransform* c = content()) {
        plat::GameObject& pages = c->gameObject();
        for (size_t i = 0; i < pages.childCount(); ++i) {
            // Only direct children of the content are compared, and their position there is the
            // page number.
            if (children && pages.child(i)->getComponent<VHScrollRect>() == children) {
                currentPage = static_cast<int>(i);
                break;
            }
        }
    }
    SlideToPageIndex(currentPage, slide);
}

void VHScrollRect::SlideToPageIndex(int index, bool slide) {
    currentPage = index;
    // A fling left over from the drag would fight the slide or the jump.
    stopMovement();
    // The animated branch presses no tab, since the tab's own action is what asks for a slide. The
    // movement itself happens in lateUpdate.
    if (slide) {
        isSlide = true;
        return;
    }
    const float position = PageStep::PagePosition(currentPage, pageCount());
    setHorizontalNormalizedPosition(position);
    if (plat::ScrollRect* tabs = btnScroll.get())
        tabs->setHorizontalNormalizedPosition(position);
    // Cleared before the press, so that a slide started by the tab's action is not cancelled here.
    isSlide = false;
    pressTab();
}

void VHScrollRect::pressTab() {
    plat::ScrollRect* tabs = btnScroll.get();
    if (!tabs)
        return;
    plat::RectTransform* strip = tabs->content();
    // The sign is tested before the cast, because -1 as a size_t would become a huge index.
    plat::GameObject* tab =
        strip && currentPage >= 0 ? strip->gameObject().child(static_cast<size_t>(currentPage)) : nullptr;
    plat::Button* button = tab ? tab->getComponent<plat::Button>() : nullptr;
    if (!button) {
        plat::logWarning("VHScrollRect " + gameObject().path() + ": no tab button for page " +
                         std::to_string(currentPage));
        return;
    }
    button->invoke();
}

void VHScrollRect::beginAsParent(plat::PointerEventData& e) {
    plat::ScrollRect::onBeginDrag(e);
    if (panelEnum == SelectionPanelEnum::All) {
        // A slide still running would pull the pager away from the finger in lateUpdate, so the
        // drag ends it and notes where it started.
        isSlide = false;
        lastHorizontalNormalizedPosition = horizontalNormalizedPosition();
    }
    isDrag = true;
}

void VHScrollRect::endAsParent(plat::PointerEventData& e) {
    plat::ScrollRect::onEndDrag(e);
    if (panelEnum == SelectionPanelEnum::All) {
        // The difference is signed, so it carries the direction as well as the distance. The tab
        // is pressed even if the page stays the same, because that press brings the pager back to
        // rest on it.
        const float moved = horizontalNormalizedPosition() - lastHorizontalNormalizedPosition;
        currentPage = PageStep::PageAfterDrag(currentPage, moved, pageCount());
        pressTab();
    }
    isDrag = false;
}

void VHScrollRect::onBeginDrag(plat::PointerEventData& e) {
    if (isParent) {
        beginAsParent(e);
        return;
    }
    // The gesture's direction from where it was pressed: one frame's movement can be a
    // pixel or two and say little about where the finger is going.
    const plat::Vec2f moved = e.position - e.pressPosition;
    const float dx = std::abs(moved.x), dy = std::abs(moved.y);
    VHScrollRect* parent = parentScroll();
    // A movement of (3, -12) gives dx 3 and dy 12: a vertical child keeps it, a horizontal one
    // passes it to the parent. Both tests are strict, so an exact diagonal goes to the parent.
    isSelf = !parent || (isHorizontal ? dx > dy : dx < dy);
    if (isSelf)
        plat::ScrollRect::onBeginDrag(e);
    else
        parent->onBeginDrag(e);
}

void VHScrollRect::onDrag(plat::PointerEventData& e) {
    // Follows the choice made in onBeginDrag and does not judge the direction again, so a gesture
    // that bends halfway keeps its owner.
    VHScrollRect* parent = parentScroll();
    if (isParent || isSelf || !parent)
        plat::ScrollRect::onDrag(e);
    else
        parent->onDrag(e);
}

void VHScrollRect::onEndDrag(plat::PointerEventData& e) {
    if (isParent) {
        endAsParent(e);
        return;
    }
    // The view that got the beginning must also get the end: a parent clears isDrag only in
    // endAsParent, and while the flag stays set its visibility pass does not run.
    VHScrollRect* parent = parentScroll();
    if (isSelf || !parent)
        plat::ScrollRect::onEndDrag(e);
    else
        parent->onEndDrag(e);
}

void VHScrollRect::onScroll(plat::PointerEventData& e) {
    if (isPager() || isSlide)
        return;
    plat::ScrollRect::onScroll(e);
}

void VHScrollRect::lateUpdate() {
    plat::ScrollRect::lateUpdate();
    if (!isParent) {
        if (scroll_AlbumChildrenDragEvent)
            scroll_AlbumChildrenDragEvent(panelEnum);
        return;
    }
    if (isPager() && isSlide) {
        float position = horizontalNormalizedPosition();
        const int n = pageCount();
        if (PageStep::SlideFrame(position, PageStep::PagePosition(currentPage, n), n))
            isSlide = false;
        // Written on the last frame too, after isSlide is cleared, so the pager takes the final
        // position as well.
        setHorizontalNormalizedPosition(position);
        // The slide alone moves the pager and its tab strip: a scroll view's own elastic
        // pull-back from a drag past either end would otherwise keep its speed and carry it
        // off the page once the slide is done.
        stopMovement();
        if (plat::ScrollRect* tabs = btnScroll.get()) {
            tabs->setHorizontalNormalizedPosition(horizontalNormalizedPosition());
            tabs->stopMovement();
        }
        // Returning here holds back the album visibility pass until the slide is over; the test
        // below does the same for a drag.
        return;
    }
    if (!isDrag && scroll_AlbumParentDragEvent)
        scroll_AlbumParentDragEvent(panelEnum);
}

void VHScrollRect::remapReferences(const plat::ReferenceMap& map) {
    plat::ScrollRect::remapReferences(map);
    map.remap(btnScroll);
    map.remap(scroll_Parent);
}

} // namespace Tintora1
