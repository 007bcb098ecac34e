// The gallery in a desktop window: real SDL mouse and wheel events through the window's
// event handlers, and a window wider than the portrait screen.
#include "gallery_fixture.h"

#include "gallery/TextureItem.h"

namespace gallerytest {
namespace {

using GalleryDesktop = GalleryTest;

// The first tile object of an album that shows whole inside a strip's or page's view.
plat::GameObject* firstTile(Tintora1::Album& album, plat::ScrollRect& strip) {
    const plat::Rectf view = strip.viewport()->worldBounds();
    for (auto& [name, item] : album.Dict_TextureItem) {
        plat::GameObject* o = item ? item->TileObject() : nullptr;
        if (!o || !o->activeInHierarchy() || !o->isSelfOrDescendantOf(&strip.content()->gameObject()))
            continue;
        plat::Vec2f c = o->transform().worldBounds().center();
        if (c.x > view.x && c.x < view.xMax() && c.y > view.y && c.y < view.yMax())
            return o;
    }
    return nullptr;
}

TEST_F(GalleryDesktop, TheWheelScrollsTheViewUnderTheCursorAndNeverOpensWhatIsThere) {
    windowWidth_ = 540;
    windowHeight_ = 960;
    start(Transport::File);
    ASSERT_TRUE(settle());
    auto onTop = [&](Tintora1::PanelType type) {
        return gc().uIManager->TopPanel() == gc().uIManager->GetPanel(type);
    };

    // All: a notch over a tile of an album page scrolls that page; the pager stays on its page.
    goToPage(2);
    Tintora1::Album& pageAlbum = *album(pageOrder()[2]);
    plat::ScrollRect& page = *pageAlbum.All_Scroll_AlbumChildren;
    plat::GameObject* tile = firstTile(pageAlbum, page);
    ASSERT_TRUE(tile);
    const float pagerBefore = pager().horizontalNormalizedPosition();
    const float pageBefore = page.content()->anchoredPosition().y;
    auto [x, y] = windowPoint(tintora::test::HeadlessApp::centreOf(*tile));
    for (int notch = 0; notch < 3; ++notch) {
        sdlMouseMove(x, y);
        sdlWheel(-1);
        app().step();
        EXPECT_EQ(app().input().touchCount(), 0) << "the wheel is not a finger";
    }
    settle();
    EXPECT_TRUE(onTop(Tintora1::PanelType::SelectionPanel)) << "a notch over a tile opened it";
    EXPECT_GT(page.content()->anchoredPosition().y, pageBefore) << "the page scrolled on";
    EXPECT_FLOAT_EQ(pager().horizontalNormalizedPosition(), pagerBefore);
    EXPECT_EQ(pager().CurrentPage(), 2);

    // Over the tab strip, which only scrolls sideways, the wheel moves the tabs.
    plat::ScrollRect& tabs = *panel().panel_All_Btn_Scroll;
    const float tabsBefore = tabs.content()->anchoredPosition().x;
    auto [tx, ty] = windowPoint(tabs.viewport()->worldBounds().center());
    sdlMouseMove(tx, ty);
    sdlWheel(-2);
    app().step(3);
    EXPECT_LT(tabs.content()->anchoredPosition().x, tabsBefore);
    EXPECT_FLOAT_EQ(pager().horizontalNormalizedPosition(), pagerBefore);

    // Main: over a tile of a row (a sideways strip) the vertical wheel scrolls the list of
    // rows, not the row.
    app().tap(tintora::test::HeadlessApp::centreOf(*panel().panel_All->findChild("btn_GoBack")));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(panel().isPanelMainShow);
    Tintora1::Album* rowAlbum = nullptr;
    plat::GameObject* rowTile = nullptr;
    for (auto& [name, a] : gc().GetAlbumDict())
        if (a && a->Main_Scroll_AlbumChildren && !rowTile &&
            (rowTile = firstTile(*a, *a->Main_Scroll_AlbumChildren)))
            rowAlbum = a.get();
    ASSERT_TRUE(rowTile) << "no row shows a tile";
    plat::ScrollRect& row = *rowAlbum->Main_Scroll_AlbumChildren;
    const float listBefore = panel().panel_Main_Scroll_AlbumParent->content()->anchoredPosition().y;
    const float rowBefore = row.content()->anchoredPosition().x;
    auto [rx, ry] = windowPoint(tintora::test::HeadlessApp::centreOf(*rowTile));
    sdlMouseMove(rx, ry);
    sdlWheel(-1);
    app().step(3);
    EXPECT_GT(panel().panel_Main_Scroll_AlbumParent->content()->anchoredPosition().y, listBefore);
    EXPECT_FLOAT_EQ(row.content()->anchoredPosition().x, rowBefore);
    settle();
    EXPECT_TRUE(onTop(Tintora1::PanelType::SelectionPanel));

    // A click still opens a tile: the mouse is one finger.
    plat::GameObject* again = firstTile(*rowAlbum, row);
    ASSERT_TRUE(again);
    auto [cx, cy] = windowPoint(tintora::test::HeadlessApp::centreOf(*again));
    sdlMouseMove(cx, cy);
    sdlClick(cx, cy);
    EXPECT_TRUE(waitFor([&] { return onTop(Tintora1::PanelType::GamePanel); }));
}

TEST_F(GalleryDesktop, AWideWindowShowsTheWholePortraitScreenAndClicksMapThroughTheMargins) {
    windowWidth_ = 800;
    windowHeight_ = 500;
    start(Transport::File);
    ASSERT_TRUE(settle());
    const plat::PixelRect area = window().renderer().area();
    EXPECT_EQ(area.height, 500);
    EXPECT_EQ(area.width, 281) << "9:16 of the window's height";
    EXPECT_EQ(area.x, (800 - 281) / 2);
    EXPECT_EQ(app().engine().screenSize(), (plat::Vec2f{281, 500}));
    // Every part of the canvas lies inside the screen.
    plat::GameObject* canvas = app().find("/Canvas");
    ASSERT_TRUE(canvas);
    plat::Rectf b = canvas->transform().worldBounds();
    EXPECT_NEAR(b.x, 0, 1);
    EXPECT_NEAR(b.y, 0, 1);
    EXPECT_NEAR(b.xMax(), 281, 1);
    EXPECT_NEAR(b.yMax(), 500, 1);
    // A click at a tab, in window points offset by the margin, presses that tab.
    plat::GameObject* tab = panel().List_StyleBtn[3].get();
    auto [x, y] = windowPoint(tintora::test::HeadlessApp::centreOf(*tab));
    EXPECT_GT(x, area.x);
    sdlMouseMove(x, y);
    sdlClick(x, y);
    ASSERT_TRUE(waitFor([&] { return !pager().isSlide && pager().CurrentPage() == 3; }, 600));
    EXPECT_EQ(panel().HighlightedTab(), tab);
}

} // namespace
} // namespace gallerytest
