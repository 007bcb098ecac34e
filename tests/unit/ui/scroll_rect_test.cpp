// ScrollRect: drags through real pointer events, bounds, springs, inertia, positions.
#include "render_headless/render_headless.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace plat;
using tintora::test::RenderedApp;

namespace {

// Counts the overridable hooks, then lets the base class move the content.
class CountingScroll : public ScrollRect {
public:
    int begins = 0, drags = 0, ends = 0, lates = 0;
    void onBeginDrag(PointerEventData& e) override {
        ++begins;
        ScrollRect::onBeginDrag(e);
    }
    void onDrag(PointerEventData& e) override {
        ++drags;
        ScrollRect::onDrag(e);
    }
    void onEndDrag(PointerEventData& e) override {
        ++ends;
        ScrollRect::onEndDrag(e);
    }

protected:
    void lateUpdate() override {
        ++lates;
        ScrollRect::lateUpdate();
    }
};

// 540 × 960 screen: two canvas units per pixel. A 400 × 400 viewport in the middle holds a
// 400 × 1200 content hanging from its top edge: 800 units can scroll.
class Scroll : public ::testing::Test {
protected:
    RenderedApp app{{540, 960}};
    CountingScroll* scroll = nullptr;
    GameObject* content = nullptr;
    const Vec2f centre{270, 480};

    void SetUp() override {
        ASSERT_TRUE(app.ok());
        GameObject* view = app.object("view", app.canvas(), {400, 400});
        view->addComponent<UiImage>(); // the raycast target that catches drags
        view->addComponent<Mask>();
        content = app.object("content", view, {400, 1200});
        content->transform().setAnchorMin({0.5f, 1});
        content->transform().setAnchorMax({0.5f, 1});
        content->transform().setPivot({0.5f, 1});
        scroll = view->addComponent<CountingScroll>();
        scroll->setContent(content);
        scroll->setHorizontal(false);
        app.step();
    }
    float y() { return content->transform().anchoredPosition().y; }
};

TEST_F(Scroll, NormalizedPositionMapsOntoTheScrollableDistance) {
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f) << "top of the content in view";
    struct Case {
        float normalized, anchoredY;
    };
    const Case cases[] = {{0, 800}, {0.5f, 400}, {1, 0}, {0.25f, 600}};
    for (const Case& c : cases) {
        scroll->setVerticalNormalizedPosition(c.normalized);
        EXPECT_NEAR(y(), c.anchoredY, 0.01f) << c.normalized;
        EXPECT_NEAR(scroll->verticalNormalizedPosition(), c.normalized, 1e-4f);
    }
    // A content no bigger than the view cannot scroll: the position reads as an end.
    content->transform().setSizeDelta({400, 300});
    content->transform().setAnchoredPosition({0, 0});
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.0f);
}

TEST_F(Scroll, DragMovesTheContentAndCallsTheOverridableHooks) {
    scroll->setMovementType(MovementType::Clamped);
    scroll->setInertia(false);
    app.drag(centre, centre + Vec2f{0, 100}, 5); // 100 pixels up
    // The drag starts once past the 10-pixel threshold; the rest moves the content 1:2.
    EXPECT_GT(y(), 140);
    EXPECT_LE(y(), 200);
    EXPECT_EQ(scroll->begins, 1);
    EXPECT_GE(scroll->drags, 4);
    EXPECT_EQ(scroll->ends, 1);
    EXPECT_GT(scroll->lates, 5);
    float settled = y();
    app.step(5);
    EXPECT_EQ(y(), settled) << "no inertia: the content stays";
}

TEST_F(Scroll, ClampedNeverLeavesTheBounds) {
    scroll->setMovementType(MovementType::Clamped);
    app.hold(centre, centre - Vec2f{0, 150}, 5); // pulling down past the top
    EXPECT_EQ(y(), 0);
    app.engine().input().releaseTouch(0);
    app.step();
    app.drag(centre, centre + Vec2f{0, 400}, 4); // far past the bottom end, with a fling
    app.step(60);
    EXPECT_NEAR(y(), 800, 0.01f);
}

TEST_F(Scroll, ElasticPullsWithResistanceAndSpringsBack) {
    scroll->setMovementType(MovementType::Elastic);
    app.hold(centre, centre - Vec2f{0, 100}, 5);
    float pulled = y();
    EXPECT_LT(pulled, -20) << "elastic lets the content past the top";
    EXPECT_GT(pulled, -180) << "…but less far than the finger went";
    app.engine().input().releaseTouch(0);
    app.step(2);
    EXPECT_GT(y(), pulled) << "springing back";
    app.step(60);
    EXPECT_NEAR(y(), 0, 0.5f);
    EXPECT_EQ(scroll->velocity().y, 0);
}

TEST_F(Scroll, InertiaCarriesAFlingThenStops) {
    scroll->setMovementType(MovementType::Elastic);
    app.drag(centre, centre + Vec2f{0, 120}, 3); // a quick upward flick
    float atRelease = y();
    EXPECT_GT(scroll->velocity().y, 100);
    app.step(3);
    EXPECT_GT(y(), atRelease + 5) << "the content coasts after release";
    app.step(600);
    EXPECT_EQ(scroll->velocity().y, 0);
    float rest = y();
    app.step(5);
    EXPECT_EQ(y(), rest);
    EXPECT_GE(rest, 0);
    EXPECT_LE(rest, 800.5f);
}

TEST_F(Scroll, WheelScrollsTheViewUnderTheMouse) {
    scroll->setMovementType(MovementType::Clamped);
    scroll->setScrollSensitivity(50);
    app.engine().input().moveMouse(centre);
    app.engine().input().scrollMouse(-2); // towards the user: later content
    app.step();
    EXPECT_NEAR(y(), 100, 0.01f);
    app.engine().input().moveMouse({5, 5}); // outside the view
    app.engine().input().scrollMouse(-2);
    app.step();
    EXPECT_NEAR(y(), 100, 0.01f);
}

TEST(ScrollMaths, RubberBandGrowsSlowerThanThePullAndSpringSettles) {
    EXPECT_EQ(rubberDelta(0, 400), 0);
    float prev = 0;
    for (float pull : {10.0f, 100.0f, 1000.0f, 10000.0f}) {
        float d = rubberDelta(pull, 400);
        EXPECT_GT(d, prev);
        EXPECT_LT(d, pull);
        EXPECT_LT(d, 400);
        EXPECT_FLOAT_EQ(rubberDelta(-pull, 400), -d);
        prev = d;
    }
    float v = 0, x = 0;
    for (int i = 0; i < 120; ++i) {
        x = smoothDamp(x, 100, v, 0.1f, 1 / 60.0f);
        EXPECT_LE(x, 100) << "no overshoot";
    }
    EXPECT_NEAR(x, 100, 0.01f);
}

} // namespace
