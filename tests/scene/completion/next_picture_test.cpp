// The completed screen's "next picture": which picture of the album comes next, the
// loading of its line drawing and texture info (built-in copies and the build's content
// pack read through file:/// addresses), the hand-over to the colouring screen, and the
// way back to the gallery when there is nothing to go on with or a load fails.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "completion_fixture.h"
#include "content/Album.h"
#include "content/ObjectsFullName.h"
#include "content_pack.h"
#include "gallery/GalleryComponents.h"
#include "gallery/TextureItem.h"
#include "platform/device.h"
#include "platform/http.h"

namespace completiontest {
namespace {

using Tintora1::Album;
using Tintora1::GamePanel;
using Tintora1::PanelType;
using Tintora1::TextureItem;

// The content pack's folder of the garden pictures the tests go on to.
constexpr const char* gardenFolder = "Album3";

// One entry of an album's picture list.
struct Picture {
    // The case tables fill this by position, so the field order matters: {"x"} is a free raster
    // picture, {"x", true} a locked one and {"x", false, true} a free pure-vector one.
    std::string name;
    bool isLock = false;
    bool isPureVector = false;
};

// Builds the picture list by plain concatenation with no JSON escaping, so a name must not contain
// a quote or a backslash. The order of the vector becomes the album's order, which the tests on
// ties and on locked pictures rely on.
std::string imagesJson(const std::vector<Picture>& pictures) {
    std::string json = R"({"TextureItems":[)";
    for (size_t i = 0; i < pictures.size(); ++i) {
        const Picture& p = pictures[i];
        // The comma goes in front of each entry but the first, so an empty vector still gives a
        // valid document with an empty list.
        json += std::string(i ? "," : "") + R"({"name":")" + p.name + R"(","isLock":)" +
                (p.isLock ? "true" : "false") + R"(,"isNew":false,"isPureVector":)" +
                (p.isPureVector ? "true" : "false") + "}";
    }
    return json + "]}";
}

// Adds to the completed-screen fixture what going on to another picture needs: albums with tiles,
// saved progress, and content addressed through file URLs. A typical test calls addAlbum, saves
// progress, then openFinished, pressNext and settle. settle tells the two outcomes apart by
// returning the colouring screen, or null for the gallery.
class NextPictureTest : public CompletedScreenTest {
protected:
    void SetUp() override {
        CompletedScreenTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone. Without this check
        // the lines below would go on to use an app that may not have been created.
        if (HasFatalFailure())
            return;
        plat::pollFetcherEachFrame(app().engine());
        pack_ = stdfs::path(builtResources()).parent_path() / "pack" / "merged";
        ASSERT_TRUE(stdfs::is_directory(pack_)) << pack_;
        ASSERT_TRUE(Tintora1::ObjectsFullName::SetContentBase("file://" + pack_.string() + "/"));
        Tintora1::RegisterGalleryComponents();
        // Tiles are locked only while adverts are on.
        gc().isAds = true;
        // The colouring screen's first-time help would cover the board.
        prefs().setInt("HelpShow", 1);
    }
    // The content bases and the package id are set through static or free functions, not on the
    // app, so they are put back here to keep one test's servers and build kind out of the next.
    // The served folder goes last, after the base class has taken the app down.
    void TearDown() override {
        Tintora1::ObjectsFullName::ResetContentBases();
        plat::setPackageId("");
        CompletedScreenTest::TearDown();
        // Only tests that called servedPack() have a folder to delete. The error code overload
        // keeps a failed deletion from throwing out of TearDown.
        if (!served_.empty()) {
            std::error_code ec;
            stdfs::remove_all(served_, ec);
        }
    }

