// The gallery's album views: the order of rows, pages and tabs, the opening page, the two
// presentations, tab highlighting, pager jumps, banners, a server catalogue that adds an
// album, and tiles that exist only for the albums on screen.
#include "gallery_fixture.h"

#include "app/EventCenter.h"
#include "app/PoolManager.h"
#include "content/ObjectsFullName.h"
#include "gallery/PageStep.h"
#include "platform/resources.h"

#include <nlohmann/json.hpp>

namespace gallerytest {
namespace {

using Tintora1::SelectionPanelEnum;
using Names = std::vector<std::string>;

// The built-in catalogue the build shipped, in gallery order ("精选" and "推荐" first).
Names shippedAlbumNames() {
    const nlohmann::json doc = nlohmann::json::parse(
        plat::Resources::loadText(Tintora1::ObjectsFullName::localAlbumConfig).value_or("{}"));
    Names names;
    for (const nlohmann::json& album : doc.value("AlbumCategory", nlohmann::json::array()))
        names.push_back(album.value("name", ""));
    return names;
}

// What the gallery shows: those, and the player's own imported pictures last.
Names galleryAlbumNames() {
    Names names = shippedAlbumNames();
    names.push_back("我的图片");
    return names;
}

using GalleryViews = GalleryTest;

TEST_F(GalleryViews, OpensInAllOnTheFeaturedPageWithOneRowPageAndTabPerAlbumInOrder) {
    start(Transport::Https);
    ASSERT_TRUE(settle());
    const Names builtInAlbums = shippedAlbumNames();
    ASSERT_GE(builtInAlbums.size(), 14u);
    ASSERT_EQ(builtInAlbums[0], "精选");
    ASSERT_EQ(builtInAlbums[1], "推荐");

    const Names galleryAlbums = galleryAlbumNames();
    EXPECT_EQ(albumOrder(), galleryAlbums);
    EXPECT_EQ(pageOrder(), galleryAlbums);
    EXPECT_EQ(rowOrder(), galleryAlbums);
    EXPECT_EQ(tabOrder(), galleryAlbums);

    EXPECT_TRUE(panel().isPanelAllShow);
    EXPECT_FALSE(panel().isPanelMainShow);
    EXPECT_TRUE(panel().panel_All->activeSelf());
    EXPECT_FALSE(panel().panel_Main->activeSelf());
    EXPECT_EQ(pager().CurrentPage(), 0);
    EXPECT_FLOAT_EQ(pager().horizontalNormalizedPosition(), 0.0f);
    EXPECT_EQ(gc().cutlastClickBtn_AlbumName, "精选");

    // The featured tab is the highlighted one and carries the marker; the others are off.
    ASSERT_EQ(panel().List_StyleBtn.size(), galleryAlbums.size());
    EXPECT_EQ(panel().HighlightedTab(), panel().List_StyleBtn[0].get());
    for (size_t i = 0; i < builtInAlbums.size(); ++i) {
        SCOPED_TRACE(builtInAlbums[i]);
        plat::GameObject* tab = panel().List_StyleBtn[i].get();
        EXPECT_EQ(spriteOf(tab), recordSprite(builtInAlbums[i], i == 0));
        EXPECT_EQ(tab->findChild("Image")->activeSelf(), i == 0);
        // Each row shows the album's name image.
        const Tintora1::Album* a = album(builtInAlbums[i]);
        EXPECT_EQ(spriteOf(a->Main_Scroll_AlbumChildren->gameObject().parent()->findChild("img_AlbumName")),
                  recordSprite(builtInAlbums[i], true));
    }
    // The player's own album has no image: its tab is the generic one with its name written.
    plat::GameObject* mine = panel().List_StyleBtn.back()->findChild("text_AlbumName");
    ASSERT_TRUE(mine);
    EXPECT_TRUE(mine->activeSelf());
    EXPECT_EQ(mine->getComponent<plat::Text>()->text(), gc().GetLocalizationContent("mypictures_text_title"));
    // The featured page holds the four special entries; the page is tall enough for them.
    plat::GameObject* featuredPage = &album("精选")->All_Scroll_AlbumChildren->content()->gameObject();
    EXPECT_EQ(featuredPage->childCount(), 4u);
    EXPECT_FLOAT_EQ(featuredPage->transform().size().y, 2080.0f);
    // Three banners in the strip.
    EXPECT_EQ(panel().panel_All_Scroll_Up_View->content()->gameObject().childCount(), 3u);
}

TEST_F(GalleryViews, ACatalogueWithTheFixedAlbumsLastShowsThemFirst) {
    ownBuiltInAlbums();
    writeBuiltIn(
        "Album/album_config.json",
        R"({"AlbumCategory": [{"name": "海洋", "folder": "Album7"}, {"name": "推荐", "folder": "Album9"},
                                       {"name": "曼陀罗", "folder": "Album1"}, {"name": "精选", "folder": "Album0"}]})");
    removeServed("Testing/album_config.json"); // the server adds nothing
    start(Transport::File);
    ASSERT_TRUE(settle());

