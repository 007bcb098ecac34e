// The gallery's my-works tab: the order and layout of the saved works, the two tabs, the
// selected-work panel and its four actions, answers that arrive while the gallery is covered;
// and the privacy notice and feedback screen over the gallery.
#include "gallery_fixture.h"

#include "app/LoadingItem.h"
#include "app/SplashPanel.h"
#include "gallery/HistoricalTextureItem.h"
#include "game/GamePanel.h"
#include "model/TextureInfo.h"
#include "progress/HistoricalManager.h"
#include "progress/HistoricalObject.h"

namespace gallerytest {
namespace {

using tintora::test::HeadlessApp;
using Tintora1::HistoricalManager;
using Tintora1::HistoricalObject;
using Tintora1::HistoricalTextureItem;
using Tintora1::PanelType;
using Tintora1::SelectionPanel;
using Tintora1::SelectionPanelEnum;

// A saved work as the colouring screen leaves it: a record and a coloured image.
struct Work {
    // The album, folder and name must match a picture of the catalogue for the tests that look up
    // its album tile.
    const char* album;
    const char* folder;
    const char* name;
    bool pureVector;
    // Progress is text with its percent sign, such as "37%". The tests show "100%" leading to
    // Share, while "37%" and "99%" lead to Continue.
    const char* progress;
    // Written as "YYYY-MM-DD HH:MM:SS". The grid is sorted by this time, so it decides a work's
    // index in works().
    const char* storageTime;
};

constexpr const char* garden = "花园";
constexpr const char* gardenFolder = "Album3";
// Counted from zero in gallery order, the featured page being 0. It has to follow the shipped
// catalogue if albums are moved there.
constexpr int gardenPage = 4;

// The usual path through these helpers is saveWork, then waitListed, then a press on the works tab
// so that tiles exist, then pick to open the selected-work panel.
class GalleryWorks : public GalleryTest {
protected:
    // Stores both halves of a work under its picture name, which is also the key the tests use to
    // find the files again. It goes through gc(), so the tests call it after start.
    std::shared_ptr<HistoricalObject> saveWork(const Work& w) {
        auto record = std::make_shared<HistoricalObject>(w.album, w.name, w.folder, w.pureVector, true);
        record->SetColoringProgress(std::string(w.progress));
        record->StorageTime = std::string(w.storageTime);
        record->List_HistoricalColoring = {1, 2, 3};
        // EXPECT is used here because ASSERT returns without a value, which does not compile in a
        // function that returns one.
        EXPECT_TRUE(gc().SaveHistoricalObject(w.name, record->ToJson()));
        plat::Texture coloured(64, 64);
        coloured.setReadable(true);
        EXPECT_TRUE(gc().SaveHistoricalColoring(w.name, coloured));
        return record;
    }

    plat::ScrollRect& grid() { return *panel().panel_All_Scroll_HistoricalAlbum; }
    plat::RectTransform& gridContent() { return *grid().content(); }
    const std::vector<std::shared_ptr<HistoricalTextureItem>>& works() {
        return panel().list_HistoricalTextureItem;
    }
    std::vector<std::string> listed() {
        std::vector<std::string> names;
        for (const auto& item : works())
            names.push_back(item->historicalObject->TextureInfoName);
        return names;
    }
    // Waits until the grid lists n works and its content has the height for them.
    bool waitListed(size_t n) {
        // The height matters as much as the count. With no works the list is empty before and
        // after the store answers, but the content goes from 0 to 40 high, so waitListed(0) really
        // waits for the answer.
        return waitFor([&] {
            return works().size() == n &&
                   gridContent().size().y == SelectionPanel::HistoricalContentHeight(n);
        });
    }
    // Returns the first match, or null when the name is not listed. The panel's list shares
    // ownership of the item, so fetch the pointer again after anything that reloads the list.
    HistoricalTextureItem* work(const std::string& name) {
        for (const auto& item : works())
            if (item->historicalObject->TextureInfoName == name)
                return item.get();
        return nullptr;
    }
    size_t worksShown() {
        size_t n = 0;
        // The comparison yields 0 or 1, so the sum counts the items that hold a tile object at
        // this moment. Listed items off screen or on a hidden grid add nothing.
        for (const auto& item : works())
            n += item->TileObject() != nullptr;
        return n;
    }

