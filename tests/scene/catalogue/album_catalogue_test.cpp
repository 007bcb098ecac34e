/*
 * Checks how catalogue documents in JSON become albums, and how picture lists become tiles with a
 * display order and a place in two scroll views. An album document fills an AlbumDict; a picture
 * list then goes into one album that already has views, and the recommendation list picks from the
 * pictures the other albums hold by then, so the calls must come in that order. Merging only adds:
 * known names keep their first data. Most faults keep the entries before them, while a list over
 * its limit is refused as a whole.
 */
#include "catalogue_fixture.h"
#include "platform/limits.h"
#include "platform/log.h"

namespace {

using Tintora1::Album;
using Tintora1::AlbumDict;
using Tintora1::JsonParserManager;
using Tintora1::StyleSort;
using Tintora1::TextureItem;
using StringList = std::vector<std::string>;

// Three albums in folders Album0 to Album2. The key "extra" is one the parser does not use, and it
// must not make the entry faulty.
const char* const builtInCatalogue = R"({"AlbumCategory": [
    {"name": "精选", "folder": "Album0"}, {"name": "推荐", "folder": "Album1"},
    {"name": "Animals", "folder": "Album2", "extra": 7}]})";

class Catalogue : public cataloguetest::CatalogueFixture {};

TEST_F(Catalogue, AlbumsAreAddedOnceAndKeepTheirFirstFolder) {
    AlbumDict dict;
    ASSERT_TRUE(JsonParserManager::ParseAlbumData(builtInCatalogue, dict));
    // The same document again must succeed without adding a second copy of any album.
    ASSERT_TRUE(JsonParserManager::ParseAlbumData(builtInCatalogue, dict));
    EXPECT_EQ(albumNames(dict), (StringList{"精选", "推荐", "Animals"}));

    // One new album and one known name with another folder: Flowers is appended, while Animals
    // keeps Album2.
    const char* server = R"({"AlbumCategory": [{"name": "Flowers", "folder": "Album5"},
                                               {"name": "Animals", "folder": "Album9"}]})";
    ASSERT_TRUE(JsonParserManager::ParseAlbumData(server, dict));
    EXPECT_EQ(albumNames(dict), (StringList{"精选", "推荐", "Animals", "Flowers"}));
    // The first star reaches the dictionary's entry, the second the album that entry points to.
    const Album& animals = **dict.find("Animals");
    EXPECT_EQ(animals.albumFolderName, "Album2");
    EXPECT_EQ(animals.albumCategory, Tintora1::AlbumCategory::Normal);
    EXPECT_EQ((*dict.find("Flowers"))->albumFolderName, "Album5");
    // Parsing alone marks an album as shown in neither view.
    EXPECT_FALSE(animals.isAlubmShow_Main || animals.isAlubmShow_All);
}

// One faulty document: a short name for reports, the text, and the albums that must remain after
// the parse has failed.
struct BadCatalogue {
    const char* what;
    const char* json;
    StringList kept;
};

// GoogleTest finds this function through the parameter's namespace and prints the short name
// instead of the raw bytes of the struct.
void PrintTo(const BadCatalogue& c, std::ostream* os) {
    *os << c.what;
}

class BadAlbumCatalogue : public Catalogue, public ::testing::WithParamInterface<BadCatalogue> {};

TEST_P(BadAlbumCatalogue, StopsAtTheFaultyEntryKeepsWhatCameBeforeAndReportsIt) {
    AlbumDict dict;
    std::string error;
    EXPECT_FALSE(JsonParserManager::ParseAlbumData(GetParam().json, dict, &error));
    // A failure is reported twice, in the caller's string and as an error in the log, so a caller
    // that passes no string still leaves a trace.
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(albumNames(dict), GetParam().kept);
    EXPECT_TRUE(app().log().contains(plat::LogLevel::Error, "ParseAlbumData"));
}

