// The album's tile work on a running app: on-screen flags, the tile visibility check along
// a Main strip and down an All page as they scroll, releasing to the pool, and the featured
// album's special entries. Tiles are placed by the real catalogue parser.
#include "tile_fixture.h"

#include "gallery/AlbumTiles.h"
#include "gallery/special.h"
#include "platform/resources.h"

namespace {

using namespace tiletest;
using Tintora1::Album;

// Checks an album's tiles against hand-worked scroll positions on a running app. Each test parses
// a picture list into an album, marks the album shown in the Main strip or the All page, then
// sends the scroll event that decides which tiles get an object. The order matters, because the
// scroll event does nothing for a presentation whose shown flag is off. Results are read from two
// sides: the tiles that hold an object, and the active objects under the scroll content. The two
// agree only when released tiles really go inactive.
class AlbumTilesTest : public TileFixture {
protected:
    // The fixture's own SetUp goes first, since the lines after it use gc and the two scroll
    // views. The picture lists are left to the tests, so each one decides how many tiles the
    // garden album has.
    void SetUp() override {
        TileFixture::SetUp();
        ASSERT_TRUE(gc->ParseAlbumData(*plat::Resources::loadText("Album/album_config"), gc->GetAlbumDict()));
        garden = &albumWithViews(gardenAlbum, mainStrip, allPage);
    }

    // Looks up a parsed album and gives it the scroll views its tiles are placed in. The name must
    // already be in the dictionary, because the entry is dereferenced right after the check. The
    // dictionary's shared pointer goes on owning the album, and the caller gets a plain reference.
    Album& albumWithViews(const std::string& name, plat::ScrollRect* main, plat::ScrollRect* all) {
        std::shared_ptr<Album>* album = gc->GetAlbumDict().find(name);
        EXPECT_TRUE(album && *album) << name;
        (*album)->SetPanel_Main_Scroll_AlbumChildren(main);
        (*album)->SetPanel_All_Scroll_AlbumChildren(all);
        return **album;
    }

    // A picture list of n pictures that are not on any server (their loads fail, logged).
    static std::string pictureList(int n) {
        // Each picture but the first is preceded by a comma, so the result stays valid JSON for
        // any count. pictureList(14) names its pictures p100 to p113.
        std::string json = R"({"TextureItems":[)";
        for (int i = 0; i < n; ++i)
            json += std::string(i ? "," : "") + R"({"name":"p)" + std::to_string(100 + i) +
                    R"(","isLock":false,"isNew":false})";
        return json + "]}";
    }

    // Indices (display order) of the album's tiles that hold a tile object.
    static std::vector<int> shown(const Album& album) {
        // Walks the name list rather than the dictionary, because the list gives the display order
        // that the expected indices refer to.
        std::vector<int> out;
        for (size_t i = 0; i < album.List_TextureInfoName.size(); ++i) {
            // A name counts only if it has an entry, the entry holds a tile, and the tile holds an
            // object. A hidden tile fails the last step.
            const auto* tile = album.Dict_TextureItem.find(album.List_TextureInfoName[i]);
            if (tile && *tile && (*tile)->TileObject())
                out.push_back(static_cast<int>(i));
        }
        return out;
    }
    // Both ends are included: range(2, 13) gives twelve indices. It is empty when from is greater
    // than to.
    static std::vector<int> range(int from, int to) {
        std::vector<int> out;
        for (int i = from; i <= to; ++i)
            out.push_back(i);
        return out;
    }
    // Tile objects in use under a parent.
    static size_t activeTiles(plat::GameObject* parent) {
        // Checks the active flag as well as the name, so an inactive pooled object that still
        // hangs under the parent is not counted.
        size_t n = 0;
        for (size_t i = 0; i < parent->childCount(); ++i)
            n += parent->child(i)->name() == "item_Texture" && parent->child(i)->activeSelf();
        return n;
    }

    // Set in SetUp and not owned here; the album belongs to the dictionary in gc.
    Album* garden = nullptr;
};

