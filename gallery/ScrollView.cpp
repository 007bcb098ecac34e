/*
 * Runs a three-page carousel as a loop of tweens on the content object: PictureScroll picks a page
 * and starts a waiting tween, whose completion calls moveToCurrentPage, whose completion recolours
 * the dots and calls PictureScroll again. The members currentPage and dir carry the state from one
 * step to the next. A drag breaks the loop by killing the running tween and starts it again at its
 * end through moveToCurrentPage. Without content the loop does not start.
 */
#include "gallery/ScrollView.h"

#include "app/PanelKit.h"
#include "gallery/PageStep.h"
#include "platform/log.h"

namespace Tintora1 {

namespace {

constexpr plat::ColorF dotWhite{1, 1, 1, 1};
constexpr float dotGreyLevel = 147.0f / 255.0f;
constexpr plat::ColorF dotGrey{dotGreyLevel, dotGreyLevel, dotGreyLevel, 1};

} // namespace

void ScrollView::Register() {
    plat::ComponentRegistry::add<ScrollView>("ScrollView");
}

void ScrollView::start() {
    currentPage = 0;
    CompletionDegree.clear();
    plat::GameObject* dots = viewport()->gameObject().findChild("CompletionDegreeMgr");
    if (!dots) {
        plat::logWarning("ScrollView " + gameObject().path() +
                         ": no CompletionDegreeMgr, the carousel shows no dots");
    } else {
        for (size_t i = 0; i < dots->childCount(); ++i)
            CompletionDegree.emplace_back(dots->child(i));
    }
    SetCompletionDegreeColor();
    PictureScroll();
}

void ScrollView::SetCompletionDegreeColor() {
    for (size_t i = 0; i < CompletionDegree.size(); ++i) {
        plat::GameObject* dot = CompletionDegree[i].get();
        plat::UiImage* image = dot ? dot->getComponent<plat::UiImage>() : nullptr;
        if (image)
            image->setTint(static_cast<int>(i) == currentPage ? dotGrey : dotWhite);
    }
}

void ScrollView::PictureScroll() {
    plat::RectTransform* c = content();
    if (!c) {
        plat::logError("ScrollView " + gameObject().path() + " has no content; the carousel stays still");
        return;
    }
    // From start() the page is 0 and dir is left, so the first step stays on page 0 and only turns
    // dir to right; the following steps go to 1, 2, 1, 0.
    if (dir == Dir::right) {
        if (currentPage < 2)
            ++currentPage;
    } else if (currentPage > 0) {
        --currentPage;
    }
    if (dir == Dir::right && currentPage == 2)
        dir = Dir::left;
    else if (dir == Dir::left && currentPage == 0)
        dir = Dir::right;

    plat::GameObject& target = c->gameObject();
    // Ends whatever tween still runs on the content, so that calling this from outside replaces
    // the chain instead of adding a second one.
    plat::Tweens::kill(target);
    // Scaling to the scale it already has changes nothing: the tween only measures the wait.
    plat::Tweens::scale(target, {1, 1}, waitSeconds).onComplete(WhileAlive(*this, [](ScrollView& view) {
        view.moveToCurrentPage(moveSeconds);
    }));
}

void ScrollView::moveToCurrentPage(float seconds) {
    plat::RectTransform* c = content();
    if (!c)
        return;
    plat::Vec3f to = c->localPosition();
    // Later pages lie to the right, so the content moves left: page 2 puts it at x = -2160. y and
    // z keep their values.
    to.x = static_cast<float>(currentPage) * -pageWidth;
    plat::Tweens::localMove(c->gameObject(), to, seconds).onComplete(WhileAlive(*this, [](ScrollView& view) {
        view.SetCompletionDegreeColor();
        view.PictureScroll();
    }));
}

void ScrollView::onBeginDrag(plat::PointerEventData& e) {
    if (!isParent)
        return;
    plat::ScrollRect::onBeginDrag(e);
    // The start position for onEndDrag, which judges the drag by the difference.
    lastHorizontalNormalizedPosition = horizontalNormalizedPosition();
    if (plat::RectTransform* c = content())
        plat::Tweens::kill(c->gameObject());
}

void ScrollView::onDrag(plat::PointerEventData& e) {
    if (!isParent)
        return;
    plat::ScrollRect::onDrag(e);
}

void ScrollView::onEndDrag(plat::PointerEventData& e) {
    if (!isParent)
        return;
    plat::ScrollRect::onEndDrag(e);
    // The settle tween places the content; a fling left from the drag would pull it away.
    stopMovement();
    plat::RectTransform* c = content();
    const int n = c ? static_cast<int>(c->gameObject().childCount()) : 0;
    // With 3 children a page is 0.5 wide and the threshold 0.1: from page 1, a move of 0.12 gives
    // page 2 and one of 0.05 stays. Without content n is 0 and the page becomes 0.
    currentPage = PageStep::PageAfterDrag(
        currentPage, horizontalNormalizedPosition() - lastHorizontalNormalizedPosition, n);
    moveToCurrentPage(settleSeconds);
}

void ScrollView::remapReferences(const plat::ReferenceMap& map) {
    plat::ScrollRect::remapReferences(map);
    for (auto& dot : CompletionDegree)
        map.remap(dot);
}

} // namespace Tintora1