// In "entry_without_name" album A is stored, the second entry fails and C is never reached, so
// only A is kept. In "truncated" the entry for A is complete, but the document as a whole does not
// parse, so nothing is.
INSTANTIATE_TEST_SUITE_P(
    Documents, BadAlbumCatalogue,
    ::testing::Values(
        BadCatalogue{"truncated", R"({"AlbumCategory": [{"name": "A", "folder": "a"})", {}},
        BadCatalogue{"no_AlbumCategory", R"({"albums": []})", {}},
        BadCatalogue{"not_an_object", R"([1, 2])", {}},
        BadCatalogue{"entry_without_name",
                     R"({"AlbumCategory": [{"name": "A", "folder": "a"}, {"folder": "b"},
                                                         {"name": "C", "folder": "c"}]})",
                     {"A"}},
        BadCatalogue{"name_not_text",
                     R"({"AlbumCategory": [{"name": "A", "folder": "a"}, {"name": 2, "folder": "b"}]})",
                     {"A"}},
        BadCatalogue{
            "entry_not_an_object", R"({"AlbumCategory": [{"name": "A", "folder": "a"}, "B"]})", {"A"}},
        BadCatalogue{"entry_without_folder", R"({"AlbumCategory": [{"name": "A"}]})", {}}));

// Adds an Animals album with views to the catalogue, together with the arithmetic for where its
// tiles belong.
class PictureList : public Catalogue {
protected:
    void SetUp() override {
        Catalogue::SetUp();
        ASSERT_TRUE(JsonParserManager::ParseAlbumData(builtInCatalogue, dict));
        // Points at the album owned by dict, so it is valid only as long as the dictionary keeps
        // that album.
        animals = &withViews(dict, "Animals");
    }

    // Where a tile anchored at `anchors` and placed at `anchored` sits in its parent's local units.
    static plat::Vec3f localAt(plat::GameObject* parent, plat::Vec2f anchors, plat::Vec2f anchored) {
        // The rect is in the parent's own units, so its corner may be negative. With corner (-540,
        // -740), size 1080 by 1480, anchors (0, 1) and an offset of (280, -280), the tile sits at
        // x = -540 + 0 + 280 = -260 and y = -740 + 1480 - 280 = 460.
        const plat::Rectf r = parent->transform().rect();
        return {r.x + anchors.x * r.width + anchored.x, r.y + anchors.y * r.height + anchored.y, 0};
    }
    // Checks one tile at display index i in both views; the index is the place in the list of
    // names, not the order in the document.
    void expectPlaced(const std::string& name, int i) {
        TextureItem& t = tile(animals->Dict_TextureItem, name);
        // The main view is a single row with a tile every 430 units, the first at 220; index 3 is
        // at 3 * 430 + 220 = 1510.
        const plat::Vec2f main{430.0f * i + 220, 0};
        // The other view has two columns, 520 apart both ways. The remainder of i picks the column
        // and the whole-number division the row, so index 3 is at (800, -800), y growing downwards
        // as negative values.
        const plat::Vec2f all{(i % 2) * 520.0f + 280, -(i / 2) * 520.0f - 280};
        EXPECT_EQ(t.Main_AnchoredPosition(), main) << name;
        EXPECT_EQ(t.All_AnchoredPosition(), all) << name;
        // The expected point comes from the content's present rect, so a tile placed before the
        // content got its final size and not moved again would fail here.
        EXPECT_EQ(t.Main_LocalPosition(),
                  localAt(contentOf(animals->Main_Scroll_AlbumChildren), {0, 0.5f}, main))
            << name;
        EXPECT_EQ(t.All_LocalPosition(), localAt(contentOf(animals->All_Scroll_AlbumChildren), {0, 1}, all))
            << name;
    }

    AlbumDict dict;
    Album* animals = nullptr;
};

