// Leaving the colouring screen: what the saved image shows, when nothing is written, and
// what the screen gives back to the pool and the selection.
#include "game_fixture.h"

#include "app/PoolManager.h"
#include "app/SubPool.h"
#include "game/GamePanelControl.h"
#include "progress/HistoricalManager.h"

namespace gametest {
namespace {

using Tintora1::HistoricalManager;

constexpr plat::Color32 white{255, 255, 255, 255};

class LeavingTest : public GameScreenTest {
protected:
    // Back, then the frames until the screen has left and the store's worker has written what
    // it was given. The screen leaves once its save is written, but stops waiting after a few
    // seconds; a frame count said nothing about the worker, which on a loaded machine fell
    // behind 600 quick frames, so the wait is on the worker itself.
    void pressBack(GamePanel& panel) {
        app().tap(
            tintora::test::HeadlessApp::centreOf(*panel.gamePanelCanvas_GamePanel->findChild("btn_GoBack")));
        app().step(2);
        EXPECT_TRUE(stepUntilLeft(&panel)) << "the screen is still on top";
        EXPECT_TRUE(gc().historicalManager->Saver().waitIdle(std::chrono::seconds(30)))
            << "a save is unwritten";
    }
};

// Every pixel of a box of the image (image pixels, rows from the bottom) is near `want`;
// the first one that is not, otherwise an empty string.
std::string boxDiffers(const plat::Texture& image, int x0, int y0, int x1, int y1, plat::Color32 want) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (!tintora::test::near(image.getPixel(x, y), want))
                return "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                       tintora::test::describe(image.getPixel(x, y));
    return {};
}

TEST_F(LeavingTest, BackOnAZoomedRasterBoardSavesTheWholeBoardAtHalfSizeWithoutLabelsOrGrey) {
    RasterPicture pic("zoomed_raster");
    pic.region(1, 1, red, 100, 100, 50, 50);
    pic.region(2, 2, blue, 400, 100, 60, 60);
    GamePanel* panel = open(pic.info);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    tapBoard(*panel, 120, 120);
    ASSERT_TRUE(part(*panel, 1).isColored);
    ASSERT_EQ(panel->selectedColorId, 2) << "colour 1 used up: colour 2 is selected and marked grey";
    ASSERT_EQ(prompt(*panel, 430, 130), GamePanel::PromptColor);
    ASSERT_EQ(labels(*panel).size(), 1u) << "region 2 carries its number";
    panel->coloringBoard->transform().setLocalScale({6, 6});
    panel->coloringBoard->transform().setAnchoredPosition({1500, -900});
    app().step();

    pressBack(*panel);
    EXPECT_NE(gc().uIManager->TopPanel(), panel);
    std::shared_ptr<plat::Texture> image =
        plat::Texture::loadPngFile(HistoricalManager::PictureFilePath("zoomed_raster"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 512);
    EXPECT_EQ(image->height(), 512);
    EXPECT_EQ(boxDiffers(*image, 51, 51, 74, 74, red), "") << "region 1 coloured, at scale 1";
    EXPECT_EQ(boxDiffers(*image, 201, 51, 229, 79, white), "") << "region 2: no grey, no number";
    EXPECT_EQ(boxDiffers(*image, 400, 400, 420, 420, white), "")
        << "the far corner of the board is in the image";
}

TEST_F(LeavingTest, BackOnAPureVectorPictureSavesUncolouredShapesWhite) {
    PureVectorPicture pic;
    pic.rects.push_back({100, 100, 100, 100, plat::Color32{20, 120, 60, 255}, red});
    pic.rects.push_back({400, 100, 100, 100, plat::Color32{21, 120, 60, 255}, blue});
    std::shared_ptr<TextureInfo> info = pic.build("vector_saved");
    ASSERT_TRUE(info);
    GamePanel* panel = open(info);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    tapBoard(*panel, 150, 1023 - 150);
    ASSERT_TRUE(info->PartsList[0].isColored);
    ASSERT_EQ(info->PartsList[1].Geom->color, plat::toColorF(GamePanel::PromptColor))
        << "the next colour is grey";
    panel->coloringBoard->transform().setLocalScale({2, 2});
    app().step();

    pressBack(*panel);
    EXPECT_NE(gc().uIManager->TopPanel(), panel);
    std::shared_ptr<plat::Texture> image =
        plat::Texture::loadPngFile(HistoricalManager::PictureFilePath("vector_saved"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 512);
    // SVG rows count down from the top: shape 1 covers image rows 412..461.
    EXPECT_EQ(boxDiffers(*image, 55, 416, 95, 456, red), "");
    EXPECT_EQ(boxDiffers(*image, 205, 416, 245, 456, white), "")
        << "the grey shape is saved white, without its number";
    EXPECT_EQ(info->PartsList[1].Geom->color, plat::toColorF(GamePanel::PromptColor))
        << "its colour is put back";
}

TEST_F(LeavingTest, BackWritesNothingWithoutColouringAndWaitsForTheLoadingIndicator) {
    RasterPicture pic("untouched");
    pic.region(1, 1, red, 100, 100, 50, 50);
    GamePanel* panel = open(pic.info);
    ASSERT_TRUE(panel && panel->IsBoardReady());

    auto* loading = gc().GetLoadingItem();
    ASSERT_TRUE(loading);
    loading->ShowLoading();
    app().step();
    panel->GoBack();
    app().step(2);
    EXPECT_EQ(gc().uIManager->TopPanel(), panel) << "back is ignored while the indicator shows";
    loading->HideLoading();
    app().step();

    pressBack(*panel);
    EXPECT_NE(gc().uIManager->TopPanel(), panel) << "the screen leaves at once";
    EXPECT_FALSE(stdfs::exists(HistoricalManager::JsonFilePath("untouched")));
    EXPECT_FALSE(stdfs::exists(HistoricalManager::PictureFilePath("untouched")));
}

TEST_F(LeavingTest, LeavingGivesEveryLabelAndButtonBackAndEmptiesTheSelection) {
    RasterPicture pic("pooled");
    for (int i = 0; i < 6; ++i)
        pic.region(i + 1, i % 3 + 1, i % 2 ? red : blue, 50 + i * 150, 400, 60, 60);
    GamePanel* panel = open(pic.info);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    ASSERT_EQ(labels(*panel).size(), 6u);
    ASSERT_EQ(paletteButtons(*panel).size(), 3u);
    tapBoard(*panel, 80, 430);
    ASSERT_TRUE(part(*panel, 1).isColored);

    pressBack(*panel);
    ASSERT_NE(gc().uIManager->TopPanel(), panel);
    for (const std::string& path : {Tintora1::TextDigitalTemplate, Tintora1::BtnColorTemplate}) {
        Tintora1::SubPool* pool = gc().poolManager->FindPool(path);
        ASSERT_TRUE(pool) << path;
        EXPECT_GE(pool->Objects().size(), path == Tintora1::TextDigitalTemplate ? 6u : 3u) << path;
        for (plat::GameObject* o : pool->Objects())
            EXPECT_FALSE(o->activeSelf()) << path << " " << o->name();
    }
    EXPECT_EQ(panel->list_meshFilter.size(), 1u);
    EXPECT_FALSE(gc().GetSelectedTextureInfo());
    EXPECT_FALSE(gc().GetSelectedHistoricalObject());
    EXPECT_FALSE(gc().GetSelectedLineDarft());
}

} // namespace
} // namespace gametest
