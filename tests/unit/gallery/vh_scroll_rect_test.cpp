/*
 * Tests a scroll view that can act as a pager, as a list, or as a child nested in either. In the
 * pager, a drag or jump picks a page and presses its tab, and the tab's listener starts the
 * animated slide that moves pages and tab strip together. In the nested case, the child decides at
 * the start of a gesture whether to keep it or pass it to its parent. Per-frame callbacks are
 * counted to show when they run and when they pause. Most tests call the handlers directly, and
 * the last one sends touches through the engine.
 */
#include "gallery/VHScrollRect.h"

#include <gtest/gtest.h>

#include "headless/headless_app.h"
#include "platform/ui.h"

using Tintora1::SelectionPanelEnum;
using Tintora1::VHScrollRect;

namespace {

constexpr float pageWidth = 1080, screenHeight = 1920;

// A scroll view object of the given size with a content of contentSize, laid out from the
// content's left (or top) edge so that normalised position 0 shows its start.
template <class T>
T* makeScroll(plat::Engine& engine, plat::GameObject* parent, const std::string& name, plat::Vec2f size,
              plat::Vec2f contentSize, bool horizontal) {
    plat::GameObject* view = engine.createObject(name, parent);
    view->transform().setSize(size);
    plat::GameObject* content = engine.createObject("Content", view);
    plat::RectTransform& rect = content->transform();
    // Anchors and pivot share one point, the left centre or the top centre, so an anchored
    // position of zero lines the content's start up with the view's edge.
    rect.setAnchorMin(horizontal ? plat::Vec2f{0, 0.5f} : plat::Vec2f{0.5f, 1});
    rect.setAnchorMax(rect.anchorMin());
    rect.setPivot(rect.anchorMin());
    rect.setSize(contentSize);
    T* scroll = view->addComponent<T>();
    scroll->setContent(content);
    return scroll;
}

// Builds an event with separate press and current points, since the direction of a gesture is
// judged from the gap between them.
plat::PointerEventData gesture(plat::Vec2f press, plat::Vec2f now) {
    plat::PointerEventData e;
    e.pressPosition = press;
    e.position = now;
    return e;
}

// The All pager: five album pages and a tab strip whose buttons start the animated slide,
// as the gallery's tab action does.
class Pager : public ::testing::Test {
protected:
    // With five pages, page k rests at normalised position k / 4, so one page is 0.25.
    static constexpr int pages = 5;

    void SetUp() override {
        pager = makeScroll<VHScrollRect>(engine, nullptr, "scroll_AlbumParent", {pageWidth, screenHeight},
                                         {pageWidth * pages, screenHeight}, true);
        // The strip is 2000 wide in a 1080 view, so its travel differs from the pager's. The two
        // are therefore compared by normalised position, not in pixels.
        tabs = makeScroll<plat::ScrollRect>(engine, nullptr, "btn_Scroll", {pageWidth, 200},
                                            {400.0f * pages, 200}, true);
        for (int i = 0; i < pages; ++i) {
            plat::GameObject* page =
                engine.createObject("page" + std::to_string(i), &pager->content()->gameObject());
            page->addComponent<VHScrollRect>()->SetAsChildren(SelectionPanelEnum::All, pager);
            plat::GameObject* tab =
                engine.createObject("tab" + std::to_string(i), &tabs->content()->gameObject());
            // A jump without animation presses the tab, and this listener then asks for an
            // animated slide to the same page. Animated slides press no tab, which is what keeps
            // the two from calling each other endlessly.
            tab->addComponent<plat::Button>()->addListener([this, i] {
                pressedTabs.push_back(i);
                pager->SlideToPageIndex(i, true);
            });
        }
        pager->SetAsParent(SelectionPanelEnum::All, true);
        pager->SetBtn_Scroll(tabs);
        pager->InjectScroll_ParentDragEvent([this](SelectionPanelEnum e) {
            EXPECT_EQ(e, SelectionPanelEnum::All);
            ++passes;
        });
    }