TEST_F(AlbumTilesTest, TheMainStripShowsTheTilesThatReachIntoItsViewportAndReleasesTheRest) {
    ASSERT_TRUE(gc->ParseImagesData(*plat::Resources::loadText("Album/Album3/images"), garden));
    ASSERT_GE(garden->List_TextureInfoName.size(), 5u) << "the strip below is scrolled over five tiles";

    // Sent before AlbumShow on purpose: the pictures are parsed and the views are set, so only the
    // missing shown flag can keep the tiles away.
    AlbumChildrenScrollDragEvent(*garden, SelectionPanelEnum::Main);
    EXPECT_TRUE(shown(*garden).empty()) << "an album off screen materialises nothing";

    AlbumShow(*garden, SelectionPanelEnum::Main);
    EXPECT_TRUE(garden->isAlubmShow_Main);
    EXPECT_FALSE(garden->isAlubmShow_All);
    AlbumChildrenScrollDragEvent(*garden, SelectionPanelEnum::Main);
    // Tile i sits at 430 i + 220 from the strip's left edge; the viewport is 1080 wide.
    EXPECT_EQ(shown(*garden), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(activeTiles(contentOf(mainStrip)), 3u);

    // Moving the content left by 1000 puts tile 1 at 650 - 1000 = -350, so at 400 wide it ends at
    // -150, outside the viewport. Tile 2 at 80 and tile 4 at 940 still reach in, while tile 5 at
    // 1370 starts at 1170, past the 1080 edge.
    contentOf(mainStrip)->transform().setAnchoredPosition({-1000, 0});
    AlbumChildrenScrollDragEvent(*garden, SelectionPanelEnum::Main);
    EXPECT_EQ(shown(*garden), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(activeTiles(contentOf(mainStrip)), 3u) << "the tiles scrolled away went back to the pool";

    // The shown flags are separate for each presentation, so an album visible in Main must not put
    // tiles in the All page.
    AlbumChildrenScrollDragEvent(*garden, SelectionPanelEnum::All);
    EXPECT_EQ(activeTiles(contentOf(allPage)), 0u) << "the album is not on screen in All";

    // Hiding has to release the tiles itself, since a scroll event sent afterwards would find the
    // flag off and do nothing.
    AlbumHide(*garden, SelectionPanelEnum::Main);
    EXPECT_FALSE(garden->isAlubmShow_Main);
    EXPECT_TRUE(shown(*garden).empty());
    EXPECT_EQ(activeTiles(contentOf(mainStrip)), 0u);
}

TEST_F(AlbumTilesTest, ALongListOfNewPicturesStoresTheirFirstSeenDatesInOneWrite) {
    // A folder where the store file belongs makes every write fail with a logged line, so the
    // log counts the writes the list costs.
    const std::string store = prefs().path();
    // The file has to go first, because a directory cannot be created where a file of the same
    // name exists.
    stdfs::remove(store);
    stdfs::create_directory(store);
    // All 300 pictures are flagged new, so each one has a first-seen date to record. That is what
    // would make a write per picture show up in the count.
    std::string list = R"({"TextureItems":[)";
    for (int i = 0; i < 300; ++i)
        list += std::string(i ? "," : "") + R"({"name":"n)" + std::to_string(i) +
                R"(","isLock":false,"isNew":true})";
    list += "]}";
    size_t writes = 0;
    {
        // The capture covers the parse alone, so the save further down cannot add to the count.
        plat::LogCapture log;
        ASSERT_TRUE(gc->ParseImagesData(list, garden));
        for (const auto& line : log.lines())
            writes += line.text.find("preference store not saved") != std::string::npos;
    }
    EXPECT_EQ(garden->List_TextureInfoName.size(), 300u);
    EXPECT_EQ(writes, 1u) << "one write for the whole list, not one per picture";
    // With the folder gone the path is free again. The dates were kept in memory when the write
    // failed, so this save can put them in the file.
    stdfs::remove(store);
    ASSERT_TRUE(prefs().save());
    // A second store object reads the file back, so the keys are checked on disk and not in the
    // memory of the first one.
    plat::Prefs reopened(store);
    EXPECT_TRUE(reopened.hasKey(Tintora1::PrefsManager::TextureItemDateKey("n0")));
    EXPECT_TRUE(reopened.hasKey(Tintora1::PrefsManager::TextureItemDateKey("n299")));
}

TEST_F(AlbumTilesTest, TheAllPageChecksRowsWithTheHalvedEdgeAndFollowsTheScroll) {
    // Two tiles to a row make seven rows, one more than the page holds at its first position, so
    // the last row shows whether the check cuts off.
    ASSERT_TRUE(gc->ParseImagesData(pictureList(14), garden));
    AlbumShow(*garden, SelectionPanelEnum::All);
    AlbumChildrenScrollDragEvent(*garden, SelectionPanelEnum::All);
    // Row r's centre is 680 - 520 r above the viewport's centre; a row counts while half of
    // (centre ± 250) lies within ±960: rows 0 to 5 of the 7.
    EXPECT_EQ(shown(*garden), range(0, 11));
    // The first and last tiles of the visible range stand for the rest when the parent, the size
    // and the missing album-jump button are checked.
    for (int i : {0, 11}) {
        const auto& tile =
            *garden->Dict_TextureItem.find(garden->List_TextureInfoName[static_cast<size_t>(i)]);
        EXPECT_EQ(tile->TileObject()->parent(), contentOf(allPage));
        EXPECT_EQ(tile->TileObject()->transform().size(), (plat::Vec2f{500, 500}));
        EXPECT_FALSE(shows(tile->TileObject(), TileView::sortButton));
    }

    // Row r's centre is now 2240 - 520 r. Row 0 gives (2240 - 250) / 2 = 995, beyond 960, so it
    // goes. Row 1 gives (1720 - 250) / 2 = 735 and stays, and row 6 at -880 comes in, which leaves
    // tiles 2 to 13.
    contentOf(allPage)->transform().setAnchoredPosition({0, 1560}); // three rows up
    AlbumChildrenScrollDragEvent(*garden, SelectionPanelEnum::All);
    EXPECT_EQ(shown(*garden), range(2, 13));
    EXPECT_EQ(activeTiles(contentOf(allPage)), 12u);

    AlbumHide(*garden, SelectionPanelEnum::All);
    EXPECT_TRUE(shown(*garden).empty());
    AlbumHide(*garden, SelectionPanelEnum::All); // already off screen: nothing
    EXPECT_FALSE(garden->isAlubmShow_All);
}

