// Buttons driven by real pointer events on a headless canvas.
#include "render_headless/render_headless.h"

#include <gtest/gtest.h>

using namespace plat;
using tintora::test::near;
using tintora::test::RenderedApp;

namespace {

// Checks when a button calls its listeners and which tint it shows, using a button of 300 × 200
// units in the middle of the canvas. Each test gets a fresh app from the fixture, sends touches at
// screen pixels or flips a switch, runs frames, then reads counters, the drawn pixel or the
// image's tint. A change needs a step before pixels are read, since they show the last drawn
// frame.
class ButtonTest : public ::testing::Test {
protected:
    RenderedApp app{{540, 960}};
    GameObject* canvas = nullptr;
    Button* button = nullptr;
    UiImage* image = nullptr;
    // Screen pixels, the middle of 540 × 960; at half scale the button covers x 195 to 345 and y
    // 430 to 530.
    const Vec2f centre{270, 480};

    void SetUp() override {
        ASSERT_TRUE(app.ok());
        canvas = app.canvas();
        GameObject* o = app.object("btn_Play", canvas, {300, 200});
        image = o->addComponent<UiImage>();
        button = o->addComponent<Button>();
        app.step();
    }
};

TEST_F(ButtonTest, ClickCallsListenersInOrderAndRemoveAllClears) {
    std::vector<int> calls;
    button->addListener([&] { calls.push_back(1); });
    // The returned id is what removeListener takes; dropping the middle one shows that the others
    // keep their order.
    int second = button->addListener([&] { calls.push_back(2); });
    button->addListener([&] { calls.push_back(3); });
    button->removeListener(second);
    app.tap(centre);
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));

    app.tap({10, 10}); // outside the button
    EXPECT_EQ(calls.size(), 2u);

    button->removeAllListeners();
    app.tap(centre);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(button->listenerCount(), 0u);
}

TEST_F(ButtonTest, NoClickWhenNotInteractableOrDraggedAway) {
    int clicks = 0;
    button->addListener([&] { ++clicks; });
    struct Case {
        const char* what;
        bool buttonOn, groupOn;
        bool dragAway;
        int expected;
    };
    // The group sits on the canvas, above the button, so its switch has to reach the button
    // through the hierarchy.
    auto* group = canvas->addComponent<CanvasGroup>();
    const Case cases[] = {
        {"plain tap", true, true, false, 1},
        {"button not interactable", false, true, false, 0},
        {"canvas group not interactable", true, false, false, 0},
        {"dragged off the button", true, true, true, 0},
    };
    for (const Case& c : cases) {
        // Counter and both switches are set anew for each case, so no result depends on the case
        // before.
        clicks = 0;
        button->setInteractable(c.buttonOn);
        group->setInteractable(c.groupOn);
        if (c.dragAway)
            app.drag(centre, {10, 10}, 4);
        else
            app.tap(centre);
        EXPECT_EQ(clicks, c.expected) << c.what;
    }
}

TEST_F(ButtonTest, PressTintsTheTargetGraphicWhileHeld) {
    app.engine().input().pressTouch(0, centre);
    app.step(2);
    EXPECT_TRUE(button->isPressed());
    // The image is white, so the pixel is the pressed tint itself.
    EXPECT_TRUE(near(app.pixel(centre), {198, 198, 198, 255}, 3));
    app.engine().input().releaseTouch(0);
    app.step(2);
    EXPECT_TRUE(near(app.pixel(centre), {255, 255, 255, 255}));
    button->setInteractable(false);
    app.step();
    Color32 disabled = app.pixel(centre); // 0.78 grey at half alpha over black
    EXPECT_NEAR(disabled.r, 99, 3);
}

// The tint follows what can turn a button off without its knowing: a canvas group above it
// switching, coming or going, and the button moving under another group; many idle buttons
// cost a frame no calls.
TEST_F(ButtonTest, TintFollowsCanvasGroupsWithoutPerFrameCalls) {
    GameObject* panel = app.object("panel", canvas, {540, 960});
    auto* group = panel->addComponent<CanvasGroup>();
    for (int i = 0; i < 200; ++i)
        app.object("idle", panel, {10, 10})->addComponent<Button>();
    button->gameObject().setParent(panel);
    app.step(2);
    EXPECT_LE(app.engine().frameStats().updatesCalled, 2u) << "201 idle buttons are not called each frame";
    // Compares colours held by the components, not pixels, so it can be asked without drawing a
    // frame.
    auto tinted = [&] { return image->tint() == button->disabledColor(); };
    EXPECT_FALSE(tinted());

    group->setInteractable(false);
    app.step();
    EXPECT_TRUE(tinted()) << "its group switched off";
    group->setEnabled(false);
    app.step();
    EXPECT_FALSE(tinted()) << "the group went";
    group->setEnabled(true);
    app.step();
    EXPECT_TRUE(tinted()) << "the group came back";
    // The group is still enabled and not interactable here, so only leaving its subtree can clear
    // the tint.
    button->gameObject().setParent(canvas);
    app.step();
    EXPECT_FALSE(tinted()) << "moved out from under the group";
    button->setInteractable(false);
    EXPECT_TRUE(tinted()) << "its own switch: at once";
}

TEST_F(ButtonTest, ListenerMayDestroyTheButton) {
    int after = 0;
    button->addListener([&] { app.engine().destroy(&button->gameObject()); });
    button->addListener([&] { ++after; });
    // Taken before the tap, because the button pointer dangles once the object is gone; the
    // reference then tests false.
    Ref<GameObject> ref(&button->gameObject());
    app.tap(centre);
    app.step();
    EXPECT_FALSE(ref);
    EXPECT_EQ(after, 1) << "listeners of the click in progress still run: the object goes at frame end";
}

} // namespace
