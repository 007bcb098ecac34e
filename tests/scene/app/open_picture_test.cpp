// Opening a picture from the command line: the same loads as a gallery tile, from the
// built-in albums and from the content pack the build made (file:/// addresses).
#include "app/LoadingItem.h"
#include "app_fixture.h"
#include "content/ObjectsFullName.h"
#include "main/start/OpenPicture.h"
#include "model/TextureInfo.h"
#include "platform/fs.h"
#include "platform/http.h"
#include "progress/HistoricalManager.h"
#include "progress/HistoricalObject.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using apptest::journal;
using Tintora1::GlobalControl;
namespace stdfs = std::filesystem;

// Runs the app's own start-up against a content base on disk, so a test can ask for a picture by
// path and follow it until the colouring screen is entered.
class OpenPictureTest : public apptest::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // Both templates are written before StartApp below, which needs them to build the gallery
        // and the colouring screen.
        writePanelTemplate("SelectionPanel");
        writePanelTemplate("GamePanel");
        startEngine();
        // The pack lies beside the resource folder: for resources in build/res this gives
        // build/pack/merged.
        const stdfs::path pack =
            stdfs::path(std::getenv("TINTORA_RESOURCES")).parent_path() / "pack" / "merged";
        ASSERT_TRUE(stdfs::is_directory(pack)) << pack;
        ASSERT_TRUE(Tintora1::ObjectsFullName::SetContentBase("file://" + pack.string() + "/"));
        // Finished downloads are handed over during frames, so nothing arrives in a test that does
        // not keep stepping the app.
        plat::pollFetcherEachFrame(app().engine());
        gc = Tintora1::StartApp(app().engine());
        ASSERT_TRUE(gc);
    }
    // The content base is static. Without the reset, later tests would go on loading from this
    // pack.
    void TearDown() override {
        Tintora1::ObjectsFullName::ResetContentBases();
        AppFixture::TearDown();
    }

    // Downloads finish on the fetcher's thread: frames go on, a millisecond apart, until the
    // predicate holds (at most a few seconds of wall time, so a broken loader cannot hang).
    bool stepUntilAnswered(const std::function<bool()>& pred) {
        // The predicate is tried before each frame, so a condition that already holds costs none,
        // and once more after the loop to count what the 3000th frame brought.
        for (int frame = 0; frame < 3000; ++frame) {
            if (pred())
                return true;
            app().step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return pred();
    }

    // Exactly one entry is wanted, so a screen entered twice fails as well. The journal has to be
    // cleared before each picture for the count to mean anything.
    bool gameEntered() const {
        return std::count(journal().begin(), journal().end(), "Enter GamePanel") == 1;
    }

    GlobalControl* gc = nullptr;
};