    const Names shown = {"精选", "推荐", "海洋", "曼陀罗", "我的图片"};
    EXPECT_EQ(albumOrder(), shown);
    EXPECT_EQ(pageOrder(), shown);
    EXPECT_EQ(rowOrder(), shown);
    EXPECT_EQ(tabOrder(), shown);
    EXPECT_EQ(pager().CurrentPage(), 0);
    // Recommended tiles follow the album order: 海洋's pictures come before 曼陀罗's.
    const Tintora1::Album* recommended = album("推荐");
    ASSERT_FALSE(recommended->List_TextureInfoRecommendName.empty());
    EXPECT_EQ(recommended->List_TextureInfoRecommendName.front(), "reef_school");
}

TEST_F(GalleryViews, TabsHighlightWithTheirOnImageAndAJumpLeavesThePagesOwnTabHighlighted) {
    const Names builtInAlbums = shippedAlbumNames();
    start(Transport::File);
    ASSERT_TRUE(settle());
    const auto& tabs = panel().List_StyleBtn;

    // Pressing the tab of page 3 highlights it, reverts the featured tab and slides there.
    tabs[3]->getComponent<plat::Button>()->invoke();
    EXPECT_EQ(spriteOf(tabs[3].get()), recordSprite(builtInAlbums[3], true));
    EXPECT_EQ(spriteOf(tabs[0].get()), recordSprite("精选", false));
    EXPECT_EQ(panel().lastClickBtn_AlbumName, builtInAlbums[3]);
    EXPECT_EQ(gc().cutlastClickBtn_AlbumName, builtInAlbums[3]);
    EXPECT_TRUE(pager().isSlide);
    ASSERT_TRUE(waitFor([&] { return !pager().isSlide; }, 300));
    EXPECT_EQ(pager().CurrentPage(), 3);
    const float page3 = Tintora1::PageStep::PagePosition(3, static_cast<int>(tabs.size()));
    EXPECT_FLOAT_EQ(pager().horizontalNormalizedPosition(), page3);
    EXPECT_FLOAT_EQ(panel().panel_All_Btn_Scroll->horizontalNormalizedPosition(), page3);

    // A jump as a special entry asks for it: page 2, its own tab with its own image.
    EventCenter::Broadcast(EventDefine::ScrollViewRoll, 2, std::string("精选"));
    EXPECT_EQ(pager().CurrentPage(), 2);
    EXPECT_EQ(panel().HighlightedTab(), tabs[2].get());
    EXPECT_EQ(panel().lastClickBtn_AlbumName, builtInAlbums[2]);
    ASSERT_EQ(tabs.size(), builtInAlbums.size() + 1) << "and My pictures";
    for (size_t i = 0; i < builtInAlbums.size(); ++i)
        EXPECT_EQ(spriteOf(tabs[i].get()), recordSprite(builtInAlbums[i], i == 2)) << builtInAlbums[i];

    // A page that does not exist changes nothing.
    EventCenter::Broadcast(EventDefine::ScrollViewRoll, 99, std::string("精选"));
    EXPECT_EQ(pager().CurrentPage(), 2);
    EXPECT_EQ(panel().HighlightedTab(), tabs[2].get());
}

TEST_F(GalleryViews, ASwipeAcrossAPageTurnsThePagerOnePageAndHighlightsThatTab) {
    start(Transport::File);
    ASSERT_TRUE(settle());
    // Over the pager (the bottom part of the screen), right to left.
    app().drag({900, 500}, {300, 500}, 12);
    ASSERT_TRUE(waitFor([&] { return !pager().isSlide && !pager().isDrag; }, 300));
    EXPECT_EQ(pager().CurrentPage(), 1);
    EXPECT_EQ(panel().HighlightedTab(), panel().List_StyleBtn[1].get());
    EXPECT_EQ(spriteOf(panel().List_StyleBtn[1].get()), recordSprite("推荐", true));
}