TEST_F(PictureList, NewPicturesComeFirstAndEveryTileIsPlacedAndSized) {
    const char* list = R"({"TextureItems": [
        {"name": "A", "isLock": true, "isNew": false},
        {"name": "B", "isLock": false, "isNew": true, "isPureVector": true},
        {"name": "C", "isLock": false, "isNew": true, "isLoad": false},
        {"name": "D", "isLock": false, "isNew": false, "isPureVector": false, "isLoad": true, "size": 3}]})";
    ASSERT_TRUE(parser->ParseImagesData(list, *animals));
    // New pictures go to the front one by one, so later ones overtake earlier ones: A, then B A,
    // then C B A, and D, which is not new, goes to the end.
    EXPECT_EQ(animals->List_TextureInfoName, (StringList{"C", "B", "A", "D"}));
    // The dictionary's keys do not follow the display order; only List_TextureInfoName does.
    EXPECT_EQ(keys(animals->Dict_TextureItem), (StringList{"A", "B", "C", "D"}));

    TextureItem& a = tile(animals->Dict_TextureItem, "A");
    EXPECT_EQ(a.albumName, "Animals");
    EXPECT_EQ(a.textureInfoFolderName, "Album2");
    EXPECT_EQ(a.textureInfoName, "A");
    EXPECT_TRUE(a.isLock);
    EXPECT_FALSE(a.isNew);
    EXPECT_FALSE(a.isPureVector); // no "isPureVector": a raster picture ...
    EXPECT_TRUE(a.isLoad);        // ... whose finished image is built in
    EXPECT_EQ(a.styleSort, StyleSort::MengMei);
    // Each tile knows the content object of both scrolls, the parents its two local positions are
    // measured in.
    EXPECT_EQ(a.main_Parent.get(), contentOf(animals->Main_Scroll_AlbumChildren));
    EXPECT_EQ(a.all_Parent.get(), contentOf(animals->All_Scroll_AlbumChildren));
    EXPECT_TRUE(tile(animals->Dict_TextureItem, "B").isPureVector);
    EXPECT_FALSE(tile(animals->Dict_TextureItem, "C").isLoad);

    const StringList order{"C", "B", "A", "D"};
    for (int i = 0; i < 4; ++i)
        expectPlaced(order[i], i);
    // Four tiles of 430 and a margin of 10 make the row 1730 wide.
    EXPECT_EQ(contentOf(animals->Main_Scroll_AlbumChildren)->transform().size(),
              (plat::Vec2f{4 * 430 + 10, 400}));
    // Four tiles fill two rows, so the height is 2 * 520 + 440 = 1480.
    EXPECT_EQ(contentOf(animals->All_Scroll_AlbumChildren)->transform().size(),
              (plat::Vec2f{1080, 2 * 520 + 440}));
}

TEST_F(PictureList, ALaterListOnlyAddsAndMovesTheOldTilesOn) {
    ASSERT_TRUE(parser->ParseImagesData(R"({"TextureItems": [
        {"name": "A", "isLock": false, "isNew": false}, {"name": "B", "isLock": false, "isNew": true}]})",
                                        *animals));
    // The address is kept to show that the second merge leaves the existing tile object in place
    // instead of building another.
    TextureItem* before = &tile(animals->Dict_TextureItem, "A");
    ASSERT_TRUE(parser->ParseImagesData(R"({"TextureItems": [
        {"name": "A", "isLock": true, "isNew": true, "isPureVector": true},
        {"name": "E", "isLock": false, "isNew": true}, {"name": "F", "isLock": false, "isNew": false}]})",
                                        *animals));
    // After the first list the order is B A. In the second, A is known and skipped although it now
    // says it is new, E goes to the front and F to the end.
    EXPECT_EQ(animals->List_TextureInfoName, (StringList{"E", "B", "A", "F"}));
    TextureItem& a = tile(animals->Dict_TextureItem, "A");
    EXPECT_EQ(&a, before);
    EXPECT_FALSE(a.isLock); // a later document cannot change a picture
    EXPECT_FALSE(a.isPureVector);
    EXPECT_FALSE(a.isNew);
    // All tiles are checked again because the new one in front shifts the old ones: A moves from
    // index 1 to 2, in the row from 650 to 1080.
    for (int i = 0; i < 4; ++i)
        expectPlaced(animals->List_TextureInfoName[i], i);
    EXPECT_EQ(contentOf(animals->All_Scroll_AlbumChildren)->transform().size().y, 2 * 520 + 440);

    // The same list again adds nothing.
    ASSERT_TRUE(parser->ParseImagesData(
        R"({"TextureItems": [{"name": "E", "isLock": false, "isNew": true}]})", *animals));
    // E is marked new here too, but a known picture is not moved to the front again.
    EXPECT_EQ(animals->List_TextureInfoName, (StringList{"E", "B", "A", "F"}));
    EXPECT_EQ(animals->Dict_TextureItem.size(), 4u);
}

