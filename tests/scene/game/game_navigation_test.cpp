// Moving the board (pan, pinch, the tap distance), hints and the completion sequence.
#include "game_fixture.h"

#include "progress/HistoricalManager.h"

namespace gametest {
namespace {

using NavigationTest = GameScreenTest;

// Drives an open game panel through simulated fingers and button presses, then reads back the
// board's position and scale, the fill state of the regions and the hint count. The tests open a
// small picture and assert that the board is ready before they touch it, because screen points are
// worked out from the board's current transform. Steps of the app let the panel act on input, so a
// check placed before a step would see the older state. Tests that loop over cases either reset
// the board on one panel or pop the panel and open a new one, so that no case inherits the zoom of
// the last.
RasterPicture oneBigRegion() {
    RasterPicture pic("navigation");
    pic.region(1, 1, red, 200, 200, 600, 600);
    pic.region(2, 2, blue, 900, 900, 20, 20);
    return pic;
}

TEST_F(NavigationTest, PanIsClampedToTheScaledBoardAndMirroredOntoTheLabels) {
    RasterPicture pic = oneBigRegion();
    GamePanel* panel = open(pic.info);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    plat::RectTransform& board = panel->coloringBoard->transform();
    const plat::Vec2f centre = screenOf(*panel, 512, 512);

    // The drag starts inside region 1, which spans 200 to 799 on both axes, so if it were taken
    // for a tap the region could fill and the isColored check would notice.
    app().drag(centre, centre + plat::Vec2f{300, -200});
    EXPECT_EQ(board.anchoredPosition(), (plat::Vec2f{0, 0})) << "at scale 1 the board cannot move";
    EXPECT_FALSE(part(*panel, 1).isColored) << "a drag is no tap";

    board.setLocalScale({3, 3});
    app().step();
    app().drag(centre, centre + plat::Vec2f{300, -200});
    EXPECT_NEAR(board.anchoredPosition().x, 300, 0.01f);
    EXPECT_NEAR(board.anchoredPosition().y, -200, 0.01f);
    const plat::Vec2f from = centre + plat::Vec2f{300, -300}, to = centre + plat::Vec2f{-300, 300};
    // This drag moves by (-600, 600), which takes the board from (300, -200) to (-300, 400), still
    // inside the limit on both axes.
    app().drag(from, to);
    EXPECT_NEAR(board.anchoredPosition().x, -300, 0.01f);
    EXPECT_NEAR(board.anchoredPosition().y, 400, 0.01f);
    // The same drag twice more: the first reaches (-900, 1000), the second would reach (-1500,
    // 1600) and is cut on both axes. A clamped position is the limit itself, hence the exact
    // comparison below.
    app().drag(from, to);
    app().drag(from, to); // past the limit of 1024 = 1024 · (3 − 1) / 2
    EXPECT_EQ(board.anchoredPosition(), (plat::Vec2f{-1024, 1024}));
    const plat::RectTransform& overlay = panel->gamePanelCanvas_GamePanel_ColoringBoard->transform();
    EXPECT_EQ(overlay.anchoredPosition(), board.anchoredPosition());
    EXPECT_EQ(overlay.localScale(), board.localScale());
}

TEST_F(NavigationTest, PinchScalesAboutTheFingersWithinOneToFifteen) {
    RasterPicture pic = oneBigRegion();
    GamePanel* panel = open(pic.info);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    plat::RectTransform& board = panel->coloringBoard->transform();
    const plat::Vec2f a = screenOf(*panel, 400, 512), b = screenOf(*panel, 600, 512);
    // The fingers go down in separate frames, 200 board units apart, so the pinch starts with the
    // second press and its midpoint is board pixel (500, 512).
    app().press(a, 0);
    app().step();
    app().press(b, 1);
    app().step();
    ASSERT_TRUE(panel->twoFingerDrag);
    struct Move {
        float apart; // each finger moves this far outwards
        float scale;
    };
    // The scale changes by a hundredth of the change in finger distance, added and not multiplied.
    // From 1, 25 outwards each is 50 more, giving 1.5; 50 each adds 1.0, giving 2.5; -150 each
    // would give -0.5 and stops at 1; 1000 each would give 21 and stops at 15.
    for (const Move& m : {Move{25, 1.5f}, Move{50, 2.5f}, Move{-150, 1.0f}, Move{1000, 15.0f}}) {
        // Positions are read back from the input, so each move continues from where the last one
        // left the fingers. Both move by the same amount before a single step, which keeps their
        // midpoint fixed.
        const plat::Vec2f fa = app().input().touch(0).position, fb = app().input().touch(1).position;
        app().move(fa - plat::Vec2f{m.apart, 0}, 0);
        app().move(fb + plat::Vec2f{m.apart, 0}, 1);
        app().step();
        EXPECT_NEAR(board.localScale().x, m.scale, 1e-4f) << m.apart;
        // Board pixel (500, 512) was under the midpoint at the second press and stays there
        // while the clamp allows (it does up to scale 2.5 for a point 12 units off centre).
        if (m.scale > 1 && m.scale < 15) {
            EXPECT_LT(plat::distance(screenOf(*panel, 500, 512), (a + b) * 0.5f), 0.05f) << m.apart;
        }
    }
    // A release on the board ends the pinch.
    app().move(a, 0);
    // The last move left the fingers 2050 pixels apart, wider than the 1080 pixel screen, so both
    // are brought back to their starting points before the release.
    app().move(b, 1);
    app().step();
    app().release(1);
    app().step(2);
    EXPECT_FALSE(panel->twoFingerDrag);
    // The flag is already down after one release; lifting the other finger as well leaves no touch
    // held at the end of the test.
    app().release(0);
    app().step(2);
}

TEST_F(NavigationTest, ReleaseWithinTwentyPixelsOfThePressColours) {
    RasterPicture pic = oneBigRegion();
    GamePanel* panel = open(pic.info);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    const plat::Vec2f at = screenOf(*panel, 500, 500);
    // Both drags start at the same point and end inside region 1, so only their length decides.
    // The longer one must come first: once the region is filled, a drag that wrongly coloured
    // could no longer be told apart.
    app().drag(at, at + plat::Vec2f{21, 0}, 3);
    EXPECT_FALSE(part(*panel, 1).isColored) << "21 pixels is a drag";
    app().drag(at, at + plat::Vec2f{20, 0}, 3);
    EXPECT_TRUE(part(*panel, 1).isColored) << "20 pixels is still a tap";
}

TEST_F(NavigationTest, ReleasesThatEndAPinchNeverColour) {
    RasterPicture pic = oneBigRegion();
    GamePanel* panel = open(pic.info);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    // Region 1 has colour 1, so with this colour selected a stray tap would fill it. Without this
    // the checks for "not coloured" would prove nothing.
    ASSERT_EQ(panel->selectedColorId, 1);
    struct Case {
        const char* what;
        float secondMoves; // how far the second finger moves outwards, screen pixels
        bool firstUpFirst; // which finger lifts first
    };
    // In every case the first finger never moves, and in the tiny pinches the second moves only 4
    // pixels, below the limit of 20 for a tap. Distance alone would therefore accept these
    // releases as taps; the panel has to remember that a pinch took place.
    for (const Case& c : {Case{"a zoom with the first finger still", 60, false},
                          Case{"a zoom, first finger lifted first", 60, true},
                          Case{"a tiny pinch, second finger lifted last", 4, true},
                          Case{"a tiny pinch, second finger lifted first", 4, false}}) {
        // The cases share one panel, and the pinch before this one left the board zoomed.
        // Resetting it puts the fingers on the same board pixels, both inside region 1, each time.
        panel->coloringBoard->transform().setLocalScale({1, 1});
        panel->coloringBoard->transform().setAnchoredPosition({0, 0});
        app().step();
        const plat::Vec2f first = screenOf(*panel, 400, 500), second = screenOf(*panel, 480, 500);
        app().press(first, 0);
        app().step();
        app().press(second, 1);
        app().step();
        ASSERT_TRUE(panel->twoFingerDrag) << c.what;
        // The move is spread over four frames, 15 pixels each for the zooms and 1 pixel each for
        // the tiny pinches.
        for (int i = 1; i <= 4; ++i) {
            app().move(second + plat::Vec2f{c.secondMoves * i / 4, 0}, 1);
            app().step();
        }
        app().release(c.firstUpFirst ? 0 : 1);
        // A step between the two releases leaves one finger alone on the board for a frame, so the
        // last release looks like the end of a plain one-finger touch.
        app().step();
        app().release(c.firstUpFirst ? 1 : 0);
        app().step(2);
        EXPECT_FALSE(part(*panel, 1).isColored) << c.what;
    }
    // The next plain tap colours again.
    panel->coloringBoard->transform().setLocalScale({1, 1});
    panel->coloringBoard->transform().setAnchoredPosition({0, 0});
    app().step();
    // Shows that the pinch does not block colouring for good, and also that this spot does fill
    // when tapped, which gives the negative checks above their meaning.
    tapBoard(*panel, 400, 500);
    EXPECT_TRUE(part(*panel, 1).isColored);
}

TEST_F(NavigationTest, HintZoomFillsEightyPercentOfTheScreenWithinOneToFifteen) {
    struct Case {
        int x, y, w, h;
        float scale;
        plat::Vec2f position;
    };
    // Screen 1080 x 1920. The wider side uses the width, otherwise the height.
    for (const Case& c : {Case{100, 700, 64, 32, 13.5f, {5130, -2754}}, // 1080 · 0.8 / 64
                          Case{600, 100, 10, 10, 15, {-1395, 6105}},    // 1920 · 0.8 / 10 = 153.6 → 15
                          Case{500, 500, 20, 100, 15, {30, -570}},      // 1920 · 0.8 / 100 = 15.36 → 15
                          Case{10, 10, 1000, 900, 1, {0, 0}}}) {        // 0.864 → 1, no room to move
        RasterPicture pic("hint_zoom");
        pic.region(1, 1, red, c.x, c.y, c.w, c.h);
        auto record = freshRecord("hint_zoom");
        record->NumberOfPrompts = 3;
        GamePanel* panel = open(pic.info, record);
        ASSERT_TRUE(panel && panel->IsBoardReady()) << c.w << "x" << c.h;
        panel->FindPartBtnClick();
        EXPECT_EQ(panel->text_NumberOfPrompts->text(), "2");
        // Input is blocked while the board flies, so its return marks the arrival; scale and
        // position are final only from then on.
        ASSERT_TRUE(app().stepUntil([&] { return panel->canvasGroup->blocksRaycasts(); }, 40))
            << c.w << "x" << c.h;
        const plat::RectTransform& board = panel->coloringBoard->transform();
        EXPECT_NEAR(board.localScale().x, c.scale, 1e-3f) << c.w << "x" << c.h;
        EXPECT_NEAR(board.anchoredPosition().x, c.position.x, 0.05f) << c.w << "x" << c.h;
        EXPECT_NEAR(board.anchoredPosition().y, c.position.y, 0.05f) << c.w << "x" << c.h;
        EXPECT_FALSE(part(*panel, 1).isColored) << "a hint shows, it does not colour";
        // The panel is popped before the next case, which opens the same picture name with a
        // record of its own.
        gc().PopPanel();
        app().step(2);
    }
}

TEST_F(NavigationTest, OutOfHintsGrantsOfferAnAdvertOrDoNothing) {
    struct Case {
        bool ads, firstDay;
        bool tipShown;
        int32_t hintsAfter;
    };
    // A hint is granted only when adverts are off and it is not the first day. With adverts on
    // after the first day the tip opens instead, and on the first day nothing happens whatever the
    // advert setting.
    for (const Case& c : {Case{false, false, false, 1}, Case{true, false, true, 0},
                          Case{true, true, false, 0}, Case{false, true, false, 0}}) {
        gc().isAds = c.ads;
        gc().SetIsFirstDay(c.firstDay);
        RasterPicture pic("no_hints");
        pic.region(1, 1, red, 100, 100, 50, 50);
        auto record = freshRecord("no_hints");
        record->NumberOfPrompts = 0;
        GamePanel* panel = open(pic.info, record);
        ASSERT_TRUE(panel && panel->IsBoardReady());
        // At zero the label shows a plus sign in place of a number, so the text and the record's
        // count are checked separately.
        ASSERT_EQ(panel->text_NumberOfPrompts->text(), "+");
        plat::GameObject* tip = panel->gamePanelCanvas_GamePanel->findChild("panel_Tip");
        ASSERT_TRUE(tip);
        app().tap(tintora::test::HeadlessApp::centreOf(
            *panel->gamePanelCanvas_GamePanel->findChild("btn_FindPart")));
        app().step();
        const std::string what = std::string(c.ads ? "ads" : "no ads") + (c.firstDay ? ", first day" : "");
        EXPECT_EQ(tip->activeSelf(), c.tipShown) << what;
        EXPECT_EQ(record->NumberOfPrompts, c.hintsAfter) << what;
        EXPECT_EQ(panel->text_NumberOfPrompts->text(), c.hintsAfter ? "1" : "+") << what;
        EXPECT_EQ(panel->coloringBoard->transform().localScale(), (plat::Vec2f{1, 1}))
            << "granting does not fly";
        if (c.tipShown) {
            // Closing without watching leaves the count; watching asks the host for the advert,
            // whose reward arrives through the global control.
            app().tap(tintora::test::HeadlessApp::centreOf(*tip->findChild("btn_Close")));
            EXPECT_FALSE(tip->activeSelf());
            app().tap(tintora::test::HeadlessApp::centreOf(
                *panel->gamePanelCanvas_GamePanel->findChild("btn_FindPart")));
            ASSERT_TRUE(tip->activeSelf());
            // Clearing the registered panel first makes the check below meaningful: it can pass
            // only if pressing the video button registers this panel again.
            gc().SetGamePanel(nullptr);
            app().tap(tintora::test::HeadlessApp::centreOf(*tip->findChild("bg/btn_ShowVideo")));
            EXPECT_FALSE(tip->activeSelf());
            EXPECT_EQ(gc().GetGamePanel(), panel) << "registered for the advert's reward";
            EXPECT_EQ(record->NumberOfPrompts, 0);
            // Stands in for the finished advert. The count is still 0 until this call, which
            // raises the record and the label together.
            gc().AddPromptProps();
            EXPECT_EQ(record->NumberOfPrompts, 1);
            EXPECT_EQ(panel->text_NumberOfPrompts->text(), "1");
        }
        gc().PopPanel();
        app().step(2);
    }
}

TEST_F(NavigationTest, HintSpendsOneAndFliesTheBoardToTheRegion) {
    RasterPicture pic("hint");
    pic.region(1, 1, red, 100, 700, 64, 32);
    pic.region(2, 2, blue, 600, 100, 20, 20);
    auto record = freshRecord("hint");
    record->NumberOfPrompts = 1;
    GamePanel* panel = open(pic.info, record);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    plat::GameObject* hint = panel->gamePanelCanvas_GamePanel->findChild("btn_FindPart");
    app().tap(tintora::test::HeadlessApp::centreOf(*hint));
    // The hint is spent at the press, not on arrival: label and record are already at zero before
    // the wait for the flight.
    EXPECT_EQ(panel->text_NumberOfPrompts->text(), "+");
    EXPECT_EQ(record->NumberOfPrompts, 0);
    ASSERT_TRUE(app().stepUntil([&] { return panel->canvasGroup->blocksRaycasts(); }, 60))
        << "input comes back when the board has arrived";
    // 1080 · 0.8 / 64 = 13.5; the region's centre (−380, 204) from the board's, times −13.5.
    plat::RectTransform& board = panel->coloringBoard->transform();
    EXPECT_NEAR(board.localScale().x, 13.5f, 1e-3f);
    EXPECT_NEAR(board.anchoredPosition().x, 5130, 0.05f);
    EXPECT_NEAR(board.anchoredPosition().y, -2754, 0.05f);

    // Out of hints with adverts off: the next press grants one and the board stays.
    const plat::Vec2f before = board.anchoredPosition();
    app().tap(tintora::test::HeadlessApp::centreOf(*hint));
    app().step();
    EXPECT_EQ(panel->text_NumberOfPrompts->text(), "1");
    EXPECT_EQ(record->NumberOfPrompts, 1);
    EXPECT_EQ(board.anchoredPosition(), before);
}

TEST_F(NavigationTest, FinishedPictureSavesAndLeavesWithThePictureStillSelected) {
    RasterPicture pic("finished");
    pic.region(1, 1, red, 420, 520, 60, 60);
    GamePanel* panel = open(pic.info);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    panel->coloringBoard->transform().setLocalScale({4, 4});
    panel->coloringBoard->transform().setAnchoredPosition({300, -120});
    // Region pixel (450, 550) lies (-62, 38) from the board's centre; times 4 plus the offset
    // (300, -120) it lands at (52, 32) from the middle of the screen. It is the picture's only
    // region, so this one tap completes it.
    tapBoard(*panel, 450, 550); // on screen at this zoom
    ASSERT_TRUE(part(*panel, 1).isColored);
    plat::GameObject* effects = panel->gamePanelCanvas_GamePanel->findChild("effects_Completed");
    EXPECT_FALSE(panel->canvasGroup->blocksRaycasts()) << "input off for the whole sequence";

    // Flight: constant speed along the straight line to the centre, 30 frames of 1/60 s.
    const plat::RectTransform& board = panel->coloringBoard->transform();
    int flightFrames = 0;
    float lastX = board.anchoredPosition().x;
    // The comparison is exact, so the flight has to end on precisely scale 1 and position (0, 0),
    // not merely near them.
    while (board.localScale() != plat::Vec2f{1, 1} || board.anchoredPosition() != plat::Vec2f{0, 0}) {
        ASSERT_LT(flightFrames, 40) << "the board never arrives";
        app().step();
        ++flightFrames;
        const plat::Vec2f p = board.anchoredPosition();
        EXPECT_LE(p.x, lastX);
        EXPECT_NEAR(p.y, -0.4f * p.x, 0.05f) << "on the line from (300, -120) to (0, 0)";
        // Scale falls from 4 to 1 in the same proportion as x falls from 300 to 0; at x = 150 it
        // should be 2.5.
        EXPECT_NEAR(board.localScale().x - 1, (p.x / 300) * 3, 0.02f) << "scale and position arrive together";
        // The mirror copies in the next update what the flight moved at the end of a frame.
        EXPECT_EQ(panel->gamePanelCanvas_GamePanel_ColoringBoard->transform().anchoredPosition().x, lastX);
        lastX = p.x;
    }
    EXPECT_GE(flightFrames, 29);
    EXPECT_LE(flightFrames, 32);
    // The settle pause of 0.15 s (9 frames), then the effect for 3 s (180 frames).
    int settleFrames = 0;
    // The cap of 30 frames turns an effect that never starts into a failed range check below
    // instead of an endless loop.
    while (!effects->activeSelf() && settleFrames < 30) {
        app().step();
        ++settleFrames;
    }
    EXPECT_GE(settleFrames, 8);
    EXPECT_LE(settleFrames, 11);
    // The child's name begins with a space, which is part of the name and has to stay for the
    // lookup to match.
    auto* particles = effects->findChild(" effects")->getComponent<plat::ParticleEffect>();
    ASSERT_TRUE(particles);
    app().step();
    EXPECT_TRUE(particles->isPlaying());
    EXPECT_GT(particles->particleCount(), 0u);
    // Starts at 1 because the step before the particle checks already used one frame of the
    // effect.
    int effectFrames = 1;
    while (effects->activeSelf() && effectFrames < 240) {
        app().step();
        ++effectFrames;
    }
    EXPECT_GE(effectFrames, 178);
    EXPECT_LE(effectFrames, 183);
    EXPECT_FALSE(particles->isPlaying());
    // The screen leaves once the store's worker has written the save.
    ASSERT_TRUE(stepUntilLeft(panel));
    EXPECT_EQ(gc().GetSelectedTextureInfo(), pic.info) << "handed on to the completed screen";
    ASSERT_TRUE(gc().GetSelectedHistoricalObject());
    EXPECT_EQ(gc().GetSelectedHistoricalObject()->ColoringProgress, std::optional<std::string>("100%"));
    EXPECT_TRUE(std::filesystem::exists(Tintora1::HistoricalManager::JsonFilePath("finished")));
    EXPECT_TRUE(std::filesystem::exists(Tintora1::HistoricalManager::PictureFilePath("finished")));
}

} // namespace
} // namespace gametest