    // The name is looked up under btn_Container of the All presentation, where both tabs keep
    // their on and off buttons.
    plat::GameObject* tabPart(const char* name) {
        return panel().panel_All->findChild(std::string("btn_Container/") + name);
    }
    plat::GameObject* selected(const char* path) {
        return panel().panel_SelectedHistoricalPanel->findChild(path);
    }
    // A real tap at the button's centre, so whatever lies on top there receives it instead. A
    // failed ASSERT leaves this helper but not the calling test, which runs on.
    void press(plat::GameObject* button) {
        ASSERT_TRUE(button);
        app().tap(HeadlessApp::centreOf(*button));
    }
    // Taps a saved work's tile once its pictures are on it, and waits for the panel.
    void pick(const std::string& name) {
        // The works tab must already be chosen and the work on screen, because the tap below
        // dereferences its tile object.
        HistoricalTextureItem* item = work(name);
        ASSERT_TRUE(item) << name << " is not listed";
        ASSERT_TRUE(waitFor([&] { return item->isLineDarftLoaded && item->isHistoricalColoringLoaded; }));
        app().tap(HeadlessApp::centreOf(*item->TileObject()));
        ASSERT_TRUE(waitFor([&] { return panel().panel_SelectedHistoricalPanel->activeSelf(); }));
    }
    // Compares panel objects, so a panel that exists but is covered by another does not count.
    bool onTop(PanelType type) { return gc().uIManager->TopPanel() == gc().uIManager->GetPanel(type); }
};

// Two works share 12:00:00 and keep their store order, noonA before noonB. The one second between
// 10:00:01 and 10:00:00 is enough to separate two others. A missing time and an unparsable one
// rank equally, so "undated" stays ahead of "garbled" as stored.
TEST(SelectionPanelWorks, SortsNewestFirstWithUnreadableTimesLastAndTiesInStoreOrder) {
    auto record = [](const char* name, std::optional<std::string> time) {
        // The time is assigned directly as an optional, so a record with no time at all can be
        // told apart from one whose text cannot be read.
        auto r = std::make_shared<HistoricalObject>("a", name, "f", false, false);
        r->StorageTime = std::move(time);
        return r;
    };
    std::vector<std::shared_ptr<HistoricalObject>> records = {
        record("undated", std::nullopt),
        record("morning", "2024-03-05 10:00:00"),
        record("garbled", "half past ten"),
        record("noonA", "2024-03-05 12:00:00"),
        record("lastYear", "2023-12-31 23:59:59"),
        record("noonB", "2024-03-05 12:00:00"),
        record("oneSecondLater", "2024-03-05 10:00:01"),
    };
    SelectionPanel::SortNewestFirst(records);
    std::vector<std::string> order;
    for (const auto& r : records)
        order.push_back(r->TextureInfoName);
    EXPECT_EQ(order, (std::vector<std::string>{"noonA", "noonB", "oneSecondLater", "morning", "lastYear",
                                               "undated", "garbled"}));
}

TEST_F(GalleryWorks, WithoutSavedWorksTheGridStaysEmptyAndAnEmptyStoreMakesItFortyHigh) {
    start(Transport::File);
    ASSERT_TRUE(settle());
    // No saved-works folder yet: the store never answers and the layout's height stays.
    EXPECT_TRUE(works().empty());
    // Zero is the height before any answer. An answered empty store gives 40, which is checked
    // below.
    EXPECT_EQ(gridContent().size().y, 0.0f);

    // The folder's existence is what lets the store answer with an empty list. The gallery has
    // already made its first attempt by now, so the load is asked for again by hand.
    std::filesystem::create_directories(HistoricalManager::JsonFolder());
    panel().LoadHistoricalAlbum();
    ASSERT_TRUE(waitListed(0));
    EXPECT_EQ(gridContent().size().y, 40.0f);
    EXPECT_EQ(gridContent().gameObject().childCount(), 0u) << "no tile object stays in the grid";
}

// The works are saved out of time order, so the expected list can come only from sorting. No
// reload is requested, since the gallery's own reading takes place after these saves.
TEST_F(GalleryWorks, WorksAreLaidOutNewestFirstTwoPerRow) {
    start(Transport::File);
    saveWork({garden, gardenFolder, "flowers_row", false, "37%", "2024-03-05 10:00:00"});
    saveWork({garden, gardenFolder, "flowers_candy", true, "12%", "2024-03-05 12:00:00"});
    saveWork({garden, gardenFolder, "flowers_spring", true, "100%", "2024-03-05 11:00:00"});
    ASSERT_TRUE(waitListed(3));
    EXPECT_EQ(listed(), (std::vector<std::string>{"flowers_candy", "flowers_spring", "flowers_row"}));
    // Three works need two rows, and each row adds 520 to a base of 40: 40 + 2 * 520 = 1080.
    EXPECT_EQ(gridContent().size().y, 1080.0f);
    // Column is i % 2 and row is i / 2, with 520 between neighbours, which leaves a gap of 20
    // between tiles 500 wide. Index 2 is column 0, row 1: x = 280, y = -280 - 520 = -800.
    const plat::Vec2f expected[] = {{280, -280}, {800, -280}, {280, -800}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Positions belong to the item and are set when the list arrives, before a tile object
        // exists to carry them.
        EXPECT_EQ(works()[i]->anchoredPosition, expected[i]);
        EXPECT_FALSE(works()[i]->TileObject()) << "the grid is hidden until its tab is chosen";
    }
    EXPECT_EQ(gridContent().gameObject().childCount(), 0u);

    // Shown, each tile sits where it was placed, measured from the grid's top-left corner.
    press(tabPart("btn_HistoricalAlbum_off"));
    ASSERT_TRUE(waitFor([&] { return worksShown() == 3; }));
    // Local positions are measured from the content's pivot. Subtracting the rect's left edge and
    // its top edge, yMax, turns them into offsets from the top-left corner, comparable with the
    // table above.
    const plat::Rectf content = gridContent().rect();
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        plat::GameObject* tile = works()[i]->TileObject();
        EXPECT_EQ(tile->parent(), &gridContent().gameObject());
        EXPECT_EQ(tile->transform().size(), (plat::Vec2f{500, 500}));
        const plat::Vec3f local = tile->transform().localPosition();
        EXPECT_EQ(local, works()[i]->localPosition);
        EXPECT_FLOAT_EQ(local.x - content.x, expected[i].x);
        EXPECT_FLOAT_EQ(local.y - content.yMax(), expected[i].y);
    }
}

TEST_F(GalleryWorks, TheTabButtonsSwitchBetweenTheGalleryAndTheWorksAndOnlyTilesOnScreenExist) {
    start(Transport::File);
    // Ten works, five rows: the first four rows are on screen.
    const char* names[] = {"flowers_candy",  "flowers_field", "flowers_pair", "flowers_row",
                           "flowers_spring", "mandala_candy", "mandala_dawn", "mandala_earth",
                           "mandala_garden", "mandala_royal"};
    // The minute is the single digit 9 - i, so the first name gets 10:09 and the last 10:00, and
    // works()[i] is names[i]. More than ten works would need another time format.
    for (int i = 0; i < 10; ++i) {
        const std::string time = "2024-03-05 10:0" + std::to_string(9 - i) + ":00"; // newest first
        const bool mandala = i >= 5;
        // Work holds bare pointers, so the time string has to outlive the call. saveWork copies
        // the text into the record.
        saveWork({mandala ? "曼陀罗" : garden, mandala ? "Album1" : gardenFolder, names[i], false, "50%",
                  time.c_str()});
    }
    ASSERT_TRUE(waitListed(10));
    ASSERT_TRUE(settle());

    // chosenBy is the "off" button to press, and worksCurrent is the state expected afterwards. A
    // tab's off button is visible just while the other tab is current, so the steps have to
    // alternate.
    struct TabState {
        const char* chosenBy;
        bool worksCurrent;
    };
    // Chosen twice each way, through each of the tab's two buttons.
    const TabState steps[] = {{"btn_HistoricalAlbum_off", true},
                              {"btn_Album_off", false},
                              {"btn_HistoricalAlbum_off", true},
                              {"btn_Album_off", false}};
    for (const TabState& step : steps) {
        SCOPED_TRACE(step.chosenBy);
        press(tabPart(step.chosenBy));
        ASSERT_TRUE(settle());
        // The flag, the grid, the four tab objects and the two label images must change together.
        // Each tab shows its "on" background when current and its "off" button otherwise.
        EXPECT_EQ(panel().isHistoricalAlbumShow, step.worksCurrent);
        EXPECT_EQ(grid().gameObject().activeSelf(), step.worksCurrent);
        EXPECT_EQ(tabPart("btn_Album_off")->activeSelf(), step.worksCurrent);
        EXPECT_EQ(tabPart("btn_AlbumBg_on")->activeSelf(), !step.worksCurrent);
        EXPECT_EQ(tabPart("btn_HistoricalAlbumBg_on")->activeSelf(), step.worksCurrent);
        EXPECT_EQ(tabPart("btn_HistoricalAlbum_off")->activeSelf(), !step.worksCurrent);
        EXPECT_EQ(spriteOf(tabPart("btn_Album_TuKu")), recordSprite("btn_TuKu", !step.worksCurrent));
        EXPECT_EQ(spriteOf(tabPart("btn_Album_ZouPing")), recordSprite("btn_ZuoPing", step.worksCurrent));
        // Four rows of two are on screen, so indexes 0 to 7 have tile objects while the works are
        // current. On the gallery tab the expression is false for each index, so none may remain.
        for (size_t i = 0; i < works().size(); ++i)
            EXPECT_EQ(works()[i]->TileObject() != nullptr, step.worksCurrent && i < 8) << "work " << i;
        EXPECT_TRUE(panel().isPanelAllShow) << "the pager stays under the grid";
    }
    // Scrolled to its end, the grid shows the last rows and lets go of the first.
    press(tabPart("btn_HistoricalAlbum_off"));
    // Zero is the bottom of the scroll range. The loop ended on the gallery tab, hence the press
    // just before. Work 9 sits in the fifth row and comes into view as work 0 in the first row
    // leaves it.
    grid().setVerticalNormalizedPosition(0.0f);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(works()[9]->TileObject());
    EXPECT_FALSE(works()[0]->TileObject());
}

// One selected work and the button it should offer. When shareShown is false, Continue is expected
// in its place, never both.
struct PanelCase {
    const char* label;
    const char* name;
    bool pureVector;
    const char* progress;
    bool shareShown;
};

// GoogleTest finds this overload by argument type and prints the label in failure messages instead
// of the raw bytes of the struct.
void PrintTo(const PanelCase& c, std::ostream* os) {
    *os << c.label;
}

class GalleryWorksPanel : public GalleryWorks, public ::testing::WithParamInterface<PanelCase> {};

// "99%" is the boundary case: anything short of "100%" here still offers Continue. The cases also
// cover both kinds of picture, because a pure-vector work hides its line draft.
TEST_P(GalleryWorksPanel, ProgressDecidesShareOrContinueAndCancelResumesTheVisibilityPasses) {
    const PanelCase& c = GetParam();
    start(Transport::File);
    const std::shared_ptr<HistoricalObject> saved =
        saveWork({garden, gardenFolder, c.name, c.pureVector, c.progress, "2024-03-05 10:00:00"});
    ASSERT_TRUE(waitListed(1));
    press(tabPart("btn_HistoricalAlbum_off"));
    pick(c.name);

    // Opening the panel clears this flag, which pauses the passes that give and take tile objects.
    // Cancel has to set it again or the grid would stop following the scroll.
    EXPECT_FALSE(panel().isUpdateAlbumShow);
    EXPECT_EQ(selected("btn_Share")->activeSelf(), c.shareShown);
    EXPECT_EQ(selected("btn_Continue")->activeSelf(), !c.shareShown);
    ASSERT_TRUE(panel().selectedHistoricalTextureItem_TextureInfo);
    EXPECT_EQ(panel().selectedHistoricalTextureItem_TextureInfo->Name, c.name);
    // Compares pointers: the panel holds the very record of the list, not a second one with the
    // same content.
    EXPECT_EQ(panel().selectedHistoricalTextureItem_HistoricalObject, works()[0]->historicalObject);
    EXPECT_TRUE(panel().selectedHistoricalTextureItem_LineDarft);
    plat::GameObject* lineDraft = selected("Picture/rawImg_LineDarft");
    EXPECT_EQ(lineDraft->activeSelf(), !c.pureVector) << "a pure-vector work shows only its coloured layer";
    EXPECT_EQ(lineDraft->getComponent<plat::RawImage>()->texture(),
              panel().selectedHistoricalTextureItem_LineDarft);
    EXPECT_TRUE(selected("Picture/rwaImg_Coloring")->getComponent<plat::RawImage>()->texture());

    // While the panel is open a released tile stays released; after Cancel it is back.
    works()[0]->TextureItemHide();
    app().step(3);
    EXPECT_FALSE(works()[0]->TileObject());
    press(selected("btn_Cancel"));
    EXPECT_FALSE(panel().panel_SelectedHistoricalPanel->activeSelf());
    EXPECT_TRUE(panel().isUpdateAlbumShow);
    app().step();
    EXPECT_TRUE(works()[0]->TileObject());
    EXPECT_TRUE(std::filesystem::exists(HistoricalManager::JsonFilePath(c.name))) << "cancel keeps the work";
}

// The labels become the last part of the test names, so they must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Works, GalleryWorksPanel,
                         ::testing::Values(PanelCase{"RasterStarted", "flowers_row", false, "37%", false},
                                           PanelCase{"VectorFinished", "flowers_spring", true, "100%", true},
                                           PanelCase{"RasterAlmostDone", "flowers_row", false, "99%", false}),
                         [](const auto& info) { return std::string(info.param.label); });