TEST_F(PictureList, OddCountsLeaveRoomForAHalfRow) {
    ASSERT_TRUE(parser->ParseImagesData(R"({"TextureItems": [{"name": "A", "isLock": false, "isNew": false},
        {"name": "B", "isLock": false, "isNew": false}, {"name": "C", "isLock": false, "isNew": false}]})",
                                        *animals));
    // Three tiles make one full row of 520, and the single tile left over takes another 520, so
    // with the 440 on top the height is 1480, the same as for four tiles.
    EXPECT_EQ(contentOf(animals->All_Scroll_AlbumChildren)->transform().size().y, 1 * 520 + 520 + 440);
    // The single row has no such rounding: 3 * 430 + 10 = 1300.
    EXPECT_EQ(contentOf(animals->Main_Scroll_AlbumChildren)->transform().size().x, 3 * 430 + 10);
}

TEST_F(PictureList, FeaturedAndRecommendedAlbumsTakeNoPicturesOfTheirOwn) {
    const char* list = R"({"TextureItems": [{"name": "A", "isLock": false, "isNew": false}]})";
    Album& featured = withViews(dict, "精选");
    Album& recommended = withViews(dict, "推荐");
    // Success here means there was nothing to do: the list is valid, yet no tile is made in an
    // album of this category.
    ASSERT_TRUE(parser->ParseImagesData(list, featured));
    ASSERT_TRUE(parser->ParseImagesData("not even JSON", recommended)); // not read at all
    EXPECT_TRUE(featured.Dict_TextureItem.empty() && featured.List_TextureInfoName.empty());
    EXPECT_TRUE(recommended.Dict_TextureItem.empty() && recommended.List_TextureInfoName.empty());
    // With no pictures of its own this album still gets a fixed height, unlike the recommended one
    // below.
    EXPECT_EQ(contentOf(featured.All_Scroll_AlbumChildren)->transform().size().y, 2080);
    EXPECT_EQ(contentOf(recommended.All_Scroll_AlbumChildren)->transform().size().y, 900); // kept
}

// One faulty picture list and the names that must remain, given in display order so that the test
// can use each index as the tile's place.
struct BadList {
    const char* what;
    const char* json;
    StringList kept; // display order of what stays
};

void PrintTo(const BadList& c, std::ostream* os) {
    *os << c.what;
}

class BadPictureList : public PictureList, public ::testing::WithParamInterface<BadList> {};