TEST_F(GalleryViews, ASpecialEntryAndTheBackButtonGoToItsPageAndBack) {
    const Names builtInAlbums = shippedAlbumNames();
    start(Transport::File);
    ASSERT_TRUE(settle());
    plat::GameObject* entries = &album("精选")->All_Scroll_AlbumChildren->content()->gameObject();
    entries->child(2)->getComponent<plat::Button>()->invoke();
    ASSERT_TRUE(waitFor([&] { return !pager().isSlide; }, 300));
    EXPECT_EQ(pager().CurrentPage(), 5);
    EXPECT_EQ(panel().HighlightedTab(), panel().List_StyleBtn[5].get());
    plat::GameObject* root = &panel().gameObject();
    EXPECT_TRUE(root->findChild("btn_Back")->activeSelf());
    EXPECT_FALSE(root->findChild("btn_Audio")->activeSelf());
    EXPECT_TRUE(panel().panel_All->findChild("styleBg")->activeSelf());

    app().tap(tintora::test::HeadlessApp::centreOf(*root->findChild("btn_Back")));
    ASSERT_TRUE(waitFor([&] { return !pager().isSlide; }, 300));
    EXPECT_EQ(pager().CurrentPage(), 0);
    EXPECT_FALSE(root->findChild("btn_Back")->activeSelf());
    EXPECT_TRUE(root->findChild("btn_Audio")->activeSelf());
    EXPECT_FALSE(root->findChild("btn_Moregame")->activeSelf());
    EXPECT_FALSE(panel().panel_All->findChild("styleBg")->activeSelf());
    EXPECT_EQ(spriteOf(panel().List_StyleBtn[0].get()), recordSprite("精选", true));
    EXPECT_EQ(spriteOf(panel().List_StyleBtn[5].get()), recordSprite(builtInAlbums[5], false));
}

TEST_F(GalleryViews, SwitchingPresentationsReleasesTheOtherOnesTilesAndKeepsThreeBanners) {
    start(Transport::File);
    ASSERT_TRUE(settle());
    plat::GameObject* banners = &panel().panel_All_Scroll_Up_View->content()->gameObject();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        app().tap(tintora::test::HeadlessApp::centreOf(*panel().panel_All->findChild("btn_GoBack")));
        ASSERT_TRUE(settle());
        EXPECT_TRUE(panel().isPanelMainShow);
        EXPECT_FALSE(panel().isPanelAllShow);
        EXPECT_TRUE(panel().panel_Main->activeSelf());
        EXPECT_FALSE(panel().panel_All->activeSelf());
        EXPECT_TRUE(albumsShown(SelectionPanelEnum::All).empty());
        EXPECT_FALSE(albumsShown(SelectionPanelEnum::Main).empty());
        EXPECT_GT(tilesInUse(), 0u) << "the rows on screen show their tiles";
        EXPECT_EQ(tile("曼陀罗", "mandala_dawn")->all_IsTextureItemShow, false);

        // The first row's "all" button opens All on that album's page.
        plat::GameObject* row = album("曼陀罗")->Main_Scroll_AlbumChildren->gameObject().parent();
        app().tap(tintora::test::HeadlessApp::centreOf(*row->findChild("btn_GotoPanelAll")));
        ASSERT_TRUE(settle());
        EXPECT_TRUE(panel().isPanelAllShow);
        EXPECT_EQ(pager().CurrentPage(), 2);
        EXPECT_TRUE(albumsShown(SelectionPanelEnum::Main).empty());
        for (auto& [name, a] : gc().GetAlbumDict())
            for (auto& [picture, t] : a->Dict_TextureItem)
                EXPECT_FALSE(t->main_IsTextureItemShow) << picture;
        EXPECT_EQ(banners->childCount(), 3u);
    }
}

