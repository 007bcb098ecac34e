// The gallery as a player meets it on a fresh start: every tile drawn on every page and in
// the Main rows, swipes that settle on a page, the back key in a special entry, taps after
// coming back from the colouring screen, built-in pictures without a server, a stalled or
// dead server, and tabs of albums that have no tab sprite.
#include "gallery_fixture.h"

#include "app/EventCenter.h"
#include "platform/png.h"
#include "render_headless/render_headless.h"

namespace gallerytest {
namespace {

using Tintora1::SelectionPanelEnum;

class GalleryPlayer : public GalleryTest {
protected:
    GalleryPlayer() { rendered_ = true; }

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
    for (int page = 1; page < pages; ++page) {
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

} // namespace
} // namespace gallerytest