// Two works are saved so that the test can tell a deletion of the chosen one from a clearing of
// the store. The album tile is followed too, because it caches the same work's progress and
// coloured layer.
TEST_F(GalleryWorks, DeleteRemovesTheFilesAndTheTileAndTheAlbumTileReadsItsProgressAgain) {
    start(Transport::File);
    saveWork({garden, gardenFolder, "flowers_row", false, "37%", "2024-03-05 10:00:00"});
    saveWork({garden, gardenFolder, "flowers_spring", true, "100%", "2024-03-05 11:00:00"});
    ASSERT_TRUE(waitListed(2));
    ASSERT_TRUE(settle());

    // The album tile of the picture shows the saved progress and coloured layer.
    goToPage(gardenPage);
    Tintora1::TextureItem* albumTile = tile(garden, "flowers_row");
    ASSERT_TRUE(albumTile && albumTile->TileObject());
    // The record and the layer arrive separately, so both are awaited before either is read.
    ASSERT_TRUE(
        waitFor([&] { return albumTile->isHistoricalColoringLoaded && albumTile->historicalObject; }));
    ASSERT_EQ(albumTile->historicalObject->ColoringProgress, std::optional<std::string>("37%"));
    // The tile object is fetched on each call because it can go back to the pool in between. Null
    // means either no tile or no texture, so the last check below first waits until a tile exists.
    auto colouredLayer = [&] {
        plat::GameObject* o = albumTile->TileObject();
        return o ? o->findChild("rawImg_HistoricalColoring")->getComponent<plat::RawImage>()->texture()
                 : nullptr;
    };
    ASSERT_TRUE(colouredLayer());

    press(tabPart("btn_HistoricalAlbum_off"));
    pick("flowers_row");
    press(selected("btn_Delete"));
    // The files are checked with no wait, so the deletion must be finished by the time the tap
    // returns. The grid is different: its list is read again and has to be waited for.
    EXPECT_FALSE(std::filesystem::exists(HistoricalManager::JsonFilePath("flowers_row")));
    EXPECT_FALSE(std::filesystem::exists(HistoricalManager::PictureFilePath("flowers_row")));
    EXPECT_TRUE(std::filesystem::exists(HistoricalManager::JsonFilePath("flowers_spring")));
    EXPECT_FALSE(panel().panel_SelectedHistoricalPanel->activeSelf());
    EXPECT_TRUE(panel().isUpdateAlbumShow);

    ASSERT_TRUE(waitListed(1));
    EXPECT_EQ(listed(), (std::vector<std::string>{"flowers_spring"}));
    // One work left means one row: 40 + 520 = 560. The remaining work is the newer one, so it was
    // in the first place already.
    EXPECT_EQ(gridContent().size().y, 560.0f);
    EXPECT_EQ(works()[0]->anchoredPosition, (plat::Vec2f{280, -280}));
    ASSERT_TRUE(settle());
    EXPECT_EQ(worksShown(), 1u);
    EXPECT_EQ(gridContent().gameObject().childCount(), 1u) << "the deleted work's tile object went back";

    // The album tile forgot the work and read the store again: a fresh record, no layer.
    ASSERT_TRUE(waitFor([&] {
        // The pager stays active under the works grid, so the album tile can reload without a
        // return to the gallery tab. The flag and the record must both be set again before the
        // fresh values are compared.
        return albumTile->TileObject() && albumTile->isHistoricalColoringLoaded &&
               albumTile->historicalObject;
    }));
    // With the files gone the tile still gets a record, but one without progress. That differs
    // from having no record, which would mean the store has not answered yet.
    EXPECT_EQ(albumTile->historicalObject->ColoringProgress, std::nullopt);
    EXPECT_TRUE(albumTile->historicalObject->List_HistoricalColoring.empty());
    EXPECT_FALSE(colouredLayer());
    EXPECT_FALSE(albumTile->TileObject()->findChild("img_ColoringProgressBg")->activeSelf());
}