TEST_F(GalleryViews, TilesExistOnlyForAlbumsOnScreenAndGoBackToThePool) {
    const Names builtInAlbums = galleryAlbumNames();
    start(Transport::File);
    ASSERT_TRUE(settle());
    // On the featured page, its neighbour is within the band; nothing else is.
    EXPECT_EQ(albumsShown(SelectionPanelEnum::All), (Names{"精选", "推荐"}));
    EXPECT_TRUE(albumsShown(SelectionPanelEnum::Main).empty());

    size_t most = 0, allTiles = 0;
    for (auto& [name, a] : gc().GetAlbumDict())
        allTiles += a->Dict_TextureItem.size() + a->Dict_TextureItemRecommend.size();
    for (int page = 0; page < static_cast<int>(builtInAlbums.size()); ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        goToPage(page);
        Names band;
        for (int i = std::max(0, page - 1); i <= std::min<int>(page + 1, builtInAlbums.size() - 1); ++i)
            band.push_back(builtInAlbums[static_cast<size_t>(i)]);
        EXPECT_EQ(albumsShown(SelectionPanelEnum::All), band);
        // Every tile object in use belongs to an album of the band.
        size_t inBand = 0;
        for (auto& [name, a] : gc().GetAlbumDict())
            for (auto* tiles : {&a->Dict_TextureItem, &a->Dict_TextureItemRecommend})
                for (auto& [picture, t] : *tiles) {
                    const bool shown = std::find(band.begin(), band.end(), name) != band.end();
                    if (t->TileObject()) {
                        EXPECT_TRUE(shown) << name << "/" << picture << " has a tile object off screen";
                        ++inBand;
                    }
                }
        EXPECT_EQ(tilesInUse(), inBand);
        // The featured page has entries, not tiles; nothing was imported yet.
        if (builtInAlbums[static_cast<size_t>(page)] != "精选" &&
            builtInAlbums[static_cast<size_t>(page)] != "我的图片") {
            EXPECT_GT(inBand, 0u);
        }
        most = std::max(most, inBand);
    }
    // Objects are reused: never more than were on screen at once (plus the one the parser
    // borrows to place tiles), far fewer than there are tiles.
    EXPECT_LE(tilesMade(), most + 1);
    EXPECT_LT(tilesMade(), allTiles);
}

TEST_F(GalleryViews, AServerCatalogueWithANewAlbumAddsARowPageAndTabAndReturnsToTheFeaturedPage) {
    const Names builtInAlbums = shippedAlbumNames();
    // The server's catalogue lists one more album, with two pictures of its own.
    std::string catalogue = *plat::Resources::loadText(Tintora1::ObjectsFullName::localAlbumConfig);
    catalogue.insert(catalogue.rfind(']'), R"(,{"name": "新专辑", "folder": "AlbumNew"})");
    writeServed("Testing/album_config.json", catalogue);
    writeServed("Testing/AlbumNew/images.json",
                R"({"TextureItems": [{"name": "new_one", "isLock": false, "isNew": false},
                                     {"name": "new_two", "isLock": false, "isNew": false}]})");
    start(Transport::Held);
    // Until the advert configuration answers, only the built-in albums are there; the player
    // moves to page 3 meanwhile.
    ASSERT_TRUE(waitFor([&] { return held().holding(); }));
    app().step(5);
    goToPage(3);
    EXPECT_EQ(pager().CurrentPage(), 3);
    EXPECT_EQ(tabOrder(), galleryAlbumNames());

    held().release();
    ASSERT_TRUE(waitFor([&] { return album("新专辑") && album("新专辑")->Dict_TextureItem.size() == 2; }));
    ASSERT_TRUE(settle());
    Names withNew = builtInAlbums;
    withNew.push_back("新专辑");
    withNew.push_back("我的图片"); // the player's own album stays last
    EXPECT_EQ(albumOrder(), withNew);
    EXPECT_EQ(pageOrder(), withNew);
    EXPECT_EQ(rowOrder(), withNew);
    EXPECT_EQ(tabOrder(), withNew);
    EXPECT_EQ(pager().CurrentPage(), 0);
    EXPECT_EQ(panel().HighlightedTab(), panel().List_StyleBtn[0].get());
    EXPECT_EQ(panel().panel_All_Scroll_Up_View->content()->gameObject().childCount(), 3u);

    // The new page works like the others.
    goToPage(static_cast<int>(withNew.size()) - 2);
    EXPECT_EQ(pager().CurrentPage(), static_cast<int>(withNew.size()) - 2);
    EXPECT_TRUE(tile("新专辑", "new_one")->TileObject());
}

TEST_F(GalleryViews, EnteredAgainTheGalleryShowsAllWithItsTiles) {
    start(Transport::File);
    ASSERT_TRUE(settle());
    goToPage(4);
    // The splash, pushed over the gallery, pushes the gallery again after a second.
    gc().PushPanel(Tintora1::PanelType::SplashPanel);
    EXPECT_EQ(tilesInUse(), 0u) << "covered, the gallery lets go of its tiles";
    ASSERT_TRUE(waitFor([&] { return gc().uIManager->TopPanel() == &panel(); }, 200));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(panel().isPanelAllShow);
    EXPECT_FALSE(panel().isPanelMainShow);
    EXPECT_TRUE(panel().panel_All->activeSelf());
    EXPECT_EQ(pager().CurrentPage(), 0);
    EXPECT_EQ(albumsShown(SelectionPanelEnum::All), (Names{"精选", "推荐"}));
    EXPECT_GT(tilesInUse(), 0u);
}

} // namespace
} // namespace gallerytest