TEST_P(BadPictureList, StopsAtTheFaultyEntryAndPlacesWhatCameBefore) {
    std::string error;
    // Counted beforehand because set-up may have logged errors too; the check below wants exactly
    // one more line from this parse.
    const size_t errorsBefore = errorLines();
    EXPECT_FALSE(parser->ParseImagesData(GetParam().json, *animals, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(errorLines(), errorsBefore + 1);
    EXPECT_EQ(animals->List_TextureInfoName, GetParam().kept);
    // The tiles merged before the fault must also be laid out, so a failed parse still has to run
    // the placing step for them.
    for (int i = 0; i < static_cast<int>(GetParam().kept.size()); ++i)
        expectPlaced(GetParam().kept[i], i);
}

// In "entry_without_isNew" A is added, B is new and goes before it, C fails and D is never read,
// which leaves B A. "isLoad_not_boolean" shows that an optional key is still checked when present:
// the number 1 is not taken for true, and B is dropped whole.
INSTANTIATE_TEST_SUITE_P(
    Documents, BadPictureList,
    ::testing::Values(
        BadList{"truncated", R"({"TextureItems": [)", {}}, BadList{"no_TextureItems", R"({"Items": []})", {}},
        BadList{"TextureItems_not_an_array", R"({"TextureItems": {"name": "A"}})", {}},
        BadList{"entry_without_isNew",
                R"({"TextureItems": [{"name": "A", "isLock": false, "isNew": false},
                                     {"name": "B", "isLock": false, "isNew": true},
                                     {"name": "C", "isLock": false},
                                     {"name": "D", "isLock": false, "isNew": false}]})",
                {"B", "A"}},
        BadList{"isLock_not_boolean",
                R"({"TextureItems": [{"name": "A", "isLock": "true", "isNew": false}]})",
                {}},
        BadList{"isLoad_not_boolean",
                R"({"TextureItems": [{"name": "A", "isLock": false, "isNew": false},
                                     {"name": "B", "isLock": false, "isNew": false, "isLoad": 1}]})",
                {"A"}},
        BadList{"entry_without_name", R"({"TextureItems": [{"isLock": false, "isNew": false}]})", {}},
        BadList{"entry_not_an_object",
                R"({"TextureItems": [{"name": "A", "isLock": false, "isNew": false}, 5]})",
                {"A"}}));

TEST_F(PictureList, AnAlbumWithoutViewsTakesNothing) {
    std::string error;
    // Built directly rather than through withViews, so it has no scroll views to put tiles in; the
    // parser must refuse it before it adds anything.
    Album bare(Tintora1::AlbumCategory::Normal, "Bare", "Album7");
    EXPECT_FALSE(parser->ParseImagesData(
        R"({"TextureItems": [{"name": "A", "isLock": false, "isNew": false}]})", bare, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(bare.Dict_TextureItem.empty());
}

// Two ordinary albums with pictures and a recommended album with views. Animals holds p1, p2 and
// p3, Flowers holds p3 and p4, so p3 can be found in both.
class Recommendation : public PictureList {
protected:
    void SetUp() override {
        PictureList::SetUp();
        // Flowers is merged into the same dictionary after Animals, so a search through the albums
        // meets Animals first.
        ASSERT_TRUE(JsonParserManager::ParseAlbumData(
            R"({"AlbumCategory": [{"name": "Flowers", "folder": "Album3"}]})", dict));
        // All three albums need views before any list is parsed, since an album without them takes
        // no pictures.
        recommended = &withViews(dict, "推荐");
        flowers = &withViews(dict, "Flowers");
        ASSERT_TRUE(
            parser->ParseImagesData(R"({"TextureItems": [{"name": "p1", "isLock": false, "isNew": false},
            {"name": "p2", "isLock": false, "isNew": true}, {"name": "p3", "isLock": false, "isNew": false}]})",
                                    *animals));
        ASSERT_TRUE(
            parser->ParseImagesData(R"({"TextureItems": [{"name": "p3", "isLock": false, "isNew": false},
            {"name": "p4", "isLock": false, "isNew": false}]})",
                                    *flowers));
    }
    Album* recommended = nullptr;
    Album* flowers = nullptr;
};

