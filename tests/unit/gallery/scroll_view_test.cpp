#include "gallery/ScrollView.h"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/ui.h"

using Tintora1::ScrollView;

namespace {

// A carousel of three banners of 1080 units with three page dots, as the gallery's banner strip.
class Carousel : public ::testing::Test {
protected:
    void SetUp() override {
        plat::GameObject* view = engine.createObject("Scroll_Up_View");
        view->transform().setSize({1080, 600});
        plat::GameObject* dots = engine.createObject("CompletionDegreeMgr", view);
        for (int i = 0; i < 3; ++i)
            dot[i] = engine.createObject("dot" + std::to_string(i), dots)->addComponent<plat::UiImage>();
        content = engine.createObject("Content", view);
        // Page 0 sits in the view when the content's local x is 0, page k at k · −1080.
        content->transform().setPivot({1.0f / 6, 0.5f});
        content->transform().setSize({3 * 1080, 600});
        for (int i = 0; i < 3; ++i)
            engine.createObject("banner" + std::to_string(i), content)->transform().setSize({1080, 600});
        carousel = view->addComponent<ScrollView>();
        carousel->setContent(content);
        carousel->setVertical(false);
    }

    // Runs frames until `seconds` of game time have passed since the engine started.
    void runUntil(double seconds) {
        while (engine.time() + 1e-9 < seconds)
            engine.step();
    }
    float contentX() const { return content->transform().localPosition().x; }
    int greyDot() const {
        int grey = -1;
        for (int i = 0; i < 3; ++i)
            if (dot[i]->tint().r < 0.6f)
                grey = grey == -1 ? i : 99;
        return grey;
    }

    plat::Engine engine{plat::EngineSettings{.fixedTimeStep = true}};
    plat::GameObject* content = nullptr;
    plat::UiImage* dot[3] = {};
    ScrollView* carousel = nullptr;
};

TEST_F(Carousel, AdvancesBackAndForthHoldingEachPageForTwoAndAHalfSeconds) {
    engine.step();
    EXPECT_EQ(carousel->CompletionDegree.size(), 3u);
    EXPECT_EQ(greyDot(), 0);
    EXPECT_FLOAT_EQ(dot[1]->tint().r, 1.0f);
    EXPECT_NEAR(dot[0]->tint().r, 147.0f / 255, 1e-6);

    // Move k ends at 2.5 · (k + 1) s; one second later the carousel waits on its page.
    const int shown[] = {0, 1, 2, 1, 0, 1, 2};
    for (int k = 0; k < 7; ++k) {
        runUntil(2.5 * (k + 1) + 1.0);
        EXPECT_NEAR(contentX(), -1080.0f * shown[k], 0.5f) << "after move " << k;
        EXPECT_EQ(greyDot(), shown[k]) << "after move " << k;
    }
    // Half-way through a move the content is between the two pages.
    runUntil(2.5 * 8 - 0.25);
    EXPECT_LT(contentX(), -1080.0f * 1 - 10);
    EXPECT_GT(contentX(), -1080.0f * 2 + 10);
}

TEST_F(Carousel, DragPausesTheChainAndItsEndSettlesOnAPageThenResumes) {
    runUntil(1.0);
    plat::PointerEventData e;
    carousel->onBeginDrag(e);
    EXPECT_EQ(plat::Tweens::activeCount(engine), 0);
    runUntil(8.0);
    EXPECT_NEAR(contentX(), 0, 0.5f); // nothing advanced while held
    EXPECT_EQ(greyDot(), 0);

    carousel->setHorizontalNormalizedPosition(0.3f); // the finger pulled a third of a page (s = 0.1)
    carousel->onEndDrag(e);
    EXPECT_EQ(carousel->CurrentPage(), 1);
    const double released = engine.time();
    runUntil(released + 0.2 + 1.0 / 30);
    EXPECT_NEAR(contentX(), -1080, 0.5f);
    EXPECT_EQ(greyDot(), 1);
    // The chain goes on from there, still moving right: page 2 after the next wait and move.
    runUntil(released + 0.2 + 2.5 + 0.1);
    EXPECT_NEAR(contentX(), -2160, 0.5f);
    EXPECT_EQ(greyDot(), 2);
}

TEST_F(Carousel, ShortDragSpringsBackToItsPage) {
    runUntil(1.0);
    plat::PointerEventData e;
    carousel->onBeginDrag(e);
    carousel->setHorizontalNormalizedPosition(0.08f);
    carousel->onEndDrag(e);
    EXPECT_EQ(carousel->CurrentPage(), 0);
    runUntil(engine.time() + 0.25);
    EXPECT_NEAR(contentX(), 0, 0.5f);
}

TEST_F(Carousel, IgnoresDragsWhenNotAParent) {
    carousel->isParent = false;
    runUntil(1.0);
    plat::PointerEventData e;
    carousel->onBeginDrag(e);
    EXPECT_GT(plat::Tweens::activeCount(engine), 0); // the chain keeps running
    EXPECT_FALSE(carousel->isDragging());
}

} // namespace
