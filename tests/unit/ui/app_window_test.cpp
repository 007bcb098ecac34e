// Desktop input through SDL events: the mouse as a finger, the wheel, Ctrl+drag pinches,
// keys, the back key and quitting; wide windows fit the portrait screen.
#include "render_headless/render_headless.h"

#include <SDL.h>
#include <gtest/gtest.h>

using namespace plat;

namespace {

// Pushes synthetic SDL events into the queue and checks what the engine's input reports after the
// window has polled them. The fixture holds one engine and one headless 400 by 600 window; its
// helpers queue mouse events, and frame() delivers them and advances the engine by one step.
// Nothing reaches the input until frame() runs, so tests alternate between pushing and stepping.
// The fit tests check the portrait area and how a wide window draws and maps the mouse inside it.
// SDL's event queue and modifier state are shared by the whole process, so they are reset around
// tests.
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
        // Drops whatever is already queued, such as events from creating the window, so that a
        // test sees only its own.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        // The modifier state outlives a test; a Ctrl left set by the pinch test would change later
        // mouse presses.
        SDL_SetModState(KMOD_NONE);
        // The window was created on the engine, so it goes first.
        window.reset();
        engine.reset();
    }
    void frame() {
        // Polling comes before the step so that events pushed since the last frame count in this
        // one.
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
        // SDL copies the event into its queue, so passing a local variable is fine.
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
        // Returns -1 unless exactly two fingers are down, a value that fails the distance checks
        // instead of reading past the touch list.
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
    // SDL counts y from the top, the input from the bottom, and a pixel is reported at its centre:
    // 600 - 50.5 = 549.5.
    EXPECT_NEAR(t.position.y, 600 - 50.5f, 0.01f);
    mouseMove(120, 50);
    frame();
    EXPECT_NEAR(engine->input().touch(0).position.x, 120.5f, 0.01f);
    mouseButton(SDL_MOUSEBUTTONUP, 120, 50);
    frame();
    // The count is checked after a second frame, leaving the frame that handles the release free
    // to still report the finger.
    frame();
    EXPECT_EQ(engine->input().touchCount(), 0);
}

TEST_F(Window, TheWheelIsOnlyAWheelAndNeverAFinger) {
    mouseMove(200, 300);
    frame();
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = 1;
    e.wheel.preciseY = 1;
    e.wheel.preciseX = -0.5f;
    SDL_PushEvent(&e);
    frame();
    EXPECT_FLOAT_EQ(engine->input().scrollDelta(), 1);
    EXPECT_FLOAT_EQ(engine->input().wheelDelta().x, -0.5f);
    EXPECT_EQ(engine->input().touchCount(), 0);
    // A flipped wheel (natural scrolling) reads the same way as the user moved it.
    e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    // The same event again with only the direction changed, so the 1 that was pushed must read as
    // -1.
    SDL_PushEvent(&e);
    frame();
    EXPECT_FLOAT_EQ(engine->input().scrollDelta(), -1);
    // The delta lasts a single frame, and no finger may turn up late either.
    for (int i = 0; i < 4; ++i) {
        frame();
        EXPECT_EQ(engine->input().touchCount(), 0);
        EXPECT_FLOAT_EQ(engine->input().scrollDelta(), 0);
    }
}

TEST_F(Window, DesktopKeysAndTheDoubleClickReachTheInput) {
    struct Case {
        SDL_Scancode sc;
        Key key;
    } cases[] = {{SDL_SCANCODE_EQUALS, Key::Plus}, {SDL_SCANCODE_KP_PLUS, Key::Plus},
                 {SDL_SCANCODE_MINUS, Key::Minus}, {SDL_SCANCODE_KP_MINUS, Key::Minus},
                 {SDL_SCANCODE_0, Key::Num0},      {SDL_SCANCODE_H, Key::H},
                 {SDL_SCANCODE_LEFT, Key::Left},   {SDL_SCANCODE_F11, Key::F11}};
    for (const Case& c : cases) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        // Only the scancode is set; the keycode stays zero, so the mapping has to work from the
        // scancode.
        e.key.keysym.scancode = c.sc;
        SDL_PushEvent(&e);
        frame();
        EXPECT_TRUE(engine->input().keyDown(c.key)) << c.sc;
        e.type = SDL_KEYUP;
        SDL_PushEvent(&e);
        frame();
        // A further frame lets the release settle before the next case, which may map to the same
        // Key, as both plus keys do.
        frame();
    }
    mouseButton(SDL_MOUSEBUTTONDOWN, 50, 50);
    frame();
    EXPECT_FALSE(engine->input().mouseDoubleClicked());
    mouseButton(SDL_MOUSEBUTTONUP, 50, 50);
    frame();
    // Built by hand because mouseButton() leaves the click count at zero, while a double click is
    // recognised here by clicks = 2.
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 50;
    e.button.y = 50;
    e.button.clicks = 2;
    SDL_PushEvent(&e);
    frame();
    EXPECT_TRUE(engine->input().mouseDoubleClicked());
    frame();
    EXPECT_FALSE(engine->input().mouseDoubleClicked()) << "one frame only";
}