TEST_F(Recommendation, FollowsAlbumOrderAndTakesFlagsFromTheList) {
    // The entries are not in album order, pZ belongs to no album, and the flags differ from those
    // the albums were given.
    const char* list = R"({"TextureItems": [
        {"name": "p3", "isLock": true, "isNew": false, "isLoad": false},
        {"name": "p1", "isLock": false, "isNew": false, "isLoad": true, "isPureVector": true},
        {"name": "pZ", "isLock": false, "isNew": false},
        {"name": "p2", "isLock": false, "isNew": true},
        {"name": "p4", "isLock": false, "isNew": false, "isLoad": false}]})";
    ASSERT_TRUE(parser->ParseRecommenData(list, dict));
    // Recommended tiles live in a dictionary and a name list of their own; the album's ordinary
    // ones stay empty.
    EXPECT_TRUE(recommended->Dict_TextureItem.empty());
    EXPECT_EQ(keys(recommended->Dict_TextureItemRecommend), (StringList{"p1", "p2", "p3", "p4"}));
    // The albums are walked, not the list: p1 is added, p2 is new and goes before it, then p3 and
    // p4 follow. pZ is in no album and makes no tile.
    EXPECT_EQ(recommended->List_TextureInfoRecommendName, (StringList{"p2", "p1", "p3", "p4"}));

    // The styles follow from the count: p1 has no tile before it, p2 has p1. p2 is new and does
    // not count, so p3 has one as well, and p4 has p1 and p3, which makes two.
    struct Expect {
        const char* name;
        const char* album;
        bool isLoad;
        StyleSort sort;
    };
    // isLoad: true exactly when the entry has no "isLoad" key, whatever its value.
    // styleSort: the number of non-new recommended tiles made before this one.
    const Expect expected[] = {{"p1", "Animals", false, StyleSort::MengMei},
                               {"p2", "Animals", true, StyleSort::QBan},
                               {"p3", "Animals", false, StyleSort::QBan}, // the first album in map order
                               {"p4", "Flowers", false, StyleSort::HuaJia}};
    plat::GameObject* page = contentOf(recommended->All_Scroll_AlbumChildren);
    for (const Expect& e : expected) {
        TextureItem& t = tile(recommended->Dict_TextureItemRecommend, e.name);
        EXPECT_EQ(t.albumName, e.album) << e.name;
        // Converting one side to std::string compares the letters; two plain character pointers
        // would compare addresses.
        EXPECT_EQ(t.textureInfoFolderName, e.album == std::string("Animals") ? "Album2" : "Album3") << e.name;
        EXPECT_EQ(t.isLoad, e.isLoad) << e.name;
        EXPECT_EQ(t.styleSort, e.sort) << e.name;
        // Both parents are the one page of the recommended album, since these tiles are not placed
        // in its main scroll.
        EXPECT_EQ(t.main_Parent.get(), page) << e.name;
        EXPECT_EQ(t.all_Parent.get(), page) << e.name;
        // The main local position therefore stays at zero, although the anchored one is still
        // worked out, as the loop below shows.
        EXPECT_EQ(t.Main_LocalPosition(), (plat::Vec3f{0, 0, 0})) << e.name;
    }
    // The lock, vector and new flags come from the recommendation list, not from the tile the
    // album holds: p3 is unlocked in both albums and locked here.
    EXPECT_TRUE(tile(recommended->Dict_TextureItemRecommend, "p3").isLock);
    EXPECT_TRUE(tile(recommended->Dict_TextureItemRecommend, "p1").isPureVector);
    EXPECT_TRUE(tile(recommended->Dict_TextureItemRecommend, "p2").isNew);

    for (int i = 0; i < 4; ++i) {
        TextureItem& t =
            tile(recommended->Dict_TextureItemRecommend, recommended->List_TextureInfoRecommendName[i]);
        // The columns are those of an ordinary album but the rows are 480 apart instead of 520, so
        // index 2 is at (280, -760).
        const plat::Vec2f all{(i % 2) * 520.0f + 280, -(i / 2) * 480.0f - 280};
        EXPECT_EQ(t.All_AnchoredPosition(), all) << i;
        EXPECT_EQ(t.Main_AnchoredPosition(), (plat::Vec2f{430.0f * i + 220, 0})) << i;
        EXPECT_EQ(t.All_LocalPosition(), localAt(page, {0, 1}, all)) << i;
    }
    // Two rows 480 apart, 80 above the first and 80 under the last.
    EXPECT_EQ(page->transform().size().y, 2 * 480 + 80);

    // Merging again adds nothing.
    ASSERT_TRUE(parser->ParseRecommenData(list, dict));
    EXPECT_EQ(recommended->List_TextureInfoRecommendName.size(), 4u);
}

