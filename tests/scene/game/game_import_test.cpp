// A photo imported from the player's files: converted on a worker thread, stored under the
// data directory, opened on the real colouring screen and coloured to the end; bad input is
// logged and stores nothing.
#include "gallery/ImagePicker.h"
#include "gallery/ImportPicture.h"
#include "game_fixture.h"
#include "main/start/OpenPicture.h"
#include "platform/android.h"
#include "platform/device.h"
#include "platform/http.h"

#include <algorithm>

namespace {

using namespace gametest;

const std::string images = std::string(TINTORA_TEST_DATA_DIR) + "/import/";

class ImportTest : public GameScreenTest {
protected:
    void SetUp() override {
        GameScreenTest::SetUp();
        plat::pollFetcherEachFrame(app().engine());
    }
    void TearDown() override {
        plat::setAndroidBridge(nullptr);
        GameScreenTest::TearDown();
    }
    // The conversion runs on its own thread: frames go on, a millisecond apart, until the
    // predicate holds or a minute has passed.
    bool stepUntilDone(const std::function<bool()>& pred) { return app().stepUntilWithin(pred, 60); }
    GamePanel* topGame() { return dynamic_cast<GamePanel*>(gc().uIManager->TopPanel()); }
};

TEST_F(ImportTest, AnImportedPhotoOpensAndColoursToTheEnd) {
    ASSERT_TRUE(Tintora1::ImportPicture(gc(), images + "photo.webp", [&](const std::string& name) {
        Tintora1::OpenPicture(gc(), Tintora1::ContentAddress::ImportedPictureFolder(name), false);
    }));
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

    // Deleting it leaves none of its files behind, and refuses names it did not make.
    EXPECT_TRUE(Tintora1::DeleteImportedPicture(gc(), name));
    EXPECT_FALSE(stdfs::exists(folder));
    size_t cacheFiles = 0;
    if (stdfs::exists(app().dataDir() / "Cache"))
        for ([[maybe_unused]] const auto& entry : stdfs::directory_iterator(app().dataDir() / "Cache"))
            ++cacheFiles;
    EXPECT_EQ(cacheFiles, 0u) << "only the imported picture was ever cached here";
    EXPECT_FALSE(Tintora1::DeleteImportedPicture(gc(), "../prefs"));
    EXPECT_TRUE(stdfs::exists(app().dataDir() / "prefs.json"));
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

// On Android the system picker chooses the file: the host opens it, the game asks each
// frame for the copied file and imports it into My pictures; backing out of the picker
// imports nothing.
TEST_F(ImportTest, TheSystemImagePickerHandsOverTheChosenFile) {
    EXPECT_FALSE(Tintora1::PickImageToImport(gc())) << "no picker without the bridge";

    auto bridge = std::make_shared<plat::RecordingAndroidBridge>();
    plat::setAndroidBridge(bridge);
    const std::string host = plat::packageId() + ".TintoraActivity";
    ASSERT_TRUE(Tintora1::PickImageToImport(gc()));
    ASSERT_FALSE(bridge->callLines().empty());
    EXPECT_EQ(bridge->callLines().front(), "static " + host + ".PickImage()");
    app().step(3); // the player is still choosing: the answer is no string
    EXPECT_FALSE(topGame());
    bridge->clear();
    const uint64_t ended = Tintora1::CurrentImport().finished;
    bridge->answer(host, "TakePickedImage", images + "photo.webp");
    ASSERT_TRUE(stepUntilDone([&] { return Tintora1::CurrentImport().finished > ended; }))
        << app().log().lines().back().text;
    EXPECT_EQ(bridge->callLines().front(), "static " + host + ".TakePickedImage()");
    const std::string name = Tintora1::CurrentImport().lastStored;
    EXPECT_EQ(name.rfind("my_photo_", 0), 0u) << name;
    EXPECT_EQ(Tintora1::ImportedPictureNames(), std::vector<std::string>{name});
    EXPECT_FALSE(topGame()) << "the picture waits in My pictures";
    const size_t asked = bridge->calls().size();
    app().step(5);
    EXPECT_EQ(bridge->calls().size(), asked) << "asking stops once a file came";

    bridge->clear();
    bridge->answer(host, "TakePickedImage", std::string());
    ASSERT_TRUE(Tintora1::PickImageToImport(gc()));
    ASSERT_TRUE(app().stepUntil([&] { return app().log().contains("ImagePicker: nothing chosen"); }, 20));
    EXPECT_FALSE(topGame());
}

} // namespace