// The order is the point: the splash is pushed straight after the save, before the gallery has
// received its list.
TEST_F(GalleryWorks, AnAnswerWhileTheGalleryIsCoveredIsDroppedAndTheListIsReadAgainOnReturn) {
    start(Transport::File);
    saveWork({garden, gardenFolder, "flowers_row", false, "37%", "2024-03-05 10:00:00"});
    gc().PushPanel(PanelType::SplashPanel);
    // The splash hands over to the gallery after a second of frames, which a slow read of
    // the list (a loaded machine) outlasts: kept up, it covers the gallery until popped.
    auto* splash = dynamic_cast<Tintora1::SplashPanel*>(gc().uIManager->GetPanel(PanelType::SplashPanel));
    ASSERT_TRUE(splash && onTop(PanelType::SplashPanel));
    // Set before any further frame runs, so the splash does not push the gallery by itself.
    splash->isPush = true;
    // The log line is the sign that the answer came and was dropped. The list is empty before it
    // as well, so checking that alone would prove nothing.
    ASSERT_TRUE(waitFor([&] { return app().log().contains("arrived while the gallery is covered"); }));
    EXPECT_TRUE(onTop(PanelType::SplashPanel));
    EXPECT_TRUE(works().empty());
    // Still 0 and not 40, so the dropped answer was not taken for an empty list either.
    EXPECT_EQ(gridContent().size().y, 0.0f);

    // Popping the splash is enough to make the gallery read the store again; the test asks for no
    // reload.
    gc().uIManager->PopPanel();
    ASSERT_TRUE(onTop(PanelType::SelectionPanel));
    ASSERT_TRUE(waitListed(1));
    EXPECT_EQ(listed(), (std::vector<std::string>{"flowers_row"}));
}