    // Adds an album with these pictures to the album map, as the gallery's catalogue merge does.
    Album& addAlbum(const std::string& name, const std::vector<Picture>& pictures,
                    const std::string& folder = gardenFolder) {
        // A catalogue with a single category. Name and folder are inserted unescaped, like the
        // names in imagesJson. The folder is the content folder the pictures are loaded from, and
        // several albums may share it.
        const std::string config =
            R"({"AlbumCategory":[{"name":")" + name + R"(","folder":")" + folder + R"("}]})";
        // Parses into the app's own album map, so albums of earlier cases in the same test stay
        // there. Loops that need a fresh album therefore give each case a name of its own.
        EXPECT_TRUE(gc().ParseAlbumData(config, gc().GetAlbumDict()));
        std::shared_ptr<Album>* album = gc().GetAlbumDict().find(name);
        EXPECT_TRUE(album && *album) << name;
        (*album)->SetPanel_Main_Scroll_AlbumChildren(makeView(name + "/main", {0, 0.5f}));
        (*album)->SetPanel_All_Scroll_AlbumChildren(makeView(name + "/all", {0, 1}));
        // Comes last because it fills the album entry made by the first parse, which by now has
        // both of its views.
        EXPECT_TRUE(gc().ParseImagesData(imagesJson(pictures), album->get()));
        return **album;
    }
    // Makes a scroll view with a content object whose two anchors and pivot are the same point, so
    // the content grows away from that point: {0, 0.5} pins it to the middle of the left edge, {0,
    // 1} to the top left corner.
    plat::ScrollRect* makeView(const std::string& name, plat::Vec2f edge) {
        plat::Engine& engine = app().engine();
        plat::GameObject* view = engine.createObject(name);
        view->transform().setSize({1080, 1920});
        plat::GameObject* content = engine.createObject("Content", view);
        content->transform().setAnchorMin(edge);
        content->transform().setAnchorMax(edge);
        content->transform().setPivot(edge);
        auto* scroll = view->addComponent<plat::ScrollRect>();
        scroll->setContent(content);
        return scroll;
    }
    // Throws instead of returning null, so callers can use the reference at once; GoogleTest
    // reports the exception as a failure of the running test. The reference points into the
    // album's own tile, so changes through it are seen by the app.
    static TextureItem& tile(Album& album, const std::string& name) {
        std::shared_ptr<TextureItem>* t = album.Dict_TextureItem.find(name);
        if (!t || !*t)
            throw std::runtime_error("no tile " + name);
        return **t;
    }

    // Saved progress of a picture of the album, as the colouring screen writes it.
    void saveProgress(const std::string& album, const std::string& name, std::vector<int32_t> ids,
                      const std::string& progress, const std::string& folder = gardenFolder) {
        // Goes through the model's own class and ToJson, so the stored text has the shape the app
        // itself writes. The prompt count of 1 is checked again after loading in the
        // saved-progress test.
        HistoricalObject record(album, name, folder, false, true);
        record.List_HistoricalColoring = std::move(ids);
        record.SetColoringProgress(progress);
        record.SetNumberOfPrompts(1);
        record.UpdateStorageTime();
        // The picture's name alone is the key and the album is named only inside the document.
        // Cases that reuse a picture name therefore work on the same record.
        ASSERT_TRUE(gc().SaveHistoricalObject(name, record.ToJson()));
    }
    // Stores the text as it is, which lets a test write a broken document that saveProgress could
    // not produce.
    void saveDocument(const std::string& name, const std::string& text) {
        ASSERT_TRUE(gc().SaveHistoricalObject(name, text));
    }
    // Deleting must report success even when nothing is stored: the first case of the
    // least-coloured test forgets flowers_row before anything has saved it.
    void forgetProgress(const std::string& name) { ASSERT_TRUE(gc().DeleteHistoricalObject(name)); }

    // Opens the completed screen on a finished picture of the album, as the colouring screen does.
    CompletedPanel* openFinished(const std::string& album, const std::string& name,
                                 const std::string& folder = gardenFolder) {
        // The ids 1, 2, 3 are the regions of threeRegionRaster, so the record matches the picture
        // shown. That picture is a made-up raster whatever the album's entry says; the names are
        // what tie it to the album. The record is only selected, not saved, so the shown picture
        // has no stored progress unless a test writes some.
        auto record = std::make_shared<HistoricalObject>(album, name, folder, false, true);
        record->List_HistoricalColoring = {1, 2, 3};
        record->SetColoringProgress("100%");
        return open(threeRegionRaster(name), record);
    }
    // Presses the real button with a tap at its centre, so the press passes through the app's
    // input handling. A failed ASSERT leaves only this helper, and the caller goes on to its own
    // checks.
    void pressNext(CompletedPanel& panel) {
        plat::GameObject* button = panel.gameObject().findChild("btn_NextPicture");
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->activeInHierarchy()) << "the button is offered";
        app().tap(app().centreOf(*button));
    }

