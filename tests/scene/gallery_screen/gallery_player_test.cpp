// The gallery as a player meets it on a fresh start: every tile drawn on every page and in
// the Main rows, swipes that settle on a page, the back key in a special entry, taps after
// coming back from the colouring screen, built-in pictures without a server, a stalled or
// dead server, and tabs of albums that have no tab sprite.
#include "gallery_fixture.h"

#include <filesystem>

#include "app/EventCenter.h"
#include "app/LoadingItem.h"
#include "app/Toast.h"
#include "app/WatchVideoPopup.h"
#include "content/ObjectsFullName.h"
#include "game/GamePanel.h"
#include "model/TextureInfo.h"
#include "platform/png.h"
#include "platform/resources.h"
#include "render_headless/render_headless.h"

namespace gallerytest {
namespace {

using Tintora1::SelectionPanelEnum;

class GalleryPlayer : public GalleryTest {
protected:
    GalleryPlayer() { rendered_ = true; }
    using Toast = Tintora1::Toast;

    tintora::test::RenderedApp& rendered() { return static_cast<tintora::test::RenderedApp&>(app()); }

    // The screen rectangle of an object, in whole pixels, clipped to nothing.
    static plat::PixelRect rectOf(const plat::GameObject& object) {
        const auto c = object.transform().worldCorners();
        const float x0 = std::min(c[0].x, c[2].x), x1 = std::max(c[0].x, c[2].x);
        const float y0 = std::min(c[0].y, c[2].y), y1 = std::max(c[0].y, c[2].y);
        return {static_cast<int>(std::ceil(x0)), static_cast<int>(std::ceil(y0)),
                static_cast<int>(std::floor(x1) - std::ceil(x0)),
                static_cast<int>(std::floor(y1) - std::ceil(y0))};
    }
    static bool inside(const plat::PixelRect& inner, const plat::PixelRect& outer) {
        return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
               inner.y + inner.height <= outer.y + outer.height;
    }
    // Share of a screen rectangle's pixels of the last frame that are dark (a line drawing's
    // strokes); an opaque white box has none.
    double darkShare(const plat::PixelRect& r) {
        plat::Image shot;
        if (!rendered().renderer().readPixels(r, shot) || shot.empty())
            return -1;
        size_t dark = 0;
        const size_t n = static_cast<size_t>(shot.width) * shot.height;
        for (size_t i = 0; i < n; ++i) {
            const uint8_t* p = &shot.pixels[i * shot.channels];
            if (p[0] < 128 && p[1] < 128 && p[2] < 128)
                ++dark;
        }
        return static_cast<double>(dark) / static_cast<double>(n);
    }

    // Every tile of the albums shown in a presentation whose object lies wholly inside
    // `view` (screen pixels).
    std::vector<std::pair<std::string, Tintora1::TextureItem*>> tilesWithin(SelectionPanelEnum panelEnum,
                                                                            const plat::PixelRect& view) {
        std::vector<std::pair<std::string, Tintora1::TextureItem*>> out;
        for (const std::string& name : albumsShown(panelEnum)) {
            Tintora1::Album* a = album(name);
            for (auto* dict : {&a->Dict_TextureItem, &a->Dict_TextureItemRecommend})
                for (auto& [picture, t] : *dict) {
                    plat::GameObject* o = t ? t->TileObject() : nullptr;
                    if (o && o->activeInHierarchy() && inside(rectOf(*o), view))
                        out.emplace_back(name + "/" + picture, t.get());
                }
        }
        return out;
    }