// Continue and Share open the other screens; these draw, so they need a renderer.
struct HandOverCase {
    // The progress and the action belong together, because the panel shows just one of the two
    // buttons: "37%" offers Continue and "100%" offers Share.
    const char* label;
    const char* progress;
    const char* action;
    PanelType opens;
};

void PrintTo(const HandOverCase& c, std::ostream* os) {
    *os << c.label;
}

class GalleryWorksHandOver : public GalleryWorks, public ::testing::WithParamInterface<HandOverCase> {
protected:
    // Set in the constructor, so the choice is in place before the test body calls start.
    GalleryWorksHandOver() { rendered_ = true; }
};

TEST_P(GalleryWorksHandOver, TheActionOpensItsScreenWithTheWorkAndTheListReturnsAfterwards) {
    const HandOverCase& c = GetParam();
    start(Transport::File);
    prefs().setInt("HelpShow", 1); // no help pages over the board
    saveWork({garden, gardenFolder, "flowers_row", false, c.progress, "2024-03-05 10:00:00"});
    ASSERT_TRUE(waitListed(1));
    ASSERT_TRUE(settle());
    press(tabPart("btn_HistoricalAlbum_off"));
    pick("flowers_row");
    // A shared copy of the record is kept because the list is emptied once the gallery is covered.
    // It is compared below with the record that was handed over.
    const std::shared_ptr<HistoricalObject> record = works()[0]->historicalObject;
    // Cleared first, so that finding it set later shows that opening the work loaded it.
    gc().CompleteTexture.reset();

    press(selected(c.action));
    ASSERT_TRUE(waitFor([&] { return onTop(c.opens); }));
    EXPECT_FALSE(panel().panel_SelectedHistoricalPanel->activeSelf());
    // The work travels through gc(): its record, picture information and line draft are set there
    // for the next screen, and they outlast the gallery's own references, which are dropped below.
    EXPECT_EQ(gc().GetSelectedHistoricalObject(), record);
    ASSERT_TRUE(gc().GetSelectedTextureInfo());
    EXPECT_EQ(gc().GetSelectedTextureInfo()->Name, "flowers_row");
    EXPECT_TRUE(gc().GetSelectedLineDarft());
    // Covered, the gallery has let go of the works and of the preview.
    EXPECT_TRUE(works().empty());
    EXPECT_FALSE(panel().selectedHistoricalTextureItem_HistoricalObject);
    EXPECT_FALSE(selected("Picture/rwaImg_Coloring")->getComponent<plat::RawImage>()->texture());

    // The way back is followed for Continue alone. The Share case ends once its screen is on top
    // and the gallery has let go.
    if (c.opens == PanelType::GamePanel) {
        auto* game = dynamic_cast<Tintora1::GamePanel*>(gc().uIManager->GetPanel(PanelType::GamePanel));
        // The panel is on top before its board is ready, so the finished picture, the loading item
        // and the back button are dealt with after this wait.
        ASSERT_TRUE(waitFor([&] { return game->IsBoardReady(); }));
        EXPECT_TRUE(gc().CompleteTexture) << "the built-in finished-picture image of the work";
        EXPECT_FALSE(gc().GetLoadingItem()->gameObject().activeInHierarchy());
        press(game->gamePanelCanvas_GamePanel->findChild("btn_GoBack"));
        ASSERT_TRUE(waitFor([&] { return onTop(PanelType::SelectionPanel); }));
        // The selected-work panel had cleared this flag. It must be set again on return, or the
        // reloaded grid would get no tiles.
        EXPECT_TRUE(panel().isUpdateAlbumShow);
        ASSERT_TRUE(waitListed(1));
        EXPECT_EQ(listed(), (std::vector<std::string>{"flowers_row"}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Works, GalleryWorksHandOver,
    ::testing::Values(HandOverCase{"Continue", "37%", "btn_Continue", PanelType::GamePanel},
                      HandOverCase{"Share", "100%", "btn_Share", PanelType::CompletedPanel}),
    [](const auto& info) { return std::string(info.param.label); });

// --- privacy notice and feedback screen ---

class GalleryPrivacy : public GalleryTest {
protected:
    // Null as long as the panel has no such screen, so the tests assert both screens before using
    // them.
    plat::GameObject* notice() {
        Tintora1::privacyPolicyMgr* screen = panel().Screens().privacy.get();
        return screen ? &screen->gameObject() : nullptr;
    }
    plat::GameObject* feedback() {
        Tintora1::opinionMgr* screen = panel().Screens().opinion.get();
        return screen ? &screen->gameObject() : nullptr;
    }
    void press(plat::GameObject* button) {
        ASSERT_TRUE(button);
        app().tap(HeadlessApp::centreOf(*button));
    }
};

// Covers three ways to deal with the notice: closing it by its background stores nothing, its link
// leaves it open, and accepting stores 1.
TEST_F(GalleryPrivacy, OnFirstStartTheNoticeCoversTheGalleryUntilAcceptedAndDecliningIsNotRemembered) {
    // Has to be set before start. The other privacy test keeps the fixture's default, under which
    // the notice is hidden from the beginning.
    privacyAccepted_ = false;
    start(Transport::File);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(notice() && feedback());
    EXPECT_TRUE(notice()->activeSelf());
    EXPECT_FALSE(feedback()->activeSelf());
    // Siblings are drawn in child order, so the last child lies over the others and is the first
    // to receive a tap.
    EXPECT_EQ(panel().gameObject().child(panel().gameObject().childCount() - 1), notice())
        << "drawn over all";

    // A tap on the audio button lands on the notice's background, which closes it.
    plat::GameObject* audio = panel().gameObject().findChild("btn_Audio");
    press(audio);
    // Audio is still on, which shows that the tap did not reach the button under the notice.
    EXPECT_TRUE(gc().GetIsAudioOn());
    EXPECT_FALSE(notice()->activeSelf());
    // The default of 0 comes back, so the notice was closed without being recorded as accepted.
    EXPECT_EQ(prefs().getInt("privacy", 0), 0);

    // The privacy button opens it again; its link asks the host and leaves it open.
    press(panel().gameObject().findChild("btn_yinsi"));
    ASSERT_TRUE(notice()->activeSelf());
    press(notice()->findChild("content/btn_yinShi"));
    EXPECT_EQ(hostCalls("GoPrivacy"), 1u);
    EXPECT_TRUE(notice()->activeSelf());
    press(notice()->findChild("content/btn_yes"));
    EXPECT_FALSE(notice()->activeSelf());
    EXPECT_EQ(prefs().getInt("privacy", 0), 1);
}

TEST_F(GalleryPrivacy, AfterAcceptingTheNoticeStaysHiddenAndTheButtonsOpenBothScreens) {
    start(Transport::File);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(notice() && feedback());
    EXPECT_FALSE(notice()->activeSelf());
    // The panel's own members and the screens it holds must refer to the same objects, as either
    // may be used to show or hide them.
    EXPECT_EQ(panel().privacyPolicyMgr.get(), notice());
    EXPECT_EQ(panel().opinionMgr.get(), feedback());

    press(panel().gameObject().findChild("btn_yiJian"));
    ASSERT_TRUE(feedback()->activeSelf());
    press(feedback()->findChild("content/btn_back"));
    EXPECT_FALSE(feedback()->activeSelf());

    press(panel().gameObject().findChild("btn_yinsi"));
    EXPECT_TRUE(notice()->activeSelf());
    press(notice()->findChild("content/btn_goBack"));
    EXPECT_FALSE(notice()->activeSelf());
    // Leaving the notice by its back button does not withdraw an acceptance already stored.
    EXPECT_EQ(prefs().getInt("privacy", 0), 1);
}

} // namespace
} // namespace gallerytest
