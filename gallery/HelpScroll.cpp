/*
 * Turns a free horizontal scroll into page-by-page movement. The end of a drag picks the target
 * page and raises isSlide; lateUpdate then moves the normalised position toward that page until
 * PageStep reports arrival. Starting a drag or calling Show lowers isSlide, so that a running
 * slide doesn't pull against the finger or the jump to page 0.
 */
#include "gallery/HelpScroll.h"

#include "app/LocalizedLabels.h"
#include "app/services/GlobalControl.h"
#include "gallery/PageStep.h"
#include "platform/log.h"

namespace Tintora1 {

void HelpScroll::Register() {
    plat::ComponentRegistry::add<HelpScroll>("HelpScroll");
}

void HelpScroll::start() {
    plat::RectTransform* c = content();
    if (!c)
        return;
    GlobalControl* gc = GlobalControl::Instance();
    if (!gc) {
        plat::logWarning("HelpScroll " + gameObject().path() +
                         ": no GlobalControl, the pages keep their keys");
        return;
    }
    plat::GameObject& pages = c->gameObject();
    for (size_t i = 0; i < pages.childCount(); ++i)
        if (auto* text = pages.child(i)->getComponentInChildren<plat::Text>(true))
            LocalizeLabel(*text);
}

int HelpScroll::pageCount() const {
    plat::RectTransform* c = content();
    return c ? static_cast<int>(c->gameObject().childCount()) : 0;
}

void HelpScroll::Show() {
    currentPage = 0;
    isSlide = false;
    setHorizontalNormalizedPosition(0);
}

void HelpScroll::onBeginDrag(plat::PointerEventData& e) {
    plat::ScrollRect::onBeginDrag(e);
    isSlide = false;
    lastHorizontalNormalizedPosition = horizontalNormalizedPosition();
}

void HelpScroll::onEndDrag(plat::PointerEventData& e) {
    plat::ScrollRect::onEndDrag(e);
    // Leftover inertia from the drag would otherwise keep moving the content while the slide
    // steers it.
    stopMovement();
    // The difference is signed, so its sign carries the drag's direction; without content the page
    // count passed is 0.
    currentPage = PageStep::PageAfterDrag(
        currentPage, horizontalNormalizedPosition() - lastHorizontalNormalizedPosition, pageCount());
    isSlide = true;
}

void HelpScroll::lateUpdate() {
    plat::ScrollRect::lateUpdate();
    if (!isSlide)
        return;
    float position = horizontalNormalizedPosition();
    const int n = pageCount();
    if (PageStep::SlideFrame(position, PageStep::PagePosition(currentPage, n), n))
        isSlide = false;
    setHorizontalNormalizedPosition(position);
}

} // namespace Tintora1