TEST_F(OpenPictureTest, LoadsTheSelectionThenPushesTheColouringScreen) {
    struct Case {
        const char* path;
        bool isPureVector;
        const char* where;
    };
    const Case cases[] = {
        {"Album3/flowers_row", false, "built-in raster picture"},
        {"Album3/flowers_pair", false, "raster picture from the server"},
        {"Album3/flowers_spring", true, "built-in pure-vector picture"},
        {"Album3/flowers_candy", true, "pure-vector picture from the server"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        journal().clear();
        ASSERT_TRUE(Tintora1::OpenPicture(*gc, c.path, c.isPureVector));
        // OpenPicture returning true means only that the load was started. Entering the screen in
        // the same call would break the order that callers see with real downloads.
        EXPECT_FALSE(gameEntered()) << "answers come in later frames";
        ASSERT_TRUE(stepUntilAnswered([&] { return gameEntered(); })) << app().log().lines().back().text;

        // "Album3/" is seven characters long, so "Album3/flowers_row" leaves "flowers_row".
        const std::string name = std::string(c.path).substr(7);
        ASSERT_TRUE(gc->GetSelectedTextureInfo());
        EXPECT_EQ(gc->GetSelectedTextureInfo()->Name, name);
        EXPECT_EQ(gc->GetSelectedTextureInfo()->IsPureVector, c.isPureVector);
        auto record = gc->GetSelectedHistoricalObject();
        ASSERT_TRUE(record);
        EXPECT_EQ(record->TextureInfoName, name);
        EXPECT_EQ(record->TextureInfoFolderName, "Album3");
        EXPECT_EQ(record->AlbumName, "花园") << "the display name from the built-in catalogue";
        EXPECT_EQ(record->IsPureVector, c.isPureVector);
        EXPECT_TRUE(gc->GetSelectedLineDarft());
        ASSERT_TRUE(gc->GetLoadingItem());
        EXPECT_TRUE(gc->GetLoadingItem()->IsSpinning()) << "the colouring screen hides it once set up";
        // Nothing in this test hides the spinner, so it is done by hand. Together with the pop
        // this brings the gallery back on top for the next case.
        gc->GetLoadingItem()->HideLoading();
        gc->PopPanel();
    }
}

TEST_F(OpenPictureTest, AListedPictureOpensAsItsKindWhateverTheCallerSaid) {
    struct Case {
        const char* path;
        bool askedPureVector;
        bool isPureVector;
    };
    // Each case asks for the opposite of the kind the picture is listed with, and the listed kind
    // must win in both the texture info and the record.
    const Case cases[] = {
        {"Album3/flowers_spring", false, true},
        {"Album3/flowers_row", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        journal().clear();
        ASSERT_TRUE(Tintora1::OpenPicture(*gc, c.path, c.askedPureVector));
        ASSERT_TRUE(stepUntilAnswered([&] { return gameEntered(); })) << app().log().lines().back().text;
        ASSERT_TRUE(gc->GetSelectedTextureInfo());
        EXPECT_EQ(gc->GetSelectedTextureInfo()->IsPureVector, c.isPureVector);
        ASSERT_TRUE(gc->GetSelectedHistoricalObject());
        EXPECT_EQ(gc->GetSelectedHistoricalObject()->IsPureVector, c.isPureVector);
        EXPECT_TRUE(app().log().contains(plat::LogLevel::Info, "opens as one"));
        // The mismatch is settled before loading. Had the wrong kind been tried, good cached files
        // could have been taken for damaged ones and removed.
        EXPECT_FALSE(app().log().contains(plat::LogLevel::Warning, "cached copies are removed"));
        gc->GetLoadingItem()->HideLoading();
        gc->PopPanel();
    }
}

TEST_F(OpenPictureTest, AMissingPictureIsLoggedAndLeavesTheAppWhereItWas) {
    // The path is well formed, so the call succeeds and the spinner starts. That the picture does
    // not exist is learnt only when the answer comes.
    ASSERT_TRUE(Tintora1::OpenPicture(*gc, "Album3/no_such_picture", false));
    EXPECT_TRUE(gc->GetLoadingItem()->IsSpinning());
    ASSERT_TRUE(stepUntilAnswered(
        [&] { return app().log().contains(plat::LogLevel::Error, "OpenPicture: Album3/no_such_picture"); }));
    // Thirty more frames give a late answer the chance to enter the screen after the error was
    // logged.
    app().step(30);
    EXPECT_FALSE(gameEntered());
    EXPECT_FALSE(gc->GetLoadingItem()->IsSpinning());
    EXPECT_FALSE(gc->GetSelectedTextureInfo());

    // A path needs exactly one slash with a name on each side. Anything else is refused by the
    // return value at once, without waiting for frames.
    for (const char* bad : {"no_folder", "/name", "Album3/", "a/b/c"})
        EXPECT_FALSE(Tintora1::OpenPicture(*gc, bad, false)) << bad;
}

TEST_F(OpenPictureTest, ACorruptRecordStartsAfreshAsATileWould) {
    std::string error;
    // The record's file is found by the picture's name alone, without its album folder.
    const std::string document = Tintora1::HistoricalManager::JsonFilePath("flowers_row");
    ASSERT_TRUE(plat::fs::createFolders(stdfs::path(document).parent_path().string(), error)) << error;
    // The array and the object are never closed, so the text cannot be parsed as JSON.
    ASSERT_TRUE(plat::fs::writeText(document, "{\"List_HistoricalColoring\":[1,2", error)) << error;
    ASSERT_TRUE(Tintora1::OpenPicture(*gc, "Album3/flowers_row", false));
    ASSERT_TRUE(stepUntilAnswered([&] { return gameEntered(); })) << app().log().lines().back().text;
    EXPECT_TRUE(app().log().contains(plat::LogLevel::Error,
                                     "the saved progress cannot be read; the picture starts afresh"));
    auto record = gc->GetSelectedHistoricalObject();
    ASSERT_TRUE(record);
    // The numbers 1 and 2 from the broken file must not survive: the new record has an empty list
    // and the starting three prompts.
    EXPECT_TRUE(record->List_HistoricalColoring.empty());
    EXPECT_EQ(record->NumberOfPrompts, 3);
}

} // namespace
