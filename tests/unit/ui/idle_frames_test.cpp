// An idle screen is not drawn again: the UI renderer leaves out frames that would look
// like the last one, and the routines say when the next frame is due.
#include "render_headless/render_headless.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace plat;
using tintora::test::RenderedApp;

namespace {

// Checks the two answers that let an idle program rest: whether the UI renderer left out the last
// frame, and when routines next need one. The first test changes one thing at a time and expects
// one drawn frame, then a skipped one. The second starts and stops routines and reads the wake
// time after each change. The behaviour here supplies the routines for both.
class Waiter : public Behaviour {
public:
    Routine seconds(double s) { co_await waitSeconds(s); }
    Routine nextFrames() {
        for (;;)
            co_await nextFrame();
    }
    // Resumes after the frame's drawing, when frameSkipped() speaks of this frame; the pointer has
    // to stay valid until then.
    Routine capture(int* frameDrawn, UiRenderer* ui) {
        co_await endOfFrame();
        *frameDrawn = ui->frameSkipped() ? 0 : 1;
    }
};

TEST(IdleFrames, UnchangedFramesAreLeftOutAndAnyChangeDrawsAgain) {
    RenderedApp app{{270, 480}};
    ASSERT_TRUE(app.ok());
    GameObject* canvas = app.canvas();
    GameObject* box = app.object("box", canvas, {200, 200});
    auto* img = box->addComponent<UiImage>();
    img->setColor32({255, 0, 0, 255});
    app.ui().setSkipUnchanged(true);

    app.step();
    EXPECT_FALSE(app.ui().frameSkipped()) << "the first frame is drawn";
    app.step();
    EXPECT_TRUE(app.ui().frameSkipped()) << "nothing changed";
    EXPECT_TRUE(tintora::test::near(app.pixel({135, 240}), {255, 0, 0, 255})) << "the last drawing stays";

    struct Change {
        const char* what;
        std::function<void()> apply;
    } changes[] = {
        {"colour",
         [&] {
             img->setColor32({0, 0, 255, 255});
         }},
        {"position",
         [&] {
             box->transform().setAnchoredPosition({10, 0});
         }},
        {"scale",
         [&] {
             box->transform().setLocalScale({1.5f, 1.5f});
         }},
        {"hidden", [&] { box->setActive(false); }},
        {"shown", [&] { box->setActive(true); }},
        {"invalidated", [&] { app.ui().invalidate(); }},
    };
    // The changes add up: at the end the box is blue, 10 units to the right, 1.5 times as large
    // and visible again.
    for (const Change& c : changes) {
        c.apply();
        app.step();
        EXPECT_FALSE(app.ui().frameSkipped()) << c.what;
        app.step();
        EXPECT_TRUE(app.ui().frameSkipped()) << c.what << ", then still";
    }
    EXPECT_TRUE(tintora::test::near(app.pixel({140, 240}), {0, 0, 255, 255}));

    // A texture whose pixels changed is drawn again though nothing else moved.
    auto tex = std::make_shared<Texture>(4, 4);
    tex->fill({0, 255, 0, 255});
    tex->apply();
    auto* raw = app.object("raw", canvas, {100, 100}, {-300, 0})->addComponent<RawImage>();
    raw->setTexture(tex);
    // Lets the new image be drawn and the screen settle, so the next drawn frame can only come
    // from the texture.
    app.step(3);
    ASSERT_TRUE(app.ui().frameSkipped());
    tex->fill({255, 255, 0, 255});
    tex->apply();
    app.step();
    EXPECT_FALSE(app.ui().frameSkipped()) << "texture pixels changed";

    // A tween moves every frame until it ends.
    Tweens::localMove(*box, {50, 0, 0}, 0.1f);
    // Four frames are checked while the tween runs; the ten after them carry it past its end.
    for (int i = 0; i < 4; ++i) {
        app.step();
        EXPECT_FALSE(app.ui().frameSkipped()) << "tween frame " << i;
    }
    app.step(10);
    EXPECT_TRUE(app.ui().frameSkipped()) << "the tween ended";

    // A routine that reads this frame's pixels gets a drawn frame even on a still screen.
    auto* w = canvas->addComponent<Waiter>();
    // Neither 0 nor 1, so a routine that never resumed would be told apart from a skipped frame.
    int drawn = -1;
    w->startRoutine(w->capture(&drawn, &app.ui()));
    app.step();
    EXPECT_EQ(drawn, 1);
}

TEST(IdleFrames, RoutinesTellWhenTheNextFrameIsDue) {
    tintora::test::HeadlessApp app;
    GameObject* o = app.engine().createObject("o");
    auto* w = o->addComponent<Waiter>();
    app.step();
    Engine::RoutineWake wake = app.engine().routineWake();
    EXPECT_FALSE(wake.everyFrame);
    EXPECT_TRUE(std::isinf(wake.seconds)) << "no routine";

    // With waits of 5 and 2 seconds running, the wake time is the shorter one.
    RoutineHandle slow = w->startRoutine(w->seconds(5));
    w->startRoutine(w->seconds(2));
    wake = app.engine().routineWake();
    EXPECT_FALSE(wake.everyFrame);
    EXPECT_NEAR(wake.seconds, 2, 1e-6);
    app.step(60);
    EXPECT_NEAR(app.engine().routineWake().seconds, 1, 1e-3) << "a second of game time later";
    // 130 steps of 1/60 s are about 2.17 s: the 2-second wait is over and the other has about 2.83
    // s left.
    app.step(70);
    EXPECT_NEAR(app.engine().routineWake().seconds, 5 - 130 / 60.0, 1e-3) << "the first wait ended";
    w->stopRoutine(slow);
    // Both waits are gone, one ended and one stopped, so no frame is due.
    EXPECT_TRUE(std::isinf(app.engine().routineWake().seconds));

    RoutineHandle poll = w->startRoutine(w->nextFrames());
    EXPECT_TRUE(app.engine().routineWake().everyFrame);
    // A routine of an inactive object waits for nothing.
    o->setActive(false);
    EXPECT_FALSE(app.engine().routineWake().everyFrame);
    (void)poll;
}

} // namespace