TEST(WindowFit, AreasOfWideAndTallOutputs) {
    struct Case {
        int w, h;
        PixelRect area;
    } cases[] = {
        {800, 500, {259, 0, 281, 500}},    // landscape: 9:16 of the height, centred
        {1920, 1080, {656, 0, 608, 1080}}, // maximised on a full-HD display
        {400, 600, {31, 0, 338, 600}},     // portrait but wider than 9:16
        {540, 960, {0, 0, 540, 960}},      // exactly 9:16
        {1080, 2340, {0, 0, 1080, 2340}},  // a tall phone keeps all of it
    };
    // The width is height * 9 / 16, rounded: 500 gives 281.25, so 281, and 1080 gives 607.5, so
    // 608. The left margin is half the rest, rounded down: (800 - 281) / 2 = 259. Outputs narrower
    // than 9:16 are used whole.
    for (const Case& c : cases)
        EXPECT_EQ(portraitArea(c.w, c.h), c.area) << c.w << "x" << c.h;
}

TEST(WindowFit, AWideWindowDrawsAndMapsTheMouseInsideTheCentredArea) {
    EngineSettings s;
    s.fixedTimeStep = true;
    Engine engine(s);
    auto window =
        AppWindow::create(engine, {.headless = true, .width = 800, .height = 500, .fitPortrait = true});
    ASSERT_TRUE(window);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    window->pollEvents();
    // The engine sees the size of the centred area, not the 800 by 500 window.
    EXPECT_EQ(engine.screenSize(), (Vec2f{281, 500}));
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    // Window x includes the left margin of 259, which the mapping must take off, leaving 10 plus
    // half a pixel.
    e.motion.x = 259 + 10;
    e.motion.y = 100;
    SDL_PushEvent(&e);
    window->pollEvents();
    engine.step();
    EXPECT_NEAR(engine.input().mousePosition().x, 10.5f, 0.01f);
    EXPECT_NEAR(engine.input().mousePosition().y, 500 - 100.5f, 0.01f);
    // Drawing lands in the area; the margins keep the clear colour, and screen pixel (0, 0)
    // reads back as the area's corner.
    Renderer& r = window->renderer();
    r.beginFrame({10, 20, 30, 255});
    // Two triangles covering the whole area in screen units, in a red unlike the clear colour.
    Vertex v[4] = {{{0, 0}, {200, 0, 0, 255}, {}},
                   {{281, 0}, {200, 0, 0, 255}, {}},
                   {{281, 500}, {200, 0, 0, 255}, {}},
                   {{0, 500}, {200, 0, 0, 255}, {}}};
    int idx[6] = {0, 1, 2, 0, 2, 3};
    r.drawTriangles(v, idx, nullptr);
    EXPECT_EQ(r.readPixel(0, 0).r, 200);
    // The corner opposite to (0, 0); together they show that the quad fills the area from end to
    // end.
    EXPECT_EQ(r.readPixel(280, 499).r, 200);
    Image whole;
    ASSERT_TRUE(r.readPixels({0, 0, 281, 500}, whole));
    EXPECT_EQ(whole.width, 281);
    // The margins, read through SDL directly in whole-output pixels.
    SDL_RenderSetViewport(r.sdlRenderer(), nullptr);
    Uint32 px = 0;
    // The area spans x from 259 to 539, so x = 5 here and x = 795 below fall in the two margins.
    SDL_Rect left{5, 250, 1, 1};
    ASSERT_EQ(SDL_RenderReadPixels(r.sdlRenderer(), &left, SDL_PIXELFORMAT_RGBA32, &px, 4), 0);
    // RGBA32 stores bytes in the order r, g, b, a on every platform, so b[0] is red and b[2] blue.
    // The pointer looks at px itself and therefore also sees the second read.
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&px);
    EXPECT_EQ(b[0], 10);
    EXPECT_EQ(b[2], 30);
    SDL_Rect right{795, 250, 1, 1};
    ASSERT_EQ(SDL_RenderReadPixels(r.sdlRenderer(), &right, SDL_PIXELFORMAT_RGBA32, &px, 4), 0);
    EXPECT_EQ(b[0], 10);
}

TEST_F(Window, CtrlDragPinchesUpToSpread) {
    // Set before the press, so that the press itself already starts a pinch with two fingers.
    SDL_SetModState(KMOD_LCTRL);
    mouseButton(SDL_MOUSEBUTTONDOWN, 200, 300);
    frame();
    float start = fingerDistance();
    EXPECT_NEAR(start, 200, 0.01f);
    mouseMove(200, 200); // 100 pixels up
    frame();
    frame();
    // The fingers start 200 apart, so dragging up by 100 pixels must bring them more than 300
    // apart.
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
    // Checked after both back keys have been pressed, which shows that going back does not ask the
    // window to close.
    EXPECT_FALSE(window->closeRequested());
    SDL_Event q{};
    q.type = SDL_QUIT;
    SDL_PushEvent(&q);
    frame();
    EXPECT_TRUE(window->closeRequested());
}

} // namespace