    // Waits for every listed tile's line drawing, draws a frame and checks each tile's pixels.
    void expectDrawn(const std::vector<std::pair<std::string, Tintora1::TextureItem*>>& tiles,
                     const std::string& where) {
        EXPECT_TRUE(waitFor([&] {
            for (const auto& [name, t] : tiles)
                if (!t->TileObject() || !t->isLineDarftLoaded)
                    return false;
            return true;
        })) << where;
        app().step();
        for (const auto& [name, t] : tiles) {
            SCOPED_TRACE(where + ": " + name);
            ASSERT_TRUE(t->TileObject());
            const double share = darkShare(rectOf(*t->TileObject()));
            EXPECT_GT(share, 0.003) << "the tile is a blank box, not its line drawing";
        }
    }
};

TEST_F(GalleryPlayer, OnAFreshStartEveryTileOnEveryPageAndEveryMainRowShowsItsLineDrawing) {
    start(Transport::File);
    ASSERT_TRUE(settle());
    const plat::PixelRect pagerView = rectOf(pager().gameObject());
    const int pages = static_cast<int>(pager().content()->gameObject().childCount());
    ASSERT_GT(pages, 3);
    size_t checked = 0;
    // The last page, My pictures, is empty until the player imports a picture.
    for (int page = 1; page < pages - 1; ++page) {
        goToPage(page);
        const auto tiles = tilesWithin(SelectionPanelEnum::All, pagerView);
        EXPECT_FALSE(tiles.empty()) << "page " << page;
        expectDrawn(tiles, "page " + std::to_string(page));
        checked += tiles.size();
    }
    EXPECT_GT(checked, 10u);

    panel().GoPanelMain();
    ASSERT_TRUE(settle());
    const plat::PixelRect rowsView = rectOf(panel().panel_Main_Scroll_AlbumParent->gameObject());
    auto tiles = tilesWithin(SelectionPanelEnum::Main, rowsView);
    EXPECT_FALSE(tiles.empty());
    expectDrawn(tiles, "Main");
}

// Taps one uncoloured region of the selected colour; false when none is found or it stays
// uncoloured.
bool colourOneRegion(tintora::test::HeadlessApp& app, Tintora1::GamePanel& game) {
    auto coloured = [&] {
        return std::count_if(game.currentTextureInfo->PartsList.begin(),
                             game.currentTextureInfo->PartsList.end(),
                             [](const Tintora1::Part& p) { return p.isColored; });
    };
    const auto before = coloured();
    for (const Tintora1::Part& part : game.currentTextureInfo->PartsList) {
        if (part.ColorId != game.selectedColorId || part.isColored)
            continue;
        for (int y = part.PosYMin; y <= part.PosYMax; y += 2)
            for (int x = part.PosXMin; x <= part.PosXMax; x += 2)
                if (game.GetTouchPart(Tintora1::Vec2(x, y)) != nullptr) {
                    app.tap(game.coloringBoard->transform().localToWorld(
                        {static_cast<float>(x) + 0.5f - 512, static_cast<float>(y) + 0.5f - 512}));
                    return coloured() == before + 1;
                }
    }
    return false;
}

bool onTop(Tintora1::GlobalControl& gc, Tintora1::PanelType type) {
    return gc.uIManager->TopPanel() == gc.uIManager->GetPanel(type);
}

// Back from the colouring screen the tile reads its coloured layer again (decoded on the
// fetcher's thread), and a tap must open the picture whichever state of that the finger meets.
// The moments are picked by the tile's state, not by a count of frames after the return: how
// many frames the decode takes depends on the machine, so a sweep of frame counts hit other
// states on a loaded machine and cost a visit of the colouring screen per count. Each state
// once: answers held back, so the layer is certainly still out; the first frame the gallery is
// back on top (the answer may land between the finger's press and its lift); the first frame
// the tile holds everything; and everything settled. Each visit colours one more region, so
// every return has a newer coloured layer to read than the tile had.
TEST_F(GalleryPlayer, ATapOnATileAtAnyTimeAfterComingBackFromTheColouringScreenOpensIt) {
    start(Transport::File);
    prefs().setInt("HelpShow", 1);
    ASSERT_TRUE(settle());
    const int gardenPage = 4;
    goToPage(gardenPage);
    auto game = [&]() -> Tintora1::GamePanel* {
        return dynamic_cast<Tintora1::GamePanel*>(gc().uIManager->GetPanel(Tintora1::PanelType::GamePanel));
    };
    auto flowers = [&] { return tile("花园", "flowers_row"); };
    auto tileReady = [&] {
        Tintora1::TextureItem* t = flowers();
        return t && t->TileObject() && t->isLineDarftLoaded && t->historicalObject &&
               t->isHistoricalColoringLoaded;
    };
    ASSERT_TRUE(waitFor(tileReady));
    app().tap(tintora::test::HeadlessApp::centreOf(*flowers()->TileObject()));

    enum class Moment { AnswersHeld, GalleryOnTop, TileReady, Settled };
    struct Case {
        Moment moment;
        const char* what;
    };
    for (const Case& c : {Case{Moment::AnswersHeld, "before the coloured layer is read"},
                          Case{Moment::GalleryOnTop, "the first frame the gallery is back"},
                          Case{Moment::TileReady, "the first frame the tile holds everything"},
                          Case{Moment::Settled, "once everything has settled"}}) {
        SCOPED_TRACE(c.what);
        // The last tap opened the colouring screen: one more region, then back.
        ASSERT_TRUE(waitFor([&] { return onTop(gc(), Tintora1::PanelType::GamePanel); }));
        ASSERT_TRUE(waitFor([&] { return game()->IsBoardReady(); }));
        ASSERT_TRUE(colourOneRegion(app(), *game()));
        if (c.moment == Moment::AnswersHeld)
            holdAnswers();
        app().pressKey(plat::Key::Back);
        ASSERT_TRUE(waitFor([&] { return onTop(gc(), Tintora1::PanelType::SelectionPanel); }));
        if (c.moment == Moment::TileReady) {
            ASSERT_TRUE(waitFor(tileReady));
        } else if (c.moment == Moment::Settled) {
            ASSERT_TRUE(settle());
        }
        Tintora1::TextureItem* t = flowers();
        ASSERT_TRUE(t && t->TileObject()) << "the tile is on screen";
        app().tap(tintora::test::HeadlessApp::centreOf(*t->TileObject()));
        if (c.moment == Moment::AnswersHeld) {
            EXPECT_FALSE(t->isHistoricalColoringLoaded)
                << "the layer was not read again; no waiting tap is tried";
            EXPECT_TRUE(t->IsClickPending()) << "the tap was dropped";
            EXPECT_TRUE(onTop(gc(), Tintora1::PanelType::SelectionPanel));
            releaseAnswers();
        }
        ASSERT_TRUE(waitFor([&] { return onTop(gc(), Tintora1::PanelType::GamePanel); }))
            << "the tap was dropped";
    }
    ASSERT_TRUE(waitFor([&] { return game()->IsBoardReady(); }));
    app().pressKey(plat::Key::Back);
    EXPECT_TRUE(waitFor([&] { return onTop(gc(), Tintora1::PanelType::SelectionPanel); }));
}

TEST_F(GalleryPlayer, TheBackKeyInASpecialEntryGoesBackToTheFeaturedPageAndOnlyTheRootQuits) {
    start(Transport::File);
    ASSERT_TRUE(settle());
    plat::GameObject* root = &panel().gameObject();
    plat::GameObject* entries = &album("精选")->All_Scroll_AlbumChildren->content()->gameObject();
    entries->child(2)->getComponent<plat::Button>()->invoke();
    ASSERT_TRUE(waitFor([&] { return !pager().isSlide; }, 300));
    ASSERT_EQ(pager().CurrentPage(), 5);
    ASSERT_TRUE(root->findChild("btn_Back")->activeSelf());

    app().pressKey(plat::Key::Back);
    ASSERT_TRUE(waitFor([&] { return !pager().isSlide; }, 300));
    EXPECT_EQ(hostCalls("QuitGame"), 0u) << "the back key quit the game from a special entry";
    EXPECT_EQ(hostCalls("DoExit"), 0u);
    EXPECT_EQ(pager().CurrentPage(), 0);
    EXPECT_FALSE(root->findChild("btn_Back")->activeSelf());
    EXPECT_TRUE(root->findChild("btn_Audio")->activeSelf());
    EXPECT_FALSE(panel().panel_All->findChild("styleBg")->activeSelf());

    // At the root the key quits.
    app().pressKey(plat::Key::Back);
    EXPECT_EQ(hostCalls("QuitGame"), 1u);
}

class GalleryStalled : public GalleryPlayer {
protected:
    // flowers_candy (花园, page 4): pure vector, not built in; its region array is held back.
    GalleryStalled() { heldPath_ = "/Testing/Album3/Json/flowers_candy.zip"; }
};

TEST_F(GalleryStalled, TheBackKeyCancelsAPictureStillLoadingAndItsLateAnswerOpensNothing) {
    start(Transport::Held);
    ASSERT_TRUE(settle());
    goToPage(4);
    Tintora1::TextureItem* t = tile("花园", "flowers_candy");
    ASSERT_TRUE(t && t->TileObject());
    ASSERT_TRUE(waitFor([&] { return t->isLineDarftLoaded && t->isHistoricalColoringLoaded; }));
    Tintora1::LoadingItem* loading = gc().GetLoadingItem();
    app().tap(tintora::test::HeadlessApp::centreOf(*t->TileObject()));
    ASSERT_TRUE(waitFor([&] { return held().holding(); }));
    EXPECT_TRUE(loading->IsSpinning());

    app().pressKey(plat::Key::Back);
    EXPECT_FALSE(loading->IsSpinning()) << "the back key is ignored while the picture loads";
    EXPECT_FALSE(loading->gameObject().activeSelf());
    EXPECT_EQ(hostCalls("QuitGame"), 0u) << "cancelling does not quit";
    EXPECT_TRUE(onTop(gc(), Tintora1::PanelType::SelectionPanel));

    held().release();
    ASSERT_TRUE(settle());
    app().step(10);
    EXPECT_TRUE(onTop(gc(), Tintora1::PanelType::SelectionPanel)) << "the cancelled picture opened late";
    EXPECT_FALSE(gc().GetSelectedTextureInfo());

    // The tile still works: a second tap opens the picture.
    prefs().setInt("HelpShow", 1);
    app().tap(tintora::test::HeadlessApp::centreOf(*t->TileObject()));
    EXPECT_TRUE(waitFor([&] { return onTop(gc(), Tintora1::PanelType::GamePanel); }));
}

TEST_F(GalleryPlayer, APictureThatFailsToLoadOrNeedsTheNetworkOfflineSaysSoOnScreen) {
    struct Case {
        Transport transport;
        const char* removed; // a served file taken away, or none
        const char* key;
    };
    for (const Case& c :
         {Case{Transport::File, "Testing/Album3/Json/flowers_candy.zip", Toast::pictureLoadFailed},
          Case{Transport::Refused, nullptr, Toast::pictureNeedsNetwork}}) {
        SCOPED_TRACE(c.key);
        if (c.removed)
            removeServed(c.removed);
        start(c.transport);
        ASSERT_TRUE(settle());
        goToPage(4);
        Tintora1::TextureItem* t = tile("花园", "flowers_candy");
        ASSERT_TRUE(t && t->TileObject());
        ASSERT_TRUE(waitFor([&] {
            return (t->isLineDarftLoaded && t->isHistoricalColoringLoaded) || !t->lineDraftError.empty();
        }));
        app().tap(tintora::test::HeadlessApp::centreOf(*t->TileObject()));
        ASSERT_TRUE(waitFor([&] {
            Toast* toast = Toast::Find(gc());
            return toast && toast->IsShowing();
        })) << "the failure is only in the log";
        Toast* toast = Toast::Find(gc());
        EXPECT_EQ(toast->ShownText(), gc().GetLocalizationContent(c.key));
        EXPECT_FALSE(toast->ShownText().empty());
        EXPECT_FALSE(gc().GetLoadingItem()->gameObject().activeSelf());
        // Drawn: the message's pixels differ from the gallery below it.
        app().step();
        const plat::Color32 at = rendered().pixel(tintora::test::HeadlessApp::centreOf(toast->gameObject()) +
                                                  plat::Vec2f{-430, 0});
        EXPECT_LT(at.r, 80) << tintora::test::describe(at);
        // And it goes away by itself.
        EXPECT_TRUE(waitFor([&] { return !toast->IsShowing(); }, 60 * 10));
        TearDown();
        SetUp();
    }
}

TEST_F(GalleryPlayer, ASwipePastTheFirstOrTheLastPageSettlesOnThatPage) {
    start(Transport::File);
    ASSERT_TRUE(settle());
    const int last = static_cast<int>(pager().content()->gameObject().childCount()) - 1;
    struct Case {
        const char* what;
        int page;
        plat::Vec2f from, to;
        float position;
    };
    for (const Case& c : {Case{"past the first", 0, {150, 900}, {950, 900}, 0.0f},
                          Case{"past the last", last, {950, 900}, {150, 900}, 1.0f}}) {
        SCOPED_TRACE(c.what);
        goToPage(c.page);
        app().drag(c.from, c.to, 12);
        ASSERT_TRUE(waitFor([&] { return !pager().isSlide && !pager().isDrag; }, 600));
        app().step(120);
        EXPECT_EQ(pager().CurrentPage(), c.page);
        EXPECT_NEAR(pager().horizontalNormalizedPosition(), c.position, 1e-4) << "resting between two pages";
        EXPECT_EQ(panel().HighlightedTab(), panel().List_StyleBtn[c.page].get());
        EXPECT_NEAR(panel().panel_All_Btn_Scroll->horizontalNormalizedPosition(), c.position, 1e-4);
    }
}

TEST_F(GalleryPlayer, ARecommendedTilesAlbumBadgeNamesTheAlbumItJumpsTo) {
    start(Transport::File);
    ASSERT_TRUE(settle());
    goToPage(1);
    Tintora1::Album* recommended = album("推荐");
    ASSERT_TRUE(recommended);
    std::shared_ptr<Tintora1::TextureItem>* cat = recommended->Dict_TextureItemRecommend.find("cat_on_rug");
    ASSERT_TRUE(cat && (*cat)->TileObject());
    plat::GameObject* badge = (*cat)->TileObject()->findChild("btn_Sort");
    ASSERT_TRUE(badge && badge->activeSelf());
    // 手绘 is the ninth album after the two fixed ones; its badge is its own, not the pool's last.
    EXPECT_EQ(spriteOf(badge->findChild("sort")), "sort_8");
    badge->getComponent<plat::Button>()->invoke();
    ASSERT_TRUE(waitFor([&] { return !pager().isSlide; }, 300));
    EXPECT_EQ(pager().CurrentPage(), 10);
    EXPECT_EQ(panel().HighlightedTab(), panel().TabButtonOf("手绘"));
}

TEST_F(GalleryPlayer, TheUnlockPopupsCloseButtonIsDrawnAsOne) {
    start(Transport::File);
    ASSERT_TRUE(settle());
    WatchVideoPopup* popup = gc().GetWatchVideoPopup();
    ASSERT_TRUE(popup);
    plat::GameObject* close = popup->gameObject().findChild("subscr_video_content/content/btn_Close");
    ASSERT_TRUE(close);
    const plat::UiImage* image = close->getComponent<plat::UiImage>();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->spriteName(), "btn_Close") << "a bare grey square";
    EXPECT_TRUE(image->sprite());
}

TEST_F(GalleryPlayer, AServerAlbumWithoutATabSpriteGetsATabWithItsName) {
    std::string catalogue = *plat::Resources::loadText(Tintora1::ObjectsFullName::localAlbumConfig);
    catalogue.insert(catalogue.rfind(']'), R"(,{"name": "新专辑", "folder": "AlbumNew"})");
    writeServed("Testing/album_config.json", catalogue);
    writeServed("Testing/AlbumNew/images.json",
                R"({"TextureItems": [{"name": "new_one", "isLock": false, "isNew": false}]})");
    start(Transport::File);
    ASSERT_TRUE(waitFor([&] { return panel().TabButtonOf("新专辑"); }));
    ASSERT_TRUE(settle());
    plat::GameObject* tab = panel().TabButtonOf("新专辑");
    ASSERT_TRUE(tab);
    plat::GameObject* label = tab->findChild("text_AlbumName");
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->activeSelf()) << "a blank, nameless tab";
    EXPECT_EQ(label->getComponent<plat::Text>()->text(), "新专辑");
    EXPECT_EQ(spriteOf(tab), "tab_Generic_off");
    // Highlighted on its page, it takes the highlighted look; a built-in tab keeps its sprite.
    int page = -1;
    for (size_t i = 0; i < panel().List_StyleBtn.size(); ++i)
        if (panel().List_StyleBtn[i].get() == tab)
            page = static_cast<int>(i);
    ASSERT_GE(page, 0);
    goToPage(page);
    EXPECT_EQ(spriteOf(tab), "tab_Generic_on");
    EXPECT_TRUE(label->activeSelf());
    EXPECT_FALSE(panel().TabButtonOf("花园")->findChild("text_AlbumName")->activeSelf());
    // Drawn: the label's pixels are the highlighted tab's white text on its colour.
    app().step();
    EXPECT_TRUE(waitFor([&] { return !pager().isSlide; }));
    app().step();
    const plat::PixelRect r = rectOf(*tab);
    ASSERT_TRUE(r.x >= 0 && r.x + r.width <= 1080) << "the page's tab is on screen";
    plat::Image shot;
    ASSERT_TRUE(rendered().renderer().readPixels(r, shot));
    size_t white = 0;
    for (size_t i = 0; i < shot.pixels.size() / shot.channels; ++i)
        white += shot.pixels[i * shot.channels] > 240 && shot.pixels[i * shot.channels + 1] > 240 &&
                 shot.pixels[i * shot.channels + 2] > 240;
    EXPECT_GT(white, 100u) << "no name drawn on the tab";
}