TEST_F(AlbumTilesTest, RecommendedTilesAreCheckedFirstWithTheirOwnStyleAndReleasedWithTheAlbum) {
    ASSERT_TRUE(gc->ParseImagesData(*plat::Resources::loadText("Album/Album3/images"), garden));
    plat::GameObject* canvas = app().find("Canvas");
    // The recommended album gets views of its own, so the counts under recPage cannot include
    // tiles of the garden album.
    plat::ScrollRect* recStrip = makeView(canvas, "recMain", {1080, 400}, {0, 0.5f}, {1000, 400}, true);
    plat::ScrollRect* recPage = makeView(canvas, "recAll", {1080, 1920}, {0, 1}, {1080, 2000}, false);
    Album& recommended = albumWithViews(Album::recommendedName, recStrip, recPage);
    ASSERT_TRUE(gc->ParseRecommenData(
        R"({"TextureItems":[{"name":"flowers_row","isLock":false,"isNew":false},
                            {"name":"flowers_spring","isLock":false,"isNew":false,"isPureVector":true}]})",
        gc->GetAlbumDict()));
    // Recommended tiles are kept in a dictionary of their own, which shown() does not read. The
    // test therefore walks this one and counts objects under the page.
    ASSERT_EQ(recommended.Dict_TextureItemRecommend.size(), 2u);

    AlbumShow(recommended, SelectionPanelEnum::All);
    AlbumChildrenScrollDragEvent(recommended, SelectionPanelEnum::All);
    EXPECT_EQ(activeTiles(contentOf(recPage)), 2u);
    for (const auto& [name, tile] : recommended.Dict_TextureItemRecommend) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(tile->TileObject());
        // The recommended style makes the tile 400 wide in the All page, where an ordinary tile is
        // 500, and turns on the album-jump button.
        EXPECT_EQ(tile->TileObject()->transform().size(), (plat::Vec2f{400, 400}));
        EXPECT_TRUE(shows(tile->TileObject(), TileView::sortButton));
    }
    AlbumHide(recommended, SelectionPanelEnum::All);
    EXPECT_EQ(activeTiles(contentOf(recPage)), 0u);
    for (const auto& [name, tile] : recommended.Dict_TextureItemRecommend)
        EXPECT_FALSE(tile->TileObject()) << name;
}

TEST_F(AlbumTilesTest, TheFeaturedAlbumGetsFourSpecialEntriesDownItsPage) {
    Album& featured = albumWithViews(Album::featuredName, mainStrip, allPage);
    plat::GameObject* panelAll = app().engine().createObject("panel_All", app().find("Canvas"));
    // Made as a child of the panel under this name, because each entry is expected to end up with
    // this very object in styleObj.
    plat::GameObject* styleBg = app().engine().createObject("styleBg", panelAll);
    // The panel is set before CreateSelected, since the entries are expected to carry it in
    // All_Panel as soon as they are made.
    featured.SetPanel_All(panelAll);

    CreateSelected(featured);
    plat::GameObject* content = contentOf(allPage);
    // Children without the component or switched off are skipped, so the entries keep the order
    // they have under the content.
    std::vector<Tintora1::special*> entries;
    for (size_t i = 0; i < content->childCount(); ++i)
        if (auto* s = content->child(i)->getComponent<Tintora1::special>();
            s && content->child(i)->activeSelf())
            entries.push_back(s);
    // Stops the test on any other count, because the loop below indexes four entries.
    ASSERT_EQ(entries.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        plat::RectTransform& rect = entries[static_cast<size_t>(i)]->transform();
        EXPECT_EQ(rect.anchorMin(), (plat::Vec2f{0, 1}));
        EXPECT_EQ(rect.anchorMax(), (plat::Vec2f{0, 1}));
        // The anchor is the upper left corner, so y falls going down: -240, -660, -1080 and -1500
        // for entries 0 to 3.
        EXPECT_EQ(rect.anchoredPosition(), (plat::Vec2f{540, -240.0f - 420.0f * i}));
        EXPECT_EQ(entries[static_cast<size_t>(i)]->Index, i);
        EXPECT_EQ(entries[static_cast<size_t>(i)]->All_Panel.get(), panelAll);
        EXPECT_EQ(entries[static_cast<size_t>(i)]->styleObj.get(), styleBg);
    }
}

} // namespace