TEST_F(Recommendation, AFaultyEntryEndsTheListAndAMissingAlbumMakesNothing) {
    std::string error;
    EXPECT_FALSE(
        parser->ParseRecommenData(R"({"TextureItems": [{"name": "p4", "isLock": false, "isNew": false},
        {"name": "p1", "isNew": false}, {"name": "p2", "isLock": false, "isNew": true}]})",
                                  dict, &error));
    EXPECT_FALSE(error.empty());
    // p4 is taken, p1 has no "isLock" and ends the reading, so p2 after it is never considered.
    EXPECT_EQ(recommended->List_TextureInfoRecommendName, StringList{"p4"});
    // A single tile already needs a whole row: 480 + 80 = 560.
    EXPECT_EQ(contentOf(recommended->All_Scroll_AlbumChildren)->transform().size().y, 480 + 80);

    // A dictionary with no recommended album: even an empty list must then fail, because there is
    // nowhere to put the tiles.
    AlbumDict withoutRecommended;
    ASSERT_TRUE(JsonParserManager::ParseAlbumData(R"({"AlbumCategory": [{"name": "X", "folder": "x"}]})",
                                                  withoutRecommended));
    // Emptied so that the search below can only find text written by the second call.
    error.clear();
    EXPECT_FALSE(parser->ParseRecommenData(R"({"TextureItems": []})", withoutRecommended, &error));
    EXPECT_NE(error.find("推荐"), std::string::npos);
}

} // namespace

namespace {

// Builds a valid catalogue with n albums. The names a0, a1 and so on are all different, so none is
// dropped as a duplicate and the count can be compared with the limit; the shared folder does not
// matter.
std::string albums(size_t n) {
    std::string json = R"({"AlbumCategory": [)";
    // The comma goes before every entry but the first, so n = 0 and n = 1 also give valid JSON.
    for (size_t i = 0; i < n; ++i)
        json += std::string(i ? "," : "") + R"({"name": "a)" + std::to_string(i) + R"(", "folder": "f"})";
    return json + "]}";
}

// The same for a picture list: n different names with only the required keys, none of them new, so
// each tile is simply appended.
std::string pictures(size_t n) {
    std::string json = R"({"TextureItems": [)";
    for (size_t i = 0; i < n; ++i)
        json += std::string(i ? "," : "") + R"({"name": "p)" + std::to_string(i) +
                R"(", "isLock": false, "isNew": false})";
    return json + "]}";
}

TEST_F(Catalogue, ACatalogueOverTheAlbumLimitIsRefusedWholeAndOneAtItIsMerged) {
    AlbumDict dict;
    // The capture has to exist before the parse, whose message it is to hold.
    plat::LogCapture log;
    // One album over the limit. The count is judged before anything is merged, unlike a faulty
    // entry, which keeps the albums before it.
    EXPECT_FALSE(JsonParserManager::ParseAlbumData(albums(plat::limits::albums + 1), dict));
    EXPECT_TRUE(
        log.contains(plat::LogLevel::Error, "1001 albums, more than the limit of 1000; nothing merged"));
    EXPECT_EQ(dict.size(), 0u);
    // The same dictionary takes a list of exactly the limit, so the bound is inclusive and the
    // refusal left nothing behind.
    EXPECT_TRUE(JsonParserManager::ParseAlbumData(albums(plat::limits::albums), dict));
    EXPECT_EQ(dict.size(), plat::limits::albums);
}

TEST_F(PictureList, AListOverThePictureLimitIsRefusedWholeAndOneAtItIsMerged) {
    plat::LogCapture log;
    EXPECT_FALSE(parser->ParseImagesData(pictures(plat::limits::picturesPerList + 1), *animals));
    // The figures are written out in the expected text, so a change to the limit in
    // platform/limits.h needs a change here too.
    EXPECT_TRUE(
        log.contains(plat::LogLevel::Error, "5001 pictures, more than the limit of 5000; nothing merged"));
    EXPECT_TRUE(animals->Dict_TextureItem.empty());
    EXPECT_TRUE(parser->ParseImagesData(pictures(plat::limits::picturesPerList), *animals));
    // Every one of the pictures must arrive, which also shows that the refused list did not use up
    // any of the room.
    EXPECT_EQ(animals->Dict_TextureItem.size(), plat::limits::picturesPerList);
}

} // namespace
