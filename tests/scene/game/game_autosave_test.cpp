// Saving as the player colours: a fill is saved shortly after, without anything changing on
// screen; going to the background saves at once; the saved image holds the colours only;
// a picture reopened and left without a fill is not written again; a failed save is told
// to the player and tried again.
#include "game_fixture.h"

#include "model/TextureInfoReader.h"
#include "progress/HistoricalManager.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>

namespace gametest {
namespace {

using Tintora1::HistoricalManager;
constexpr plat::Color32 white{255, 255, 255, 255};

// The tests here switch GamePanel's static flags and read back the files a save leaves on disk. A
// save runs over several frames, so they step the app until saved() or settled() holds before
// looking at those files.
class AutoSaveTest : public GameScreenTest {
protected:
    // The flag is static and would carry over into the next test. Restoring it here works even
    // when an ASSERT leaves a test early.
    void TearDown() override {
        GamePanel::AutoSaveEnabled = true;
        GameScreenTest::TearDown();
    }
    static bool saved(const std::string& name) {
        // A save consists of two files, the JSON document and the picture, and counts only when
        // both are there.
        return stdfs::exists(HistoricalManager::JsonFilePath(name)) &&
               stdfs::exists(HistoricalManager::PictureFilePath(name));
    }
    static std::string document(const std::string& name) {
        // A missing file gives an empty string, so a search for a key in it fails and the test
        // reports it.
        std::ifstream in(HistoricalManager::JsonFilePath(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static bool settled(const GamePanel& panel) {
        // Both halves are needed: the unsaved flag already drops when a save is handed over, while
        // the ticket goes back to 0 only once that save is through.
        return !panel.HasUnsavedProgress() && panel.LastSaveTicket() == 0;
    }
};

// Every pixel of a box of the image (image pixels, rows from the bottom) is near `want`.
std::string boxDiffers(const plat::Texture& image, int x0, int y0, int x1, int y1, plat::Color32 want) {
    // The upper bounds are exclusive. The result is the first pixel that differs, or an empty
    // string when the whole box matches, so comparing it with "" prints the culprit on failure.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (!tintora::test::near(image.getPixel(x, y), want))
                return "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                       tintora::test::describe(image.getPixel(x, y));
    return {};
}

TEST_F(AutoSaveTest, AFillIsSavedWhileColouringWithTheColoursOnlyAndNothingChangesOnScreen) {
    RasterPicture pic("autosaved");
    pic.region(1, 1, red, 100, 100, 50, 50);
    pic.region(2, 1, red, 400, 100, 60, 60);
    pic.region(3, 2, blue, 700, 700, 60, 60);
    GamePanel* panel = open(pic.info);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    tapBoard(*panel, 120, 120);
    ASSERT_TRUE(part(*panel, 1).isColored);
    ASSERT_EQ(prompt(*panel, 430, 130), GamePanel::PromptColor) << "region 2 is marked grey";
    // An unusual zoom and offset: the save must neither disturb them on screen nor let them into
    // the saved image, which is checked at scale 1 below.
    panel->coloringBoard->transform().setLocalScale({3, 3});
    panel->coloringBoard->transform().setAnchoredPosition({900, 900});
    EXPECT_TRUE(panel->HasUnsavedProgress());

    ASSERT_TRUE(stepFor([&] { return saved("autosaved") && settled(*panel); })) << "saved while colouring";
    EXPECT_EQ(gc().uIManager->TopPanel(), panel) << "the screen stays";
    EXPECT_EQ(panel->coloringBoard->transform().localScale(), (plat::Vec2f{3, 3})) << "the view is as it was";
    EXPECT_EQ(panel->coloringBoard->transform().anchoredPosition(), (plat::Vec2f{900, 900}));
    EXPECT_TRUE(panel->rawImg_Prompt->gameObject().activeSelf()) << "the highlight still shows";
    EXPECT_EQ(labels(*panel).size(), 2u) << "the numbers still show";
    EXPECT_NE(document("autosaved").find("\"List_HistoricalColoring\":[1]"), std::string::npos)
        << document("autosaved");

    std::shared_ptr<plat::Texture> image =
        plat::Texture::loadPngFile(HistoricalManager::PictureFilePath("autosaved"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 512);
    // The saved image is half the board's size, so region 1 at 100 to 149 lands on 50 to 74. The
    // box reads 51 to 73, one pixel inside each edge, where halving has not blended in the
    // surroundings.
    EXPECT_EQ(boxDiffers(*image, 51, 51, 74, 74, red), "") << "region 1 coloured, at scale 1";
    EXPECT_EQ(boxDiffers(*image, 201, 51, 229, 79, white), "") << "region 2: no grey, no number";
    EXPECT_EQ(boxDiffers(*image, 351, 351, 379, 379, white), "") << "region 3: no number";

    // A second fill is saved again: the document follows the record.
    panel->coloringBoard->transform().setLocalScale({1, 1});
    panel->coloringBoard->transform().setAnchoredPosition({0, 0});
    tapBoard(*panel, 430, 130);
    ASSERT_TRUE(part(*panel, 2).isColored);
    // saved() has been true since the first save, so only settled() can tell that the second one
    // is through.
    ASSERT_TRUE(stepFor([&] { return settled(*panel); }));
    EXPECT_NE(document("autosaved").find("\"List_HistoricalColoring\":[1,2]"), std::string::npos)
        << document("autosaved");
}

TEST_F(AutoSaveTest, GoingToTheBackgroundSavesAtOnceAndComingBackDoesNot) {
    GamePanel::AutoSaveEnabled = false; // only the pause may save here
    PureVectorPicture pic;
    pic.rects.push_back({100, 100, 100, 100, plat::Color32{20, 120, 60, 255}, red});
    pic.rects.push_back({400, 100, 100, 100, plat::Color32{21, 120, 60, 255}, blue});
    std::shared_ptr<TextureInfo> info = pic.build("paused_vector");
    ASSERT_TRUE(info);
    GamePanel* panel = open(info);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    // The shape's rows count downwards and the board's upwards, so y = 150 in the picture is 1023
    // - 150 = 873 on the board.
    tapBoard(*panel, 150, 1023 - 150);
    ASSERT_TRUE(info->PartsList[0].isColored);
    // Thirty frames without a file show that nothing else saves here, so the files found later
    // must come from the pause.
    app().step(30);
    EXPECT_FALSE(stdfs::exists(HistoricalManager::JsonFilePath("paused_vector")));

    app().engine().applicationPause(true);
    ASSERT_TRUE(stepFor([&] { return saved("paused_vector") && settled(*panel); }));
    std::shared_ptr<plat::Texture> image =
        plat::Texture::loadPngFile(HistoricalManager::PictureFilePath("paused_vector"));
    ASSERT_TRUE(image);
    // The second shape covers x 400 to 500 and y 100 to 200, which is 823 to 923 counted upwards.
    // Halved, that is about 200 to 250 by 411 to 461, and the box stays a few pixels inside.
    EXPECT_EQ(boxDiffers(*image, 205, 416, 245, 456, white), "") << "the grey shape is saved white";
    // A vector shape carries its highlight in its own geometry colour. The picture holds it white,
    // so the grey must be back on the shape once the save is done.
    EXPECT_EQ(info->PartsList[1].Geom->color, plat::toColorF(GamePanel::PromptColor))
        << "and shows grey again";

    // Taken only after the save has settled; otherwise the first save itself could still move the
    // time and the comparison below would mean nothing.
    const auto written = stdfs::last_write_time(HistoricalManager::JsonFilePath("paused_vector"));
    app().engine().applicationPause(false);
    app().engine().applicationPause(true); // nothing new since the last save
    app().step(10);
    EXPECT_FALSE(panel->HasUnsavedProgress());
    EXPECT_EQ(panel->LastSaveTicket(), 0u);
    EXPECT_EQ(stdfs::last_write_time(HistoricalManager::JsonFilePath("paused_vector")), written);
}

TEST_F(AutoSaveTest, APictureReopenedAndLeftWithoutAFillIsNotWrittenAgain) {
    RasterPicture pic("reopened");
    pic.region(1, 1, red, 100, 100, 50, 50);
    pic.region(2, 2, blue, 400, 100, 60, 60);
    GamePanel* panel = open(pic.info);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    tapBoard(*panel, 120, 120);
    panel->GoBack();
    ASSERT_TRUE(stepFor([&] { return gc().uIManager->TopPanel() != panel; }));
    ASSERT_TRUE(saved("reopened"));
    // The text and both file times of the first visit are the baseline. The second visit must
    // leave all three untouched.
    const std::string before = document("reopened");
    const auto documentTime = stdfs::last_write_time(HistoricalManager::JsonFilePath("reopened"));
    const auto imageTime = stdfs::last_write_time(HistoricalManager::PictureFilePath("reopened"));

    auto record = std::make_shared<Tintora1::HistoricalObject>();
    std::string error;
    ASSERT_TRUE(Tintora1::HistoricalObject::FromJson(before, *record, error)) << error;
    // The same picture object is opened twice and still has region 1 marked from the first visit.
    // Clearing the mark makes the check after reopening prove that the record restored it.
    pic.info->PartsList[0].isColored = false;
    panel = open(pic.info, record);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    ASSERT_TRUE(part(*panel, 1).isColored) << "the progress is restored";
    // Pausing and going back are both occasions on which a panel with unsaved progress writes its
    // files, so the second visit goes through each of them without a fill.
    app().engine().applicationPause(true);
    app().step(5);
    app().engine().applicationPause(false);
    panel->GoBack();
    ASSERT_TRUE(stepFor([&] { return gc().uIManager->TopPanel() != panel; }));
    EXPECT_EQ(document("reopened"), before) << "the record and its time are as they were";
    EXPECT_EQ(stdfs::last_write_time(HistoricalManager::JsonFilePath("reopened")), documentTime);
    EXPECT_EQ(stdfs::last_write_time(HistoricalManager::PictureFilePath("reopened")), imageTime);
}

// A full disk or a broken data folder, simulated by a file where the document folder should
// be: the player is told, and the save is tried again at the next chance.
TEST_F(AutoSaveTest, AFailedSaveIsToldToThePlayerAndTriedAgain) {
    const stdfs::path jsonFolder = HistoricalManager::JsonFolder();
    stdfs::create_directories(jsonFolder.parent_path().parent_path());
    // A plain file now has the name of the folder that should contain the JSON folder, so no
    // document can be created below it. The temporary stream closes at the end of the statement,
    // which leaves the file complete before the panel opens.
    std::ofstream(jsonFolder.parent_path()) << "in the way";
    RasterPicture pic("unsaveable");
    pic.region(1, 1, red, 100, 100, 50, 50);
    pic.region(2, 1, red, 400, 100, 60, 60);
    // This region is never filled, so the second tap below does not finish the picture and start
    // the completion sequence.
    pic.region(3, 2, blue, 700, 700, 60, 60);
    GamePanel* panel = open(pic.info);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    plat::GameObject* message = panel->gamePanelCanvas_GamePanel->findChild("img_SaveMessageBg");
    ASSERT_TRUE(message);
    EXPECT_FALSE(message->activeSelf());
    tapBoard(*panel, 120, 120);
    ASSERT_TRUE(stepFor([&] { return message->activeSelf(); })) << "the failure is shown";
    const std::string shown = message->findChild("text_SaveMessage")->getComponent<plat::Text>()->text();
    EXPECT_EQ(shown, gc().GetLocalizationContent("gamepanel_text_message_savefailed"));
    EXPECT_NE(shown, "gamepanel_text_message_savefailed") << "a localised text, not its key";
    // A failed save must set the progress back to unsaved; without that the next chance to save
    // would find nothing to do.
    EXPECT_TRUE(panel->HasUnsavedProgress()) << "the fill is still to be saved";

    // With the obstacle gone the folders can be created, so the retry can succeed.
    stdfs::remove(jsonFolder.parent_path());
    tapBoard(*panel, 430, 130); // the next fill is the next chance
    ASSERT_TRUE(stepFor([&] { return saved("unsaveable") && settled(*panel); }));
    // Both fills are in the document, including the first, whose own save failed.
    EXPECT_NE(document("unsaveable").find("\"List_HistoricalColoring\":[1,2]"), std::string::npos)
        << document("unsaveable");
    EXPECT_TRUE(stepFor([&] { return !message->activeSelf(); })) << "the message goes away";
}

// The fill that finishes a picture is saved at once, while the completion sequence plays,
// not only when it ends (a kill during the 3 s effect must not lose it).
TEST_F(AutoSaveTest, TheFinishingFillIsSavedWhileTheCompletionPlays) {
    RasterPicture pic("finishing");
    pic.region(1, 1, red, 100, 100, 50, 50);
    pic.region(2, 2, blue, 400, 100, 60, 60);
    GamePanel* panel = open(pic.info);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    tapBoard(*panel, 120, 120);
    // With only two regions in the picture, this second fill completes it.
    tapBoard(*panel, 430, 130);
    ASSERT_TRUE(part(*panel, 2).isColored);
    // After an ordinary fill, as in the first test, the flag is still set at this point; the
    // finishing fill may not wait that long.
    EXPECT_FALSE(panel->HasUnsavedProgress())
        << "the finishing fill is handed over at the end of its own frame";
    ASSERT_TRUE(stepFor([&] { return settled(*panel) && saved("finishing"); }));
    // Checked straight after the save has settled: the panel still being on top shows that the
    // save did not wait for the screen to close.
    EXPECT_EQ(gc().uIManager->TopPanel(), panel) << "saved before the screen leaves";
    EXPECT_NE(document("finishing").find("\"List_HistoricalColoring\":[1,2]"), std::string::npos)
        << document("finishing");
    EXPECT_NE(document("finishing").find("\"ColoringProgress\":\"100%\""), std::string::npos);
}

} // namespace
} // namespace gametest

namespace gametest {
namespace {

// A raster board of textures is drawn for its save at the saved size instead of at full size
// and halved: on the built-in picture, line drawing and fills included, the two images agree
// within rounding.
TEST_F(AutoSaveTest, TheHalfSizeCaptureGivesTheImageOfTheFullSizeCaptureHalved) {
    const std::string base = std::string(std::getenv("TINTORA_RESOURCES")) + "/Album/Album2/";
    std::ifstream json(base + "Json/glass_lagoon.json", std::ios::binary);
    if (!json)
        GTEST_SKIP() << "the content pack's built-in pictures are not in this build";
    const std::string text((std::istreambuf_iterator<char>(json)), std::istreambuf_iterator<char>());
    auto info = std::make_shared<TextureInfo>();
    std::string error;
    ASSERT_TRUE(Tintora1::ReadRasterTextureInfo(text, *info, error)) << error;
    std::shared_ptr<plat::Texture> lineDraft =
        plat::Texture::loadPngFile(base + "LineDraft/glass_lagoon.png");
    ASSERT_TRUE(lineDraft);
    // With autosave off, the only saves are those made in saveAndRead(), each with the capture
    // mode it has chosen.
    GamePanel::AutoSaveEnabled = false;
    GamePanel* panel = open(info, nullptr, lineDraft);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    // Every region of the first two colours filled: edges between colours, and between colour
    // and white, under the line drawing.
    std::vector<int32_t>& history = panel->currentHistoricalObject->List_HistoricalColoring;
    for (int round = 0; round < 2; ++round) {
        // Copied before the taps, because the selection can move on once a colour is complete; the
        // loop must stay with the colour it began with.
        const int32_t colour = panel->selectedColorId;
        for (const Part& p : info->PartsList)
            if (p.ColorId == colour && !p.isColored && p.PixelsVectors && !p.PixelsVectors->empty()) {
                // The middle entry of the region's own pixel list is certain to lie in the region,
                // which the centre of a bent or hollow shape's box is not. With 9 pixels it is
                // entry 4.
                const Vec2 at = (*p.PixelsVectors)[p.PixelsVectors->size() / 2];
                tapBoard(*panel, at.x, at.y);
            }
        ASSERT_FALSE(history.empty());
    }
    const std::string name = info->Name;
    auto saveAndRead = [&](bool halfSize) {
        GamePanel::HalfSizeCaptureEnabled = halfSize;
        // No fill happens between the two saves, and a panel with nothing new does not write.
        // Marking it unsaved forces the second save.
        panel->MarkUnsaved();
        panel->SaveNow();
        // The capture switch stays as set until the save has settled, and is then put back to true
        // whatever the outcome. EXPECT is used because ASSERT cannot stand in a lambda that
        // returns a value.
        EXPECT_TRUE(stepFor([&] { return settled(*panel); }));
        GamePanel::HalfSizeCaptureEnabled = true;
        return plat::Texture::loadPngFile(HistoricalManager::PictureFilePath(name));
    };
    // Both saves write to the same path. The full-size result is loaded into memory before the
    // second call overwrites the file, so the order matters.
    const std::shared_ptr<plat::Texture> full = saveAndRead(false), half = saveAndRead(true);
    ASSERT_TRUE(full && half);
    // The loop below reads both images at the same coordinates, so their sizes must agree first.
    ASSERT_EQ(half->width(), full->width());
    ASSERT_EQ(half->height(), full->height());
    int largest = 0;
    size_t off = 0, coloured = 0;
    for (int y = 0; y < full->height(); ++y)
        for (int x = 0; x < full->width(); ++x) {
            const plat::Color32 a = full->getPixel(x, y), b = half->getPixel(x, y);
            // The largest difference among red, green and blue; alpha is left out. For example,
            // (200, 100, 50) against (201, 98, 50) gives 2, which still passes.
            const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            largest = std::max(largest, d);
            off += d > 2 ? 1 : 0;
            coloured += a != white ? 1 : 0;
        }
    // Two blank images would agree perfectly, so this makes sure there is something to compare.
    // The count takes in every pixel that is not pure white, lines as well as fills.
    EXPECT_GT(coloured, size_t{20000}) << "the image shows the fills and the line drawing";
    std::cout << "largest difference " << largest << ", pixels off by more than 2: " << off << "\n";
    EXPECT_LE(largest, 2);
}

} // namespace
} // namespace gametest
