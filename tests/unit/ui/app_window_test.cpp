// Desktop input through SDL events: the mouse as a finger, wheel and Ctrl+drag pinches,
// the back key and quitting.
#include "render_headless/render_headless.h"

#include <SDL.h>
#include <gtest/gtest.h>

using namespace plat;

namespace {

class Window : public ::testing::Test {
protected:
    std::unique_ptr<Engine> engine;
    std::unique_ptr<AppWindow> window;

    void SetUp() override {
        EngineSettings s;
        s.fixedTimeStep = true;
        engine = std::make_unique<Engine>(s);
        window = AppWindow::create(*engine, {.headless = true, .width = 400, .height = 600});
        ASSERT_TRUE(window);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        SDL_SetModState(KMOD_NONE);
        window.reset();
        engine.reset();
    }
    void frame() {
        window->pollEvents();
        engine->step();
    }
    void mouseButton(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        e.button.which = 0;
        SDL_PushEvent(&e);
    }
    void mouseMove(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.which = 0;
        SDL_PushEvent(&e);
    }
    float fingerDistance() {
        const auto& t = engine->input().touches();
        return t.size() == 2 ? distance(t[0].position, t[1].position) : -1;
    }
};

TEST_F(Window, MouseIsOneFingerInScreenPixelsFromTheBottom) {
    mouseButton(SDL_MOUSEBUTTONDOWN, 100, 50);
    frame();
    ASSERT_EQ(engine->input().touchCount(), 1);
    Touch t = engine->input().touch(0);
    EXPECT_EQ(t.fingerId, 0);
    EXPECT_EQ(t.phase, TouchPhase::Began);
    EXPECT_NEAR(t.position.x, 100.5f, 0.01f);
    EXPECT_NEAR(t.position.y, 600 - 50.5f, 0.01f);
    mouseMove(120, 50);
    frame();
    EXPECT_NEAR(engine->input().touch(0).position.x, 120.5f, 0.01f);
    mouseButton(SDL_MOUSEBUTTONUP, 120, 50);
    frame();
    frame();
    EXPECT_EQ(engine->input().touchCount(), 0);
}

TEST_F(Window, WheelPinchesAboutTheCursorThenLifts) {
    mouseMove(200, 300);
    frame();
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = 1;
    e.wheel.preciseY = 1;
    SDL_PushEvent(&e);
    frame();
    EXPECT_FLOAT_EQ(engine->input().scrollDelta(), 1);
    EXPECT_NEAR(fingerDistance(), 200, 0.01f) << "two fingers go down";
    frame();
    EXPECT_NEAR(fingerDistance(), 220, 0.01f) << "and spread by a tenth per step";
    Vec2f mid = (engine->input().touch(0).position + engine->input().touch(1).position) / 2;
    EXPECT_NEAR(mid.x, 200.5f, 0.01f);
    EXPECT_NEAR(mid.y, 299.5f, 0.01f);
    for (int i = 0; i < 6; ++i)
        frame();
    EXPECT_EQ(engine->input().touchCount(), 0);
}

TEST_F(Window, CtrlDragPinchesUpToSpread) {
    SDL_SetModState(KMOD_LCTRL);
    mouseButton(SDL_MOUSEBUTTONDOWN, 200, 300);
    frame();
    float start = fingerDistance();
    EXPECT_NEAR(start, 200, 0.01f);
    mouseMove(200, 200); // 100 pixels up
    frame();
    frame();
    EXPECT_GT(fingerDistance(), start * 1.5f);
    mouseButton(SDL_MOUSEBUTTONUP, 200, 200);
    frame();
    frame();
    EXPECT_EQ(engine->input().touchCount(), 0);
}

TEST_F(Window, EscapeAndAndroidBackAreTheBackKeyAndQuitIsSeen) {
    for (SDL_Scancode sc : {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_AC_BACK}) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = sc;
        SDL_PushEvent(&e);
        frame();
        EXPECT_TRUE(engine->input().keyDown(Key::Back)) << sc;
        e.type = SDL_KEYUP;
        SDL_PushEvent(&e);
        frame();
        frame();
        EXPECT_FALSE(engine->input().keyHeld(Key::Back));
    }
    EXPECT_FALSE(window->closeRequested());
    SDL_Event q{};
    q.type = SDL_QUIT;
    SDL_PushEvent(&q);
    frame();
    EXPECT_TRUE(window->closeRequested());
}

} // namespace