    void steps(int n) {
        for (int i = 0; i < n; ++i)
            engine.step();
    }
    // Steps until the slide is over (at most two seconds of frames); the frames it took.
    int settle() {
        // The limit of 120 frames keeps a slide that never ends from hanging the test; callers
        // check that the result is below it.
        int frames = 0;
        while (pager->isSlide && frames < 120) {
            engine.step();
            ++frames;
        }
        return frames;
    }
    float position() const { return pager->horizontalNormalizedPosition(); }

    plat::Engine engine{plat::EngineSettings{.fixedTimeStep = true}};
    VHScrollRect* pager = nullptr;
    plat::ScrollRect* tabs = nullptr;
    std::vector<int> pressedTabs;
    int passes = 0;
};

// The distance is in normalised units, where 0.25 is one page.
struct DragCase {
    float moved;
    int expectedPage;
};
void PrintTo(const DragCase& c, std::ostream* os) {
    *os << "moved " << c.moved;
}

class PagerDrag : public Pager, public ::testing::WithParamInterface<DragCase> {};

TEST_P(PagerDrag, EndOfDragPressesTheTabOfTheNewPageAndSlidesOntoIt) {
    pager->SlideToPageIndex(1, false);
    ASSERT_FLOAT_EQ(position(), 0.25f);
    pressedTabs.clear();
    // The jump has pressed a tab, whose listener began a slide. That slide has to finish first, or
    // it would mix with the one the drag starts.
    settle();

    plat::PointerEventData e = gesture({500, 900}, {500, 900});
    pager->onBeginDrag(e);
    EXPECT_TRUE(pager->isDrag);
    // The position at the start of the drag is kept, so that the end can measure how far the pages
    // were moved.
    EXPECT_FLOAT_EQ(pager->lastHorizontalNormalizedPosition, 0.25f);
    pager->setHorizontalNormalizedPosition(0.25f + GetParam().moved); // where the finger took the pages
    pager->onEndDrag(e);

    EXPECT_FALSE(pager->isDrag);
    EXPECT_EQ(pager->CurrentPage(), GetParam().expectedPage);
    // The tab is pressed once even if the page stays the same, because that press starts the slide
    // back.
    EXPECT_EQ(pressedTabs, std::vector<int>{GetParam().expectedPage});
    EXPECT_TRUE(pager->isSlide);
    EXPECT_LT(settle(), 120);
    const float target = GetParam().expectedPage / 4.0f;
    EXPECT_NEAR(position(), target, 1e-5);
    EXPECT_NEAR(tabs->horizontalNormalizedPosition(), target, 1e-5);
}

// From page 1 at 0.25 the threshold is a fifth of a page, 0.05. A move of 0.049 returns to page 1,
// and 0.6 still advances by a single page, to 2.
INSTANTIATE_TEST_SUITE_P(FivePages, PagerDrag,
                         ::testing::Values(DragCase{0.05f, 2}, DragCase{0.049f, 1}, DragCase{0.6f, 2},
                                           DragCase{-0.05f, 0}, DragCase{-0.02f, 1}));

TEST_F(Pager, SlideSnapsExactlyOnThePageAndPausesTheVisibilityPass) {
    steps(2);
    EXPECT_EQ(passes, 2); // idle: a pass every frame

    pager->SlideToPageIndex(3, true);
    EXPECT_TRUE(pressedTabs.empty()); // an animated slide presses no tab
    passes = 0;
    steps(32);
    EXPECT_TRUE(pager->isSlide); // 0.75 · 0.9^32 is still a little over a tenth of a page
    // After 32 frames 0.0258 is left, just above the snapping distance of 0.025. The next frame
    // would leave 0.0232, so it snaps to the page.
    EXPECT_GT(0.75f - position(), 0.025f);
    EXPECT_NEAR(tabs->horizontalNormalizedPosition(), position(), 1e-5);
    steps(1);
    EXPECT_FALSE(pager->isSlide);
    EXPECT_NEAR(position(), 0.75f, 1e-5);
    EXPECT_NEAR(tabs->horizontalNormalizedPosition(), 0.75f, 1e-5);
    // The frame that snaps runs no pass either; passes resume on the following frame.
    EXPECT_EQ(passes, 0);
    steps(1);
    EXPECT_EQ(passes, 1);
}

TEST_F(Pager, DragStartCancelsASlideAndJumpsPressTheTab) {
    pager->SlideToPageIndex(4, true);
    steps(3);
    plat::PointerEventData e = gesture({500, 900}, {500, 900});
    pager->onBeginDrag(e);
    EXPECT_FALSE(pager->isSlide);
    const int before = passes;
    steps(3);
    EXPECT_EQ(passes, before); // no pass while dragged
    pager->onEndDrag(e);

    // Ending the drag pressed a tab as well, so the record is emptied before the jump is checked.
    pressedTabs.clear();
    // The page is given as its component, and its place among the content's children supplies the
    // index: child 2 lands at 2 / 4 = 0.5.
    pager->SlideToPage(pager->content()->gameObject().child(2)->getComponent<VHScrollRect>(), false);
    EXPECT_EQ(pager->CurrentPage(), 2);
    EXPECT_NEAR(position(), 0.5f, 1e-5);
    EXPECT_NEAR(tabs->horizontalNormalizedPosition(), 0.5f, 1e-5);
    EXPECT_EQ(pressedTabs, std::vector<int>{2});

    // This one belongs to no game object, so it cannot be found among the pages, and the call must
    // leave the current page alone.
    VHScrollRect stranger;
    pager->SlideToPage(&stranger, false); // not one of its pages: stays where it is
    EXPECT_EQ(pager->CurrentPage(), 2);
}

// A vertical Main list holding one horizontal album strip.
class Nested : public ::testing::Test {
protected:
    void SetUp() override {
        list = makeScroll<VHScrollRect>(engine, nullptr, "scroll_AlbumParent", {pageWidth, screenHeight},
                                        {pageWidth, 3 * screenHeight}, false);
        list->SetAsParent(SelectionPanelEnum::Main, false);
        list->InjectScroll_ParentDragEvent([this](SelectionPanelEnum) { ++listPasses; });
        strip = makeScroll<VHScrollRect>(engine, &list->content()->gameObject(), "scroll_Children",
                                         {pageWidth, 500}, {4 * pageWidth, 500}, true);
        // A child takes the axis its parent does not use, so the strip turns horizontal under this
        // vertical list.
        strip->SetAsChildren(SelectionPanelEnum::Main, list);
        strip->InjectScroll_ChildrenDragEvent([this](SelectionPanelEnum e) {
            EXPECT_EQ(e, SelectionPanelEnum::Main);
            ++stripChecks;
        });
    }