// The pictures that ship with the app, read from the build's resources: every picture with a
// built-in line drawing (folder, name, pure vector).
struct BuiltInPicture {
    std::string folder, name;
    bool pureVector;
};
std::vector<BuiltInPicture> builtInPictures() {
    std::vector<BuiltInPicture> out;
    const stdfs::path albums = stdfs::path(std::getenv("TINTORA_RESOURCES")) / "Album";
    for (const auto& folder : stdfs::directory_iterator(albums)) {
        if (!stdfs::is_directory(folder.path() / "LineDraft"))
            continue;
        for (const auto& file : stdfs::directory_iterator(folder.path() / "LineDraft")) {
            const std::string name = file.path().stem().string();
            out.push_back({folder.path().filename().string(), name,
                           stdfs::exists(folder.path() / "VectorJson" / (name + ".json"))});
        }
    }
    return out;
}

TEST_F(GalleryPlayer, OfflineFromAFirstStartEveryBuiltInPictureLoadsAndATileOpensEachKind) {
    start(Transport::Refused);
    prefs().setInt("HelpShow", 1);
    ASSERT_TRUE(settle());
    const std::vector<BuiltInPicture> pictures = builtInPictures();
    ASSERT_GT(pictures.size(), 10u);
    size_t pureVector = 0;
    for (const BuiltInPicture& p : pictures) {
        SCOPED_TRACE(p.folder + "/" + p.name);
        pureVector += p.pureVector;
        bool answered = false;
        std::string error;
        std::shared_ptr<Tintora1::TextureInfo> picture;
        gc().LoadPicture(p.folder, p.name, p.pureVector,
                         [&](const std::string& e, std::shared_ptr<Tintora1::TextureInfo> info) {
                             answered = true;
                             error = e;
                             picture = std::move(info);
                         });
        ASSERT_TRUE(waitFor([&] { return answered; }));
        EXPECT_EQ(error, "");
        ASSERT_TRUE(picture);
        EXPECT_FALSE(picture->PartsList.empty());
    }
    EXPECT_GT(pureVector, 2u);

    // Through the gallery, as a player: a raster and a pure-vector picture of 手绘's page.
    const int handDrawnPage = 10;
    for (const char* name : {"cat_on_rug", "owl_moon"}) {
        SCOPED_TRACE(name);
        goToPage(handDrawnPage);
        Tintora1::TextureItem* t = tile("手绘", name);
        ASSERT_TRUE(t && t->TileObject());
        ASSERT_TRUE(waitFor([&] { return t->isLineDarftLoaded && t->isHistoricalColoringLoaded; }));
        app().tap(tintora::test::HeadlessApp::centreOf(*t->TileObject()));
        ASSERT_TRUE(waitFor([&] {
            return gc().uIManager->TopPanel() == gc().uIManager->GetPanel(Tintora1::PanelType::GamePanel);
        })) << "the tap opened nothing";
        auto* game =
            dynamic_cast<Tintora1::GamePanel*>(gc().uIManager->GetPanel(Tintora1::PanelType::GamePanel));
        ASSERT_TRUE(waitFor([&] { return game->IsBoardReady(); }));
        EXPECT_EQ(gc().GetSelectedTextureInfo()->Name, name);
        app().pressKey(plat::Key::Back);
        ASSERT_TRUE(waitFor([&] {
            return gc().uIManager->TopPanel() ==
                   gc().uIManager->GetPanel(Tintora1::PanelType::SelectionPanel);
        }));
    }
}

