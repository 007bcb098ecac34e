// Saved-work tiles of the my-works grid on a running app: pooled objects reset from album
// tiles, the badge, the coloured layer over the line drawing, and the click with its
// pure-vector alignment against the album map.
#include "tile_fixture.h"

#include "app/EventCenter.h"
#include "platform/resources.h"

namespace {

using namespace tiletest;

// Checks the tile that shows a saved work, mostly by following one pooled object through show,
// load, click and hide. A test stores the work with saveWork, builds a matching record in memory,
// makes the tile from it and steps the app until both image layers have answered. Clicks are then
// read from the calls list, which holds what the tile asked the app to open. Unlike an album tile,
// this one is given its record when it is made and still has it after a click or a hide.
class HistoricalTextureItemTest : public TileFixture {
protected:
    // A saved-work tile of the record stored for `name`, as the my-works tab makes tile 0.
    std::shared_ptr<HistoricalTextureItem> workTile(std::shared_ptr<HistoricalObject> record) {
        // The same position goes to the tile and to capture, and the first test expects to find it
        // on the object after the show.
        const plat::Vec2f anchored{280, -280};
        return std::make_shared<HistoricalTextureItem>(
            std::move(record), contentOf(allPage), anchored,
            capture(contentOf(allPage), HistoricalTextureItem::anchors, anchored));
    }
    static std::shared_ptr<HistoricalObject> record(const std::string& name, const char* progress,
                                                    bool pureVector) {
        // Builds the record in memory only and stores nothing. A test that needs the saved layer
        // on disk calls saveWork with the same name as well.
        auto r = std::make_shared<HistoricalObject>(gardenAlbum, name, gardenFolder, pureVector, true);
        r->SetColoringProgress(std::string(progress));
        r->List_HistoricalColoring = {1};
        return r;
    }
    // Shows the tile and steps frames until its layers have answered. The last log line is added
    // to a failure, as it usually tells which load went wrong. An ASSERT here leaves only this
    // helper, not the test that called it.
    void showReady(HistoricalTextureItem& tile) {
        tile.TextureItemShow();
        ASSERT_TRUE(tile.TileObject());
        ASSERT_TRUE(stepUntil([&] { return ready(tile); })) << app().log().lines().back().text;
    }
};

TEST_F(HistoricalTextureItemTest, NeverShowsTheAlbumJumpLockOrNewIconOfTheObjectsLastAlbumTile) {
    // Set before the tile is made, because a tile reads the advert flag when it is constructed.
    // Without it the lock below would never show.
    gc->isAds = true;
    // The "new" icon needs a first launch well before the picture is first seen; three days is
    // enough for it to show.
    storeDate(Tintora1::PrefsManager::s_applicationFirstLaunchDate, plat::DateTime::now().addDays(-3));
    auto recommended = makeTile("flowers_row", true, true, false, true, 0, StyleSort::LianAi);
    recommended->TextureItemShow(SelectionPanelEnum::All, Style::Recommend);
    plat::GameObject* object = recommended->TileObject();
    ASSERT_TRUE(stepUntil([&] { return ready(*recommended); }));
    // These three have to be on first. Otherwise finding them off later would prove nothing about
    // the saved-work tile switching them off.
    ASSERT_TRUE(shows(object, TileView::sortButton));
    ASSERT_TRUE(shows(object, TileView::lockButton));
    ASSERT_TRUE(shows(object, TileView::newIcon));
    // Puts the object back in the pool, so that the next tile made can be lent the same one.
    recommended->TextureItemHide(SelectionPanelEnum::All);

    saveWork("flowers_row", "37%", {1});
    auto tile = workTile(record("flowers_row", "37%", false));
    showReady(*tile);
    ASSERT_EQ(tile->TileObject(), object) << "the pool lends the same object";
    EXPECT_FALSE(shows(object, TileView::sortButton));
    EXPECT_FALSE(shows(object, TileView::lockButton));
    EXPECT_FALSE(shows(object, TileView::newIcon));
    // Size, anchors and position are checked because the recommended tile left other values
    // behind: it was 400 wide where this tile is 500.
    EXPECT_EQ(object->transform().size(), (plat::Vec2f{500, 500}));
    EXPECT_EQ(object->transform().anchorMin(), (plat::Vec2f{0, 1}));
    EXPECT_EQ(object->transform().anchoredPosition(), (plat::Vec2f{280, -280}));
    EXPECT_TRUE(shows(object, TileView::progressBg));
    // The text "37%" becomes a fill of 0.37.
    EXPECT_FLOAT_EQ(partOf<plat::UiImage>(object, TileView::progressFill)->fillAmount(), 0.37f);
    EXPECT_FALSE(shows(object, TileView::completed));

    // Counts the album jumps announced by the event, so that a handler left on the button by the
    // album tile would be noticed.
    int rolls = 0;
    EventCenter::AddListener(EventDefine::ScrollViewRoll,
                             CallBack<int, std::string>(this, 1, [&](int, std::string) { ++rolls; }));
    // The button is hidden and could not be tapped, so it is invoked directly to reach whatever is
    // still bound to it.
    partOf<plat::Button>(object, TileView::sortButton)->invoke();
    EXPECT_EQ(rolls, 0) << "the album-jump binding went with the album tile";
    click(object);
    // The first click has to load the picture data, so the call arrives some frames later.
    ASSERT_TRUE(stepUntil([&] { return !calls.empty(); }));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].hook, "historicalTextureItemClick");

    tile->TextureItemHide();
    EXPECT_FALSE(tile->TileObject());
    EXPECT_FALSE(object->activeSelf());
    // Hiding also takes both textures off the object, so its next borrower does not start with
    // this work's pictures.
    EXPECT_FALSE(partOf<plat::RawImage>(object, TileView::lineDraft)->texture());
    EXPECT_FALSE(partOf<plat::RawImage>(object, TileView::historicalColoring)->texture());
    EXPECT_TRUE(tile->historicalObject) << "a saved-work tile keeps its record";
}