    plat::Engine engine{plat::EngineSettings{.fixedTimeStep = true}};
    VHScrollRect* list = nullptr;
    VHScrollRect* strip = nullptr;
    int listPasses = 0, stripChecks = 0;
};

TEST_F(Nested, ChildScrollsAcrossItsParent) {
    EXPECT_TRUE(list->vertical());
    EXPECT_FALSE(list->horizontal());
    EXPECT_TRUE(strip->isHorizontal);
    EXPECT_TRUE(strip->horizontal());
    EXPECT_FALSE(strip->vertical());
}

// The movement is measured from the press point to where the drag begins.
struct OwnerCase {
    plat::Vec2f moved;
    bool stripOwns;
};
void PrintTo(const OwnerCase& c, std::ostream* os) {
    *os << "dx " << c.moved.x << " dy " << c.moved.y;
}

class Ownership : public Nested, public ::testing::WithParamInterface<OwnerCase> {};

TEST_P(Ownership, GestureAlongTheStripStaysWithItOtherwiseTheListScrolls) {
    const plat::Vec2f press{540, 960};
    const plat::Vec2f start = press + GetParam().moved;
    const plat::Vec2f stripBefore = strip->content()->anchoredPosition();
    const plat::Vec2f listBefore = list->content()->anchoredPosition();

    plat::PointerEventData e = gesture(press, start);
    // Events are sent to the strip alone. When it does not keep the gesture, it has to forward
    // begin, move and end to the list, which is why the list's state is checked too.
    strip->onBeginDrag(e);
    EXPECT_EQ(strip->isSelf, GetParam().stripOwns);
    EXPECT_EQ(list->isDrag, !GetParam().stripOwns);

    const int passesBefore = listPasses;
    // The pointer goes on in the same direction: for (-40, 10) it begins at (500, 970) and moves
    // on to (340, 1010).
    e.position = start + GetParam().moved * 4;
    strip->onDrag(e);
    engine.step();
    EXPECT_EQ(stripChecks, 1); // the strip's tile check runs every frame, dragged or not
    // The list's pass pauses while the list itself is dragged, so it runs in this frame only if
    // the strip kept the gesture.
    EXPECT_EQ(listPasses, passesBefore + (GetParam().stripOwns ? 1 : 0));

    const bool stripMoved = strip->content()->anchoredPosition() != stripBefore;
    const bool listMoved = list->content()->anchoredPosition() != listBefore;
    EXPECT_EQ(stripMoved, GetParam().stripOwns);
    EXPECT_EQ(listMoved, !GetParam().stripOwns);

    strip->onEndDrag(e);
    EXPECT_FALSE(list->isDrag);
    EXPECT_FALSE(strip->isDragging());
    EXPECT_FALSE(list->isDragging());
}

// The strip needs strictly more horizontal than vertical movement: (40, -39) stays with it, while
// the ties at 25 go to the list.
INSTANTIATE_TEST_SUITE_P(Swipes, Ownership,
                         ::testing::Values(OwnerCase{{-40, 10}, true}, OwnerCase{{40, -39}, true},
                                           OwnerCase{{10, 40}, false}, OwnerCase{{-12, -30}, false},
                                           OwnerCase{{25, 25}, false}, OwnerCase{{-25, 25}, false}));

// The same nesting driven by real touches through the engine's pointer events.
TEST(NestedTouches, AVerticalSwipeOverAStripScrollsTheList) {
    tintora::test::HeadlessApp app;
    plat::Engine& engine = app.engine();
    plat::GameObject* canvas = engine.createObject("Canvas");
    canvas->addComponent<plat::Canvas>();
    auto* list = makeScroll<VHScrollRect>(engine, canvas, "scroll_AlbumParent", {pageWidth, screenHeight},
                                          {pageWidth, 3 * screenHeight}, false);
    list->gameObject().addComponent<plat::UiImage>();
    list->SetAsParent(SelectionPanelEnum::Main, false);
    auto* strip = makeScroll<VHScrollRect>(engine, &list->content()->gameObject(), "scroll_Children",
                                           {pageWidth, 500}, {4 * pageWidth, 500}, true);
    strip->gameObject().addComponent<plat::UiImage>();
    strip->SetAsChildren(SelectionPanelEnum::Main, list);
    // The content's centre lies 1.5 screens below its top and the view's centre half a screen, so
    // the strip is raised by 2880 - 960 = 1920.
    strip->transform().setAnchoredPosition(
        {0, 1.5f * screenHeight - screenHeight / 2}); // in the middle of the view
    app.step();
    const plat::Vec2f over = tintora::test::HeadlessApp::centreOf(strip->gameObject());
    // If the touch point missed the strip, the checks below would say nothing about nesting, so
    // the test stops here.
    ASSERT_EQ(engine.raycast(over), &strip->gameObject());

    const float listY = list->content()->anchoredPosition().y;
    app.drag(over, over + plat::Vec2f{0, 300});
    EXPECT_FALSE(strip->isSelf);
    EXPECT_GT(list->content()->anchoredPosition().y, listY + 200);
    EXPECT_EQ(strip->content()->anchoredPosition().x, 0);

    // Movement left over from the first swipe could shift the list during the second one and spoil
    // the comparison with listAfter.
    list->stopMovement();
    const float listAfter = list->content()->anchoredPosition().y;
    // The strip moved along with the list, so its centre has to be read again before it is
    // touched.
    const plat::Vec2f now = tintora::test::HeadlessApp::centreOf(strip->gameObject());
    app.drag(now, now + plat::Vec2f{-300, 0});
    EXPECT_TRUE(strip->isSelf);
    EXPECT_LT(strip->content()->anchoredPosition().x, -200);
    EXPECT_NEAR(list->content()->anchoredPosition().y, listAfter, 1.0f);
}

} // namespace