TEST_F(GalleryPlayer, ASpecialEntrysHeaderFollowsThePageThePlayerSwipesTo) {
    start(Transport::File);
    ASSERT_TRUE(settle());
    plat::GameObject* header = panel().gameObject().findChild("panel_All/styleBg");
    plat::GameObject* back = panel().gameObject().findChild("btn_Back");
    ASSERT_TRUE(header && back);
    plat::GameObject* entries = &album("精选")->All_Scroll_AlbumChildren->content()->gameObject();
    auto open = [&](size_t entry) {
        entries->child(entry)->getComponent<plat::Button>()->invoke();
        ASSERT_TRUE(waitFor([&] { return !pager().isSlide; }, 300));
    };
    // The header's pixels as the last frame drew them.
    auto drawnHeader = [&] {
        app().step();
        plat::Image shot;
        EXPECT_TRUE(rendered().renderer().readPixels(rectOf(*header), shot));
        return shot.pixels;
    };
    auto swipeToNextPage = [&] {
        app().drag({950, 900}, {150, 900}, 12);
        ASSERT_TRUE(waitFor([&] { return !pager().isSlide && !pager().isDrag; }, 600));
    };

    // What entry 1 (page 4) shows when it is opened, and what entry 0 (page 2) shows.
    open(1);
    ASSERT_EQ(pager().CurrentPage(), 4);
    const std::vector<uint8_t> page4Header = drawnHeader();
    panel().BackFromSpecial();
    open(0);
    ASSERT_EQ(pager().CurrentPage(), 2);
    ASSERT_TRUE(header->activeInHierarchy());
    ASSERT_NE(drawnHeader(), page4Header) << "the two headers look alike; the test would prove nothing";

    // Page 3 is no entry's page: it has no style, so no header over it.
    swipeToNextPage();
    ASSERT_EQ(pager().CurrentPage(), 3);
    EXPECT_FALSE(header->activeSelf()) << "page 3 under page 2's header";
    EXPECT_TRUE(back->activeSelf()) << "the way back to the featured page is still there";

    // Page 4 is entry 1's: its header is drawn as when entry 1 itself was opened.
    swipeToNextPage();
    ASSERT_EQ(pager().CurrentPage(), 4);
    ASSERT_TRUE(header->activeInHierarchy());
    EXPECT_EQ(spriteOf(header), "stylebg_1");
    EXPECT_TRUE(drawnHeader() == page4Header) << "page 4 under another page's header";

    // Back from the entry: no header, and a later swipe brings none.
    panel().BackFromSpecial();
    ASSERT_TRUE(waitFor([&] { return !pager().isSlide; }, 300));
    EXPECT_FALSE(header->activeSelf());
    goToPage(1);
    swipeToNextPage();
    ASSERT_EQ(pager().CurrentPage(), 2);
    EXPECT_FALSE(header->activeSelf());
}

