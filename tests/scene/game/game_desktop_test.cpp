// The colouring screen with a mouse and keys: real SDL events through a headless window's
// event handlers. The wheel zooms the board about the cursor and never selects a colour;
// + and - zoom, 0 resets, arrows pan, H spends a hint, a double-click zooms in.
#include "game_fixture.h"

#include "platform/ui.h"

#include <SDL.h>

#include <cmath>

namespace gametest {
namespace {

class DesktopGameTest : public GameScreenTest {
protected:
    std::unique_ptr<plat::AppWindow> window;
    int hook = -1;

    void attachWindow() {
        window = plat::AppWindow::create(app().engine(), {.headless = true, .width = 1080, .height = 1920});
        ASSERT_TRUE(window);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        hook = app().engine().addFrameHook(plat::FramePhase::BeginFrame, [this] { window->pollEvents(); });
    }
    void TearDown() override {
        if (hook >= 0)
            app().engine().removeFrameHook(hook);
        window.reset();
        SDL_SetModState(KMOD_NONE);
        GameScreenTest::TearDown();
    }
    // Window points (from the top-left) of a screen point (pixels from the bottom-left).
    static int wx(plat::Vec2f p) { return static_cast<int>(std::floor(p.x)); }
    static int wy(plat::Vec2f p) { return static_cast<int>(std::floor(1920 - p.y)); }
    void wheelAt(plat::Vec2f screen, float steps) {
        SDL_Event m{};
        m.type = SDL_MOUSEMOTION;
        m.motion.x = wx(screen);
        m.motion.y = wy(screen);
        SDL_PushEvent(&m);
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = static_cast<Sint32>(steps);
        e.wheel.preciseY = steps;
        SDL_PushEvent(&e);
        app().step(2);
    }
    void key(SDL_Scancode sc, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = sc;
        SDL_PushEvent(&e);
        app().step();
    }
    void press(SDL_Scancode sc) {
        key(sc, true);
        key(sc, false);
    }
    void click(plat::Vec2f screen, int clicks) {
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = wx(screen);
            e.button.y = wy(screen);
            e.button.clicks = static_cast<Uint8>(clicks);
            SDL_PushEvent(&e);
            app().step();
        }
    }
};

RasterPicture twoRegions() {
    RasterPicture pic("desktop");
    pic.region(1, 1, red, 200, 200, 600, 600);
    pic.region(2, 2, blue, 900, 900, 20, 20);
    return pic;
}

TEST_F(DesktopGameTest, TheWheelZoomsAboutTheCursorAndNeverSelectsAColour) {
    RasterPicture pic = twoRegions();
    GamePanel* panel = open(pic.info);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    attachWindow();
    plat::RectTransform& board = panel->coloringBoard->transform();

    // Over the board: each notch away from the user zooms in by 1.15 about the cursor.
    const plat::Vec2f cursor = screenOf(*panel, 700, 600);
    wheelAt(cursor, 1);
    EXPECT_NEAR(board.localScale().x, 1.15f, 1e-4f);
    wheelAt(cursor, 2);
    EXPECT_NEAR(board.localScale().x, 1.15f * 1.15f * 1.15f, 1e-3f);
    EXPECT_LT(plat::distance(screenOf(*panel, 700, 600), cursor), 0.5f)
        << "the board point stays under the cursor";
    EXPECT_EQ(app().input().touchCount(), 0);
    wheelAt(cursor, -20);
    EXPECT_FLOAT_EQ(board.localScale().x, 1.0f) << "never below the whole board";
    EXPECT_EQ(board.anchoredPosition(), (plat::Vec2f{0, 0}));

    // Over the palette the wheel scrolls or does nothing, and never selects the colour there.
    std::vector<plat::GameObject*> buttons = paletteButtons(*panel);
    ASSERT_GE(buttons.size(), 2u);
    const int32_t selected = panel->selectedColorId;
    for (plat::GameObject* b : buttons)
        wheelAt(tintora::test::HeadlessApp::centreOf(*b), 1);
    EXPECT_EQ(panel->selectedColorId, selected);
    EXPECT_FLOAT_EQ(board.localScale().x, 1.0f);
    // With Ctrl held the wheel zooms the board wherever the cursor is.
    key(SDL_SCANCODE_LCTRL, true);
    wheelAt(tintora::test::HeadlessApp::centreOf(*buttons[0]), 1);
    key(SDL_SCANCODE_LCTRL, false);
    EXPECT_NEAR(board.localScale().x, 1.15f, 1e-4f);
    EXPECT_EQ(panel->selectedColorId, selected);
}

TEST_F(DesktopGameTest, KeysZoomPanResetAndHintAndADoubleClickZoomsIn) {
    RasterPicture pic = twoRegions();
    auto record = freshRecord("desktop");
    record->NumberOfPrompts = 2;
    GamePanel* panel = open(pic.info, record);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    attachWindow();
    plat::RectTransform& board = panel->coloringBoard->transform();

    press(SDL_SCANCODE_EQUALS);
    EXPECT_NEAR(board.localScale().x, 1.25f, 1e-4f);
    press(SDL_SCANCODE_KP_PLUS);
    EXPECT_NEAR(board.localScale().x, 1.5625f, 1e-4f);
    press(SDL_SCANCODE_MINUS);
    EXPECT_NEAR(board.localScale().x, 1.25f, 1e-4f);
    // Arrows show more of their side: the board moves the other way, within its clamp.
    const plat::Vec2f before = board.anchoredPosition();
    press(SDL_SCANCODE_LEFT);
    EXPECT_GT(board.anchoredPosition().x, before.x);
    press(SDL_SCANCODE_UP);
    EXPECT_LT(board.anchoredPosition().y, before.y);
    for (int i = 0; i < 20; ++i)
        press(SDL_SCANCODE_RIGHT);
    const float limit = board.size().x * (1.25f - 1) * 0.5f;
    EXPECT_NEAR(board.anchoredPosition().x, -limit, 0.01f);
    press(SDL_SCANCODE_0);
    EXPECT_FLOAT_EQ(board.localScale().x, 1.0f);
    EXPECT_EQ(board.anchoredPosition(), (plat::Vec2f{0, 0}));

    // A double-click zooms in twice about its point.
    const plat::Vec2f p = screenOf(*panel, 400, 400);
    click(p, 1);
    click(p, 2);
    EXPECT_NEAR(board.localScale().x, 2.0f, 1e-4f);
    EXPECT_LT(plat::distance(screenOf(*panel, 400, 400), p), 0.5f);
    press(SDL_SCANCODE_0);

    // H is the hint button.
    press(SDL_SCANCODE_H);
    EXPECT_EQ(record->NumberOfPrompts, 1);
}

} // namespace
} // namespace gametest