    // Loads finish on the fetcher's thread: frames go on, a millisecond apart, until the
    // predicate holds, bounded so that a lost answer fails the test instead of hanging it.
    bool stepUntilAnswered(const std::function<bool()>& pred) {
        // At most 1500 frames with a millisecond's sleep after each, so a lost answer costs a
        // little over 1.5 seconds plus drawing time. The predicate is tested before each step, so
        // no frame runs when it already holds.
        for (int frame = 0; frame < 1500; ++frame) {
            if (pred())
                return true;
            app().step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // One more look, because the last step may have been the one that made the predicate true.
        return pred();
    }
    Tintora1::BasePanel* gallery() { return gc().uIManager->GetPanel(PanelType::SelectionPanel); }
    Tintora1::BasePanel* top() { return gc().uIManager->TopPanel(); }
    // Steps until the completed screen has handed over or given up; the colouring screen
    // (set up) when it was opened, null when the app went back to the gallery.
    GamePanel* settle(const CompletedPanel& panel) {
        // Waits only for the completed screen to leave the top. Both outcomes do that, so which
        // one happened is decided afterwards from the panel now on top.
        EXPECT_TRUE(stepUntilAnswered([&] { return top() != &panel; })) << "the completed screen stays";
        // The cast gives null for any panel but the colouring screen. Null alone does not prove
        // that the gallery is back, which is why callers follow it with expectBackInGallery.
        auto* game = dynamic_cast<GamePanel*>(top());
        if (game) {
            EXPECT_TRUE(stepUntilAnswered([&] { return game->IsBoardReady(); }));
        }
        // The board check above does not end the function, so after a timeout the caller still
        // gets the screen, with its board not ready.
        return game;
    }
    // A clean return means three things together: the gallery is the one panel left on the stack,
    // it takes input, and the picture and record selected for the completed screen are cleared, so
    // no later screen can pick them up.
    void expectBackInGallery(const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(top(), gallery());
        EXPECT_EQ(gc().uIManager->StackSize(), 1u);
        ASSERT_TRUE(gallery());
        EXPECT_TRUE(gallery()->IsOnTop()) << "the gallery takes input";
        EXPECT_FALSE(gc().GetSelectedTextureInfo());
        EXPECT_FALSE(gc().GetSelectedHistoricalObject());
    }
    // Back from the colouring screen without saving, ready for the next case.
    void leaveGame() {
        // The indicator may still be showing for the picture just opened, so it is hidden before
        // the panel goes.
        if (auto* loading = gc().GetLoadingItem())
            loading->HideLoading();
        // The completed screen was popped before the colouring screen was pushed, so this single
        // pop leaves the gallery alone on the stack, as the next openFinished expects.
        gc().PopPanel();
        app().step();
    }
    // Counts error lines by substring. An empty name matches the common prefix and so counts the
    // errors of every picture. The log keeps growing through a test, so cases that expect an exact
    // count need different picture names, none of them the start of another.
    size_t nextPictureErrors(const std::string& name) {
        size_t n = 0;
        for (const auto& line : app().log().lines())
            n += line.level == plat::LogLevel::Error &&
                 line.text.find("CompletedPanel: next picture " + name) != std::string::npos;
        return n;
    }

    // A folder of content served through file:/// with files the test writes.
    contenttest::ContentPack servedPack() {
        // The folder is made on the first call and reused by later ones. Process id and test name
        // in the path keep runs side by side apart. The returned object is just a handle on the
        // folder; TearDown does the deleting.
        if (served_.empty()) {
            served_ = stdfs::temp_directory_path() /
                      ("tintora-next-served-" + std::to_string(::getpid()) + "-" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
            stdfs::create_directories(served_);
        }
        return contenttest::ContentPack(served_.string());
    }

    // Root of the build's merged content pack, the default content base of these tests.
    stdfs::path pack_;
    // Empty until servedPack() is first called, which is also how TearDown knows whether there is
    // something to delete.
    stdfs::path served_;
};

// Four reasons for having no next picture, each of which must end in the gallery without the
// colouring screen being created. The shown picture is the first of its list and has no saved
// progress, so it would look never started; it has to be left out because it is the one on show.
TEST_F(NextPictureTest, WithNoPictureToGoOnWithTheScreenGoesBackToTheGallery) {
    struct Case {
        const char* what;
        const char* album;
        std::vector<Picture> pictures;
        std::vector<std::string> finished; // saved as "100%"
        const char* shownAlbum;            // the album the shown record names
    };
    // In the second case the album added and the album named by the record differ on purpose, so
    // the lookup by the record's album finds nothing although other albums exist.
    const Case cases[] = {
        {"an album with one picture", "一张", {{"solo_a"}}, {}, "一张"},
        {"the album is not in the catalogue", "有的", {{"gone_a"}, {"gone_b"}}, {}, "没有的"},
        {"every other picture finished",
         "完成",
         {{"done_a"}, {"done_b"}, {"done_c"}},
         {"done_b", "done_c"},
         "完成"},
        {"every other picture locked", "锁住", {{"lock_a"}, {"lock_b", true}, {"lock_c", true}}, {}, "锁住"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        addAlbum(c.album, c.pictures);
        for (const std::string& name : c.finished)
            saveProgress(c.album, name, {0}, "100%");
        CompletedPanel* panel = openFinished(c.shownAlbum, c.pictures.front().name);
        ASSERT_TRUE(panel);
        pressNext(*panel);
        EXPECT_EQ(settle(*panel), nullptr) << "no colouring screen";
        expectBackInGallery(c.what);
        // Checked in each round: since all cases share one app, a colouring screen opened by an
        // earlier case would show up here as well.
        EXPECT_EQ(gc().uIManager->GetPanel(PanelType::GamePanel), nullptr);
    }
}

TEST_F(NextPictureTest, ALockedPictureIsChosenOnlyOnceUnlocked) {
    // flowers_candy comes first and was never started, but it is locked and not unlocked;
    // flowers_pair is locked too, but the player unlocked it with an advert.
    Album& album = addAlbum("花园", {{"flowers_field", false, true},
                                     {"flowers_candy", true, true},
                                     {"flowers_pair", true},
                                     {"flowers_row"}});
    // flowers_row is free but has three coloured regions. Without the unlock it would be the
    // choice, so flowers_pair, with none, can win only if the unlocked list is respected.
    saveProgress("花园", "flowers_row", {0, 1, 2}, "30%");
    // The unlocked pictures are a list apart from the tiles. The two asserts below show that
    // flowers_pair keeps its isLock flag even so; the choice has to consult both.
    Tintora1::GlobalControl::SetUnlockedImages({"flowers_pair"});
    ASSERT_TRUE(tile(album, "flowers_candy").isLock);
    ASSERT_TRUE(tile(album, "flowers_pair").isLock);

    CompletedPanel* panel = openFinished("花园", "flowers_field");
    ASSERT_TRUE(panel);
    pressNext(*panel);
    GamePanel* game = settle(*panel);
    ASSERT_TRUE(game);
    ASSERT_TRUE(game->currentTextureInfo);
    EXPECT_EQ(game->currentTextureInfo->Name, "flowers_pair");
}

// Ranks by the number of coloured regions, not by the percentage. All cases run over one album and
// one app, so each case states the progress of all three candidates and nothing carries over from
// the case before.
TEST_F(NextPictureTest, TheLeastColouredUnfinishedPictureComesNext) {
    // The shown picture first, then three others in album order; the saved progress of
    // the three changes from case to case.
    addAlbum(
        "花园",
        {{"flowers_field", false, true}, {"flowers_spring", false, true}, {"flowers_pair"}, {"flowers_row"}});
    struct Progress {
        const char* name;
        std::vector<int32_t> ids;
        const char* progress; // "" never started; "broken" an unreadable document
    };
    struct Case {
        const char* what;
        std::vector<Progress> saved;
        const char* chosen;
    };
    // Traced by region count: in the first case flowers_pair has 2 and flowers_row 0, so the last
    // in the album wins. In the second the finished picture has 1 but is out, and 2 beats 3. In
    // the third the broken document counts as 0 against 1. In the last all have 2, and
    // flowers_spring wins by its place although its 50% is the highest percentage.
    const Case cases[] = {
        {"a never-started picture before started ones, whatever the album's order",
         {{"flowers_spring", {0}, "100%"}, {"flowers_pair", {0, 1}, "40%"}, {"flowers_row", {}, ""}},
         "flowers_row"},
        {"a finished picture is skipped even with the fewest regions",
         {{"flowers_spring", {0}, "100%"},
          {"flowers_pair", {0, 1}, "40%"},
          {"flowers_row", {0, 1, 2}, "60%"}},
         "flowers_pair"},
        {"an unreadable progress document counts as never started",
         {{"flowers_spring", {0}, "100%"}, {"flowers_pair", {}, "broken"}, {"flowers_row", {0}, "20%"}},
         "flowers_pair"},
        {"equally coloured pictures keep the album's order",
         {{"flowers_spring", {0, 1}, "50%"}, {"flowers_pair", {0, 1}, "20%"}, {"flowers_row", {0, 1}, "10%"}},
         "flowers_spring"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Progress& p : c.saved) {
            const std::string progress = p.progress;
            if (progress.empty())
                forgetProgress(p.name);
            else if (progress == "broken")
                saveDocument(p.name, R"({"AlbumName": "花园", "List_HistoricalColoring": [1,)");
            else
                saveProgress("花园", p.name, p.ids, progress);
        }
        CompletedPanel* panel = openFinished("花园", "flowers_field");
        ASSERT_TRUE(panel);
        pressNext(*panel);
        GamePanel* game = settle(*panel);
        ASSERT_TRUE(game);
        ASSERT_TRUE(game->currentTextureInfo);
        EXPECT_EQ(game->currentTextureInfo->Name, c.chosen);
        // Takes the colouring screen off again; otherwise the next completed screen would be
        // pushed on top of it.
        leaveGame();
    }
}

// The saved document, not the tile's copy, must decide the choice and fill the record. The ids are
// stored as 2, 0, 1, out of numeric order, so that a load that sorted them would be noticed.
TEST_F(NextPictureTest, TheChosenPictureOpensWithItsSavedProgressAndItsTileForgetsTheOldRecord) {
    Album& album = addAlbum("花园", {{"flowers_field", false, true}, {"flowers_row"}});
    saveProgress("花园", "flowers_row", {2, 0, 1}, "40%");
    // The tile still holds what it read before the player went on colouring elsewhere.
    TextureItem& row = tile(album, "flowers_row");
    // Contradicts the saved 40% on purpose: it says finished. flowers_row is the only other
    // picture, so a choice that trusted the tile would find nothing and go back to the gallery.
    auto stale = std::make_shared<HistoricalObject>("花园", "flowers_row", gardenFolder, false, true);
    stale->List_HistoricalColoring = {2};
    stale->SetColoringProgress("100%");
    row.historicalObject = stale;
    row.isHistoricalColoringLoaded = true;
    row.isCompleted = true;

    CompletedPanel* panel = openFinished("花园", "flowers_field");
    ASSERT_TRUE(panel);
    pressNext(*panel);
    // Waits in two stages instead of calling settle(), which returns only once the board is ready
    // and would miss the time in which the indicator has to show.
    ASSERT_TRUE(stepUntilAnswered([&] { return top() != panel; }));
    auto* game = dynamic_cast<GamePanel*>(top());
    ASSERT_TRUE(game) << "the colouring screen is on top";
    ASSERT_TRUE(gc().GetLoadingItem());
    EXPECT_TRUE(game->IsBoardReady() || gc().GetLoadingItem()->IsSpinning())
        << "the loading indicator shows until the board is ready";
    ASSERT_TRUE(stepUntilAnswered([&] { return game->IsBoardReady(); }));
    EXPECT_EQ(gc().uIManager->StackSize(), 2u) << "the completed screen was popped first";

    const auto info = gc().GetSelectedTextureInfo();
    const auto record = gc().GetSelectedHistoricalObject();
    ASSERT_TRUE(info);
    ASSERT_TRUE(record);
    EXPECT_EQ(info->Name, "flowers_row");
    EXPECT_FALSE(info->IsPureVector);
    EXPECT_TRUE(gc().GetSelectedLineDarft());
    // Compares shared pointers, so the screen must hold the very objects that are selected, not
    // equal copies.
    EXPECT_EQ(game->currentTextureInfo, info);
    EXPECT_EQ(game->currentHistoricalObject, record);
    EXPECT_EQ(record->TextureInfoName, "flowers_row");
    EXPECT_EQ(record->AlbumName, "花园");
    EXPECT_EQ(record->List_HistoricalColoring, (std::vector<int32_t>{2, 0, 1})) << "the saved progress";
    EXPECT_EQ(record->ColoringProgress, "40%");
    EXPECT_EQ(record->NumberOfPrompts, 1);
    // These are the ids of the saved record; each must exist among the loaded picture's regions
    // and be marked coloured, which shows that the progress was applied to the picture and not
    // merely carried in the record.
    for (int32_t id : {0, 1, 2}) {
        auto part = std::find_if(info->PartsList.begin(), info->PartsList.end(),
                                 [id](const Part& p) { return p.PartId == id; });
        ASSERT_NE(part, info->PartsList.end());
        EXPECT_TRUE(part->isColored) << "region " << id << " shows coloured";
    }

    EXPECT_FALSE(row.historicalObject) << "the tile reads the record again on its next show";
    EXPECT_FALSE(row.isHistoricalColoringLoaded);
    EXPECT_FALSE(row.isCompleted);
    // The empty name counts errors for any next picture, so the whole hand-over must have logged
    // none.
    EXPECT_EQ(nextPictureErrors(""), 0u);
}

TEST_F(NextPictureTest, RasterAndPureVectorPicturesLoadFromBuiltInCopiesAndTheServer) {
    struct Case {
        const char* what;
        Picture next;
    };
    const Case cases[] = {
        {"raster picture built in", {"flowers_row"}},
        {"raster picture from the server", {"flowers_pair"}},
        {"pure-vector picture from the server", {"flowers_spring", false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An album of its own for each case leaves exactly one candidate besides the shown
        // picture, and lets the check below tell that the new record takes its album from the
        // shown one.
        const std::string albumName = std::string("花园 ") + c.next.name;
        addAlbum(albumName, {{"flowers_field", false, true}, c.next});
        CompletedPanel* panel = openFinished(albumName, "flowers_field");
        ASSERT_TRUE(panel);
        pressNext(*panel);
        GamePanel* game = settle(*panel);
        ASSERT_TRUE(game);
        const auto info = game->currentTextureInfo;
        ASSERT_TRUE(info);
        EXPECT_EQ(info->Name, c.next.name);
        EXPECT_EQ(info->IsPureVector, c.next.isPureVector);
        EXPECT_FALSE(info->PartsList.empty());
        // SVG text is required of the pure-vector picture only.
        if (c.next.isPureVector) {
            EXPECT_TRUE(info->SVGStr && !info->SVGStr->empty());
        }
        ASSERT_TRUE(game->currentHistoricalObject);
        EXPECT_EQ(game->currentHistoricalObject->AlbumName, albumName) << "a fresh record of the shown album";
        EXPECT_EQ(game->currentHistoricalObject->TextureInfoFolderName, gardenFolder);
        EXPECT_EQ(game->currentHistoricalObject->IsPureVector, c.next.isPureVector);
        // No progress was saved for these pictures, so the record has to be new and without
        // coloured regions.
        EXPECT_TRUE(game->currentHistoricalObject->List_HistoricalColoring.empty());
        leaveGame();
    }
}

// Each picture has all files up to the one under test, so each case fails at a different step of
// the load: line drawing, archive, unpacking, parsing, SVG drawing.
TEST_F(NextPictureTest, AFailedLoadIsLoggedAndTheScreenGoesBackToTheGallery) {
    contenttest::ContentPack served = servedPack();
    const std::string folder = "Broken";
    const std::string test = "Testing/" + folder + "/";
    // no_line is left out here, and that absence is its whole case; the other four get past the
    // line drawing.
    for (const char* name : {"no_info", "bad_zip", "bad_doc", "no_svg"})
        served.writePng(test + "LineDraft/" + name + ".png", 1024, 1024);
    // Begins with the signature of a zip file but has no archive behind it, so a look at the first
    // bytes is not enough to reject it.
    served.writeBytes(test + "Json/bad_zip.zip", "PK\x03\x04 not really an archive");
    // A sound archive around a JSON document that is cut off inside its list, so unpacking works
    // and parsing fails.
    served.writeZip(test + "Json/bad_doc.zip", {{"bad_doc.json", R"({"Name": "bad_doc", "PartsList": [)"}});
    // The archive and its empty list are well formed, and the recolour picture below is there too,
    // which leaves the SVG drawing as the missing piece.
    served.writeZip(test + "Json/no_svg.zip", {{"no_svg.json", "[]"}});
    served.writePng(test + "Recolor/no_svg.png", 1024, 1024);
    // Replaces the base from SetUp, so the pictures are looked up in the served folder and no
    // longer in the build's pack.
    ASSERT_TRUE(Tintora1::ObjectsFullName::SetContentBase("file://" + served.root() + "/"));

    struct Case {
        const char* what;
        Picture next;
    };
    const Case cases[] = {
        {"the line drawing is missing", {"no_line"}},
        {"the texture-info archive is missing", {"no_info"}},
        {"the texture-info archive is damaged", {"bad_zip"}},
        {"the texture-info document is malformed", {"bad_doc"}},
        {"the SVG drawing of a pure-vector picture is missing", {"no_svg", false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string albumName = std::string("坏 ") + c.next.name;
        addAlbum(albumName, {{"shown"}, c.next}, folder);
        CompletedPanel* panel = openFinished(albumName, "shown", folder);
        ASSERT_TRUE(panel);
        pressNext(*panel);
        EXPECT_EQ(settle(*panel), nullptr);
        expectBackInGallery(c.what);
        // Exactly one line: none would hide the cause, and two would mean that the same failure
        // was reported at more than one level.
        EXPECT_EQ(nextPictureErrors(c.next.name), 1u) << "the loader's error is logged once";
    }
    EXPECT_EQ(gc().uIManager->GetPanel(PanelType::GamePanel), nullptr);

    // The screen that gave up takes input again the next time it is shown.
    CompletedPanel* again = openFinished("坏 no_line", "shown", folder);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->IsOnTop());
}

TEST_F(NextPictureTest, TheOverseasBuildLoadsFromItsOwnServer) {
    // Only the overseas server (and the domestic one, for SVG drawings and the overseas
    // recolour maps) holds the pictures; the test server is empty.
    contenttest::ContentPack empty = servedPack();
    // One pack stands for two of the three servers; the third is the empty folder. A picture can
    // thus open only if the load goes to a server other than the test one.
    const std::string packBase = "file://" + pack_.string() + "/";
    ASSERT_TRUE(
        Tintora1::ObjectsFullName::SetContentBases(packBase, packBase, "file://" + empty.root() + "/"));
    struct Case {
        const char* packageId;
        Picture next;
        bool opens;
    };
    // The same picture fails under the first id and opens under the second, so the package id
    // alone makes the difference. The last id has "haiwai" in the middle, which shows that it need
    // not be the ending.
    const Case cases[] = {
        {"com.quorvane.tintora", {"flowers_pair"}, false},
        {"com.quorvane.tintora.haiwai", {"flowers_pair"}, true},
        {"com.quorvane.tintora.haiwai", {"flowers_candy", false, true}, true},
        {"com.example.haiwai.test", {"flowers_pair"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.packageId) + " " + c.next.name);
        // Set before the button is pressed, since the load that follows depends on it. The value
        // stays until the next case sets its own or TearDown clears it.
        plat::setPackageId(c.packageId);
        const std::string albumName = std::string(c.packageId) + " " + c.next.name;
        addAlbum(albumName, {{"flowers_field", false, true}, c.next});
        CompletedPanel* panel = openFinished(albumName, "flowers_field");
        ASSERT_TRUE(panel);
        pressNext(*panel);
        GamePanel* game = settle(*panel);
        if (!c.opens) {
            EXPECT_EQ(game, nullptr);
            expectBackInGallery(c.packageId);
            // The gallery is already on top here, so leaveGame() must be skipped: its pop would
            // act on the gallery itself.
            continue;
        }
        ASSERT_TRUE(game);
        ASSERT_TRUE(game->currentTextureInfo);
        EXPECT_EQ(game->currentTextureInfo->Name, c.next.name);
        leaveGame();
    }
}

TEST_F(NextPictureTest, TheScreenTakesNoInputWhileTheNextPictureIsPrepared) {
    addAlbum("花园", {{"flowers_field", false, true},
                      {"flowers_spring", false, true},
                      {"flowers_candy", false, true},
                      {"flowers_row"},
                      {"flowers_pair"}});
    // Each saved document is read in a frame of its own, and then the picture loads from
    // the server: the choice lasts long enough for every kind of input below.
    for (const char* finished : {"flowers_spring", "flowers_candy", "flowers_row"})
        saveProgress("花园", finished, {0}, "100%");
    CompletedPanel* panel = openFinished("花园", "flowers_field");
    ASSERT_TRUE(panel);
    pressNext(*panel);
    plat::GameObject* next = panel->gameObject().findChild("btn_NextPicture");
    plat::GameObject* back = panel->gameObject().findChild("btn_GoBack");
    ASSERT_TRUE(next && back);
    // Neither the back key, nor the back button, nor a second press acts meanwhile. Each
    // try starts while the completed screen is still on top, so none reaches the
    // colouring screen once it is there.
    int tries = 0;
    // The condition is read again before each try, so input stops as soon as the completed screen
    // leaves the top. The bound of 1000 ends the loop if the load hangs, and the cast after it
    // then fails the test.
    for (; top() == panel && tries < 1000; ++tries) {
        ASSERT_TRUE(panel->canvasGroup);
        EXPECT_FALSE(panel->canvasGroup->blocksRaycasts());
        EXPECT_FALSE(panel->canvasGroup->interactable());
        // Takes turns by remainder: tries 0, 3, 6 press the back key, 1, 4, 7 tap the back button
        // and 2, 5, 8 tap the next button. Three tries thus cover all kinds of input, which is
        // what the check after the loop asks for.
        switch (tries % 3) {
        case 0:
            app().pressKey(plat::Key::Back);
            break;
        case 1:
            app().tap(app().centreOf(*back));
            break;
        default:
            app().tap(app().centreOf(*next));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GE(tries, 3) << "every kind of input was tried while the picture loaded";
    auto* game = dynamic_cast<GamePanel*>(top());
    ASSERT_TRUE(game) << "the colouring screen opened";
    ASSERT_TRUE(stepUntilAnswered([&] { return game->IsBoardReady(); }));
    ASSERT_TRUE(game->currentTextureInfo);
    EXPECT_EQ(game->currentTextureInfo->Name, "flowers_pair");
    // A second press that got through could push the colouring screen twice and make this 3; a
    // back that got through would have left the gallery alone.
    EXPECT_EQ(gc().uIManager->StackSize(), 2u) << "gallery and colouring screen, pushed once";
    // Popping does not discard the panel: the manager still returns the same object, now off the
    // top.
    EXPECT_EQ(gc().uIManager->GetPanel(PanelType::CompletedPanel), panel);
    EXPECT_FALSE(panel->IsOnTop());
}

} // namespace
} // namespace completiontest