TEST_F(GalleryPlayer, TheRecommendedPageEndsUnderItsLastRow) {
    start(Transport::File);
    ASSERT_TRUE(settle());
    goToPage(1);
    Tintora1::Album* recommended = album("推荐");
    ASSERT_TRUE(recommended && !recommended->List_TextureInfoRecommendName.empty());
    plat::ScrollRect& page = *recommended->All_Scroll_AlbumChildren;
    // Scrolled as far down as the page goes.
    page.setVerticalNormalizedPosition(0);
    ASSERT_TRUE(settle());
    const std::string lastName = recommended->List_TextureInfoRecommendName.back();
    std::shared_ptr<Tintora1::TextureItem>* last = recommended->Dict_TextureItemRecommend.find(lastName);
    ASSERT_TRUE(last && (*last)->TileObject()) << "the last recommended tile is not on screen at the end";
    const plat::PixelRect view = rectOf(page.viewport()->gameObject());
    const plat::PixelRect tileRect = rectOf(*(*last)->TileObject());
    EXPECT_TRUE(inside(tileRect, view)) << "the last row is cut off";
    // Under the last row there is a margin, not another screen of empty page.
    const int below = tileRect.y - view.y; // world y grows upwards
    EXPECT_LE(below, 120) << below << " px of empty page under the last row";
}

