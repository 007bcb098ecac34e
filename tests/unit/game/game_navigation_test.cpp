// Moving the board (pan, pinch, the tap distance), hints and the completion sequence.
#include "game_fixture.h"

#include "progress/HistoricalManager.h"

namespace gametest {
namespace {

using NavigationTest = GameScreenTest;

// Region 1 covers 200 to 799 on both axes, so a press at the board's centre lands on something
// that could be coloured. Region 2, far off in the corner, keeps the picture unfinished when
// region 1 is filled.
RasterPicture oneBigRegion() {
    RasterPicture pic("navigation");
    pic.region(1, 1, red, 200, 200, 600, 600);
    pic.region(2, 2, blue, 900, 900, 20, 20);
    return pic;
}

// The pan limit on each axis is 1024 · (scale − 1) / 2 either way: 0 at scale 1, 1024 at scale 3.
// Inside it the board follows the finger one for one in screen pixels, whatever the zoom.
TEST_F(NavigationTest, PanIsClampedToTheScaledBoardAndMirroredOntoTheLabels) {
    RasterPicture pic = oneBigRegion();
    GamePanel* panel = open(pic.info);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    plat::RectTransform& board = panel->coloringBoard->transform();
    const plat::Vec2f centre = screenOf(*panel, 512, 512);

    app().drag(centre, centre + plat::Vec2f{300, -200});
    EXPECT_EQ(board.anchoredPosition(), (plat::Vec2f{0, 0})) << "at scale 1 the board cannot move";
    EXPECT_FALSE(part(*panel, 1).isColored) << "a drag is no tap";

    board.setLocalScale({3, 3});
    app().step();
    app().drag(centre, centre + plat::Vec2f{300, -200});
    EXPECT_NEAR(board.anchoredPosition().x, 300, 0.01f);
    EXPECT_NEAR(board.anchoredPosition().y, -200, 0.01f);
    // This drag travels (−600, 600), so the board goes from (300, −200) to (−300, 400). The two
    // repeats below would bring it to (−1500, 1600), and both axes stop at the limit instead.
    const plat::Vec2f from = centre + plat::Vec2f{300, -300}, to = centre + plat::Vec2f{-300, 300};
    app().drag(from, to);
    EXPECT_NEAR(board.anchoredPosition().x, -300, 0.01f);
    EXPECT_NEAR(board.anchoredPosition().y, 400, 0.01f);
    app().drag(from, to);
    app().drag(from, to); // past the limit of 1024 = 1024 · (3 − 1) / 2
    EXPECT_EQ(board.anchoredPosition(), (plat::Vec2f{-1024, 1024}));
    // The labels lie on an object of their own, so position and scale must be copied to it
    // exactly, or the numbers drift off their regions.
    const plat::RectTransform& overlay = panel->gamePanelCanvas_GamePanel_ColoringBoard->transform();
    EXPECT_EQ(overlay.anchoredPosition(), board.anchoredPosition());
    EXPECT_EQ(overlay.localScale(), board.localScale());
}

// Scale grows by the change in the fingers' distance divided by 100, added to the current scale
// rather than multiplied into it.
TEST_F(NavigationTest, PinchScalesAboutTheFingersWithinOneToFifteen) {
    RasterPicture pic = oneBigRegion();
    GamePanel* panel = open(pic.info);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    plat::RectTransform& board = panel->coloringBoard->transform();
    const plat::Vec2f a = screenOf(*panel, 400, 512), b = screenOf(*panel, 600, 512);
    app().press(a, 0);
    app().step();
    app().press(b, 1);
    app().step();
    ASSERT_TRUE(panel->twoFingerDrag);
    struct Move {
        float apart; // each finger moves this far outwards
        float scale;
    };
    // Each row starts from the positions and scale the last one left. 25 each way widens the gap
    // by 50, so 1 + 0.5 = 1.5; then 1.5 + 1 = 2.5; then 2.5 − 3 is held at 1; then 1 + 20 is held
    // at 15.
    for (const Move& m : {Move{25, 1.5f}, Move{50, 2.5f}, Move{-150, 1.0f}, Move{1000, 15.0f}}) {
        const plat::Vec2f fa = app().input().touch(0).position, fb = app().input().touch(1).position;
        app().move(fa - plat::Vec2f{m.apart, 0}, 0);
        app().move(fb + plat::Vec2f{m.apart, 0}, 1);
        app().step();
        EXPECT_NEAR(board.localScale().x, m.scale, 1e-4f) << m.apart;
    }
    // A release on the board ends the pinch.
    app().move(a, 0);
    app().move(b, 1);
    app().step();
    // The table left each finger 925 pixels outside its start, hence the moves back first. One
    // lifted finger is enough: the flag must fall while finger 0 is still down.
    app().release(1);
    app().step(2);
    EXPECT_FALSE(panel->twoFingerDrag);
    app().release(0);
    app().step(2);
}

// The limit is inclusive. The longer drag has to come first, because once the region is coloured
// its flag can no longer show that 21 pixels was turned down.
TEST_F(NavigationTest, ReleaseWithinTwentyPixelsOfThePressColours) {
    RasterPicture pic = oneBigRegion();
    GamePanel* panel = open(pic.info);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    const plat::Vec2f at = screenOf(*panel, 500, 500);
    app().drag(at, at + plat::Vec2f{21, 0}, 3);
    EXPECT_FALSE(part(*panel, 1).isColored) << "21 pixels is a drag";
    app().drag(at, at + plat::Vec2f{20, 0}, 3);
    EXPECT_TRUE(part(*panel, 1).isColored) << "20 pixels is still a tap";
}

TEST_F(NavigationTest, HintSpendsOneAndFliesTheBoardToTheRegion) {
    RasterPicture pic("hint");
    pic.region(1, 1, red, 100, 700, 64, 32);
    pic.region(2, 2, blue, 600, 100, 20, 20);
    auto record = freshRecord("hint");
    // With a single hint left, one press reaches zero, which the label shows as "+" and not as
    // "0".
    record->NumberOfPrompts = 1;
    GamePanel* panel = open(pic.info, record);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    plat::GameObject* hint = panel->gamePanelCanvas_GamePanel->findChild("btn_FindPart");
    app().tap(tintora::test::HeadlessApp::centreOf(*hint));
    EXPECT_EQ(panel->text_NumberOfPrompts->text(), "+");
    EXPECT_EQ(record->NumberOfPrompts, 0);
    // Raycasts are blocked during the flight, so the second press further down would be lost
    // without this wait.
    ASSERT_TRUE(app().stepUntil([&] { return panel->canvasGroup->blocksRaycasts(); }, 60))
        << "input comes back when the board has arrived";
    // 1080 · 0.8 / 64 = 13.5; the region's centre (−380, 204) from the board's, times −13.5.
    plat::RectTransform& board = panel->coloringBoard->transform();
    // The centre is (100 + 32 − 512, 700 + 16 − 512) = (−380, 204). The pan limit at this zoom is
    // 1024 · 12.5 / 2 = 6400, so neither coordinate is clamped.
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
    // A zoomed and shifted start makes the flight back visible. The tapped point shows at 4 ·
    // (−62, 38) + (300, −120) = (52, 32) from the middle, and as the picture has one region, that
    // tap completes it.
    panel->coloringBoard->transform().setLocalScale({4, 4});
    panel->coloringBoard->transform().setAnchoredPosition({300, -120});
    tapBoard(*panel, 450, 550); // on screen at this zoom
    ASSERT_TRUE(part(*panel, 1).isColored);
    plat::GameObject* effects = panel->gamePanelCanvas_GamePanel->findChild("effects_Completed");
    ASSERT_TRUE(app().stepUntil([&] { return effects->activeSelf(); }, 80)) << "the board flies back, then the effect";
    EXPECT_EQ(panel->coloringBoard->transform().localScale(), (plat::Vec2f{1, 1}));
    EXPECT_EQ(panel->coloringBoard->transform().anchoredPosition(), (plat::Vec2f{0, 0}));
    // From here on panel is only compared as an address; the results are read from gc() and from
    // the disk.
    ASSERT_TRUE(app().stepUntil([&] { return gc().uIManager->TopPanel() != panel; }, 300));
    EXPECT_EQ(gc().GetSelectedTextureInfo(), pic.info) << "handed on to the completed screen";
    ASSERT_TRUE(gc().GetSelectedHistoricalObject());
    EXPECT_EQ(gc().GetSelectedHistoricalObject()->ColoringProgress, std::optional<std::string>("100%"));
    EXPECT_TRUE(std::filesystem::exists(Tintora1::HistoricalManager::JsonFilePath("finished")));
    EXPECT_TRUE(std::filesystem::exists(Tintora1::HistoricalManager::PictureFilePath("finished")));
}

} // namespace
} // namespace gametest
