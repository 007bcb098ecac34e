// A photo imported from the player's files: converted on a worker thread, stored under the
// data directory, opened on the real colouring screen and coloured to the end; bad input is
// logged and stores nothing.
#include "app/start/ImportPicture.h"
#include "game_fixture.h"
#include "platform/http.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using namespace gametest;

const std::string images = std::string(TINTORA_TEST_DATA_DIR) + "/import/";

class ImportTest : public GameScreenTest {
protected:
    void SetUp() override {
        GameScreenTest::SetUp();
        plat::pollFetcherEachFrame(app().engine());
    }
    // The conversion runs on its own thread: frames go on, a millisecond apart, until the
    // predicate holds or a minute has passed.
    bool stepUntilDone(const std::function<bool()>& pred) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!pred() && std::chrono::steady_clock::now() < end) {
            app().step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return pred();
    }
    GamePanel* topGame() { return dynamic_cast<GamePanel*>(gc().uIManager->TopPanel()); }
};

TEST_F(ImportTest, AnImportedPhotoOpensAndColoursToTheEnd) {
    ASSERT_TRUE(Tintora1::ImportPicture(gc(), images + "photo.webp"));
    ASSERT_TRUE(stepUntilDone([&] { return topGame() && topGame()->IsBoardReady(); }))
        << app().log().lines().back().text;
    GamePanel* panel = topGame();
    EXPECT_TRUE(app().log().contains(plat::LogLevel::Info, "ImportPicture: trace"));

    // Stored like a server picture: its own folder, and the cache files the loader read.
    const std::string name = panel->currentTextureInfo->Name;
    EXPECT_EQ(name.rfind("my_photo_", 0), 0u) << name;
    const stdfs::path folder = app().dataDir() / Tintora1::MyPicturesFolder / name;
    for (const char* kind :
         {".raster.json", ".regions.json", ".svg", ".recolor.png", ".linedraft.png", ".finished.png"})
        EXPECT_TRUE(stdfs::exists(folder / (name + kind))) << kind;
    EXPECT_EQ(panel->currentHistoricalObject->TextureInfoFolderName, Tintora1::MyPicturesFolder);

    // Every region by its label, colour by colour: the selection moves on as each is used up.
    std::vector<const Part*> parts;
    for (const Part& p : panel->currentTextureInfo->PartsList)
        parts.push_back(&p);
    ASSERT_GT(parts.size(), 1u);
    std::stable_sort(parts.begin(), parts.end(),
                     [](const Part* a, const Part* b) { return a->ColorId < b->ColorId; });
    for (const Part* p : parts) {
        tapBoard(*panel, p->CenterPoint.x, p->CenterPoint.y);
        app().step();
    }
    for (const Part& p : panel->currentTextureInfo->PartsList)
        EXPECT_TRUE(p.isColored) << "region " << p.PartId;
    EXPECT_EQ(panel->text_ColoringProgress->text(), "100%");
    EXPECT_EQ(panel->currentHistoricalObject->List_HistoricalColoring.size(), parts.size());
}

TEST_F(ImportTest, BadInputIsLoggedAndStoresNothing) {
    const stdfs::path text = app().dataDir() / "notes.png";
    std::ofstream(text) << "not a picture at all";
    ASSERT_TRUE(Tintora1::ImportPicture(gc(), text.string()));
    ASSERT_TRUE(stepUntilDone([&] { return app().log().contains(plat::LogLevel::Error, "ImportPicture"); }));
    EXPECT_TRUE(app().log().contains(plat::LogLevel::Error, "not an image"));
    EXPECT_FALSE(stdfs::exists(app().dataDir() / Tintora1::MyPicturesFolder));
    EXPECT_FALSE(topGame());

    EXPECT_FALSE(Tintora1::ImportPicture(gc(), (app().dataDir() / "absent.jpg").string()));
    EXPECT_TRUE(app().log().contains(plat::LogLevel::Error, "cannot read it"));
}

} // namespace