TEST_F(HistoricalTextureItemTest, TheColouredLayerOfAPureVectorWorkCoversTheLineDrawing) {
    struct Case {
        const char* what;
        bool pureVector, withImage;
        bool lineDraftShown;
    };
    // The line drawing is hidden only when the work is pure vector and its coloured image is
    // there. With either one missing it has to stay, and in the second case it is all there is to
    // see.
    const Case cases[] = {
        {"pure-vector work with a saved image", true, true, false},
        {"pure-vector work without an image", true, false, true},
        {"raster work with a saved image", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = c.pureVector ? "flowers_spring" : "flowers_row";
        // flowers_spring is used by two cases, first with an image and then without, so the stored
        // work is dropped before each one is saved.
        gc->DeleteHistoricalObject(name);
        saveWork(name, "100%", {1}, c.pureVector, c.withImage);
        auto tile = workTile(record(name, "100%", c.pureVector));
        showReady(*tile);
        plat::GameObject* object = tile->TileObject();
        EXPECT_EQ(shows(object, TileView::lineDraft), c.lineDraftShown);
        EXPECT_EQ(static_cast<bool>(partOf<plat::RawImage>(object, TileView::historicalColoring)->texture()),
                  c.withImage);
        EXPECT_TRUE(shows(object, TileView::completed)) << "100% shows the finished mark";
        tile->TextureItemHide();
    }
}

TEST_F(HistoricalTextureItemTest, AClickLoadsThePictureAsItsAlbumTileKnowsIt) {
    // The album map says flowers_spring is pure vector; the saved record says otherwise.
    ASSERT_TRUE(gc->ParseAlbumData(*plat::Resources::loadText("Album/album_config"), gc->GetAlbumDict()));
    std::shared_ptr<Tintora1::Album>* garden = gc->GetAlbumDict().find(gardenAlbum);
    ASSERT_TRUE(garden && *garden);
    (*garden)->Dict_TextureItem.insert("flowers_spring",
                                       makeTile("flowers_spring", false, false, true, true));

    saveWork("flowers_spring", "40%", {2});
    // The test keeps its own pointer to the record, so it can see the tile change the pure-vector
    // flag on that same object.
    auto saved = record("flowers_spring", "40%", false);
    auto tile = workTile(saved);
    tile->TextureItemShow();
    // Clicks in each frame until the layers are there. The predicate returns false after a click,
    // so the app steps on and the next frame is tried too.
    ASSERT_TRUE(stepUntil([&] {
        if (ready(*tile))
            return true;
        click(tile->TileObject());
        return false;
    }));
    EXPECT_TRUE(calls.empty()) << "clicks before both layers arrived do nothing";

    click(tile->TileObject());
    ASSERT_TRUE(stepUntil([&] { return !calls.empty(); })) << app().log().lines().back().text;
    // The record was made with the flag false. The click takes the value from the album map's tile
    // before the picture data is loaded, so the data is asked for in the right form.
    EXPECT_TRUE(saved->IsPureVector) << "aligned with the album tile";
    ASSERT_TRUE(calls[0].textureInfo);
    EXPECT_TRUE(calls[0].textureInfo->IsPureVector) << "so the picture came as pure vector from the server";
    EXPECT_EQ(calls[0].record, saved);
    EXPECT_EQ(calls[0].lineDraft, partOf<plat::RawImage>(tile->TileObject(), TileView::lineDraft)->texture());
    EXPECT_EQ(calls[0].coloring,
              partOf<plat::RawImage>(tile->TileObject(), TileView::historicalColoring)->texture());
    EXPECT_TRUE(calls[0].coloring);
    EXPECT_EQ(tile->historicalObject, saved) << "kept after the click";

    click(tile->TileObject());
    // No frame is stepped between the click and this check, so the second call has to come from
    // data the tile already holds.
    ASSERT_EQ(calls.size(), 2u) << "the picture data is kept for the next click";
    EXPECT_EQ(calls[1].textureInfo, calls[0].textureInfo);
}

TEST_F(HistoricalTextureItemTest, AnswersAfterHideAreDroppedAndAFailedLoadOpensNothing) {
    saveWork("flowers_row", "60%", {1});
    auto tile = workTile(record("flowers_row", "60%", false));
    tile->TextureItemShow();
    plat::GameObject* object = tile->TileObject();
    // Hidden before a single frame has run, so both layers are still on their way when the object
    // goes back to the pool.
    tile->TextureItemHide();
    // Thirty frames leave time for the answers to arrive, so the checks below see them dropped and
    // not merely late.
    app().step(30);
    EXPECT_FALSE(tile->isLineDarftLoaded);
    EXPECT_FALSE(tile->isHistoricalColoringLoaded);
    EXPECT_FALSE(partOf<plat::RawImage>(object, TileView::lineDraft)->texture());
    EXPECT_FALSE(partOf<plat::RawImage>(object, TileView::historicalColoring)->texture());

    // flowers_candy's data lives only on the server, which is down now; its line drawing was
    // cached by an earlier run.
    ASSERT_TRUE(Tintora1::ObjectsFullName::SetContentBase("https://127.0.0.1:1/"));
    // With the line drawing cached the tile still becomes ready, which leaves the picture data as
    // the only load that can fail after the click.
    cacheLineDraft("flowers_candy");
    saveWork("flowers_candy", "60%", {1}, true);
    auto offline = workTile(record("flowers_candy", "60%", true));
    showReady(*offline);
    click(offline->TileObject());
    ASSERT_TRUE(stepUntil([&] {
        return app().log().contains(plat::LogLevel::Error,
                                    "HistoricalTextureItem flowers_candy: picture data");
    }));
    // Looked at only after the error was logged, so the load is known to have ended without
    // opening anything or leaving picture data behind.
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(offline->textureInfo);
}

} // namespace