TEST_F(GalleryPlayer, EveryRowOfTheMainListThePlayerSeesShowsItsTiles) {
    start(Transport::File);
    ASSERT_TRUE(settle());
    panel().GoPanelMain();
    ASSERT_TRUE(settle());
    const plat::PixelRect view = rectOf(panel().panel_Main_Scroll_AlbumParent->gameObject());
    auto overlaps = [&](const plat::PixelRect& r) {
        return r.y < view.y + view.height && view.y < r.y + r.height;
    };
    // Every tile on screen has its line drawing before the rows are looked at.
    const auto tiles = tilesWithin(SelectionPanelEnum::Main, view);
    ASSERT_FALSE(tiles.empty());
    expectDrawn(tiles, "Main");

    plat::GameObject& rows = panel().panel_Main_Scroll_AlbumParent->content()->gameObject();
    size_t seen = 0;
    for (size_t i = 0; i < rows.childCount(); ++i) {
        plat::GameObject* row = rows.child(i);
        plat::GameObject* name = row->findChild("img_AlbumName");
        ASSERT_TRUE(name);
        // A row whose name is not shown is nothing to the player, and takes no room.
        if (!name->activeInHierarchy()) {
            EXPECT_EQ(rectOf(*row).height, 0) << "row " << i << " leaves a gap in the list";
            continue;
        }
        if (!overlaps(rectOf(*row)))
            continue;
        SCOPED_TRACE("row " + std::to_string(i) + ", " + rowOrder()[i]);
        ++seen;
        plat::GameObject* strip = row->findChild("scroll_Children");
        ASSERT_TRUE(strip);
        EXPECT_TRUE(strip->activeInHierarchy()) << "a name and \"全部\" over no tiles";
        // Drawn: the strip's part of the screen holds line drawings, not an empty band.
        plat::PixelRect shown = rectOf(*strip);
        const int top = std::min(shown.y + shown.height, view.y + view.height);
        shown.y = std::max(shown.y, view.y);
        shown.height = top - shown.y;
        if (shown.height > 20) {
            EXPECT_GT(darkShare(shown), 0.003) << "the row's strip is drawn empty";
        }
    }
    EXPECT_GE(seen, 2u) << "the list shows rows";
}

} // namespace
} // namespace gallerytest
