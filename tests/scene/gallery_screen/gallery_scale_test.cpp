// A long catalogue costs a frame what a short one does: with 1,000 albums (the catalogue's
// limit) the gallery draws, and runs the per-frame work of, only the albums on screen, as
// with a dozen; on the first page and on a page in the middle, in both presentations.
#include "gallery_fixture.h"

#include "content/ObjectsFullName.h"
#include "render_headless/render_headless.h"

namespace gallerytest {
namespace {

using Tintora1::SelectionPanelEnum;

// What one frame did: graphics drawn, and album strips (rows or pages) doing their per-frame
// work (scrolling, the tile check).
struct FrameWork {
    int drawn = 0;
    size_t stripsTicking = 0;
};

class GalleryScale : public GalleryTest, public ::testing::WithParamInterface<int> {
protected:
    GalleryScale() { rendered_ = true; }

    // The built-in catalogue with `albums` in all, every one beyond the fixed two holding
    // 花园's pictures (its built-in and server lists).
    void startWithAlbums(int albums) {
        ownBuiltInAlbums();
        std::string catalogue = R"({"AlbumCategory": [{"name": "精选", "folder": "Album0"},)"
                                R"({"name": "推荐", "folder": "Album9"})";
        for (int a = 0; a < albums - 2; ++a)
            catalogue += R"(, {"name": "相册)" + std::to_string(a) + R"(", "folder": "Album3"})";
        writeBuiltIn("Album/album_config.json", catalogue + "]}");
        removeServed("Testing/album_config.json"); // the server adds nothing
        start(Transport::File);
        ASSERT_TRUE(settle());
        // Every album of the catalogue is there (besides them, the player's own My pictures).
        ASSERT_GE(gc().GetAlbumDict().size(), static_cast<size_t>(albums));
    }

    FrameWork frame() {
        app().step(3);
        FrameWork work;
        work.drawn = dynamic_cast<tintora::test::RenderedApp&>(app()).ui().graphicsDrawn();
        for (auto& [name, album] : gc().GetAlbumDict())
            for (plat::ScrollRect* strip :
                 {album->Main_Scroll_AlbumChildren.get(), album->All_Scroll_AlbumChildren.get()})
                work.stripsTicking += strip && strip->isActiveAndEnabled();
        return work;
    }
};

TEST_P(GalleryScale, AFrameDrawsAndTicksOnlyTheAlbumsOnScreen) {
    const int albums = GetParam();
    startWithAlbums(albums);
    // Bounds of a screenful, whatever the count: a page and its neighbours (the pager's
    // halved-edge test counts them on screen), their tiles, the tab strip's visible tabs,
    // the banners and the chrome; in the list, the rows its fifth-of-an-edge test counts.
    // Before, 1,000 albums drew 3,037 graphics a frame and ran every strip.
    constexpr int mostDrawn = 120;
    constexpr size_t mostPages = 3, mostRows = 10;

    const FrameWork first = frame();
    EXPECT_GT(first.drawn, 0);
    EXPECT_LE(first.drawn, mostDrawn);
    EXPECT_GE(first.stripsTicking, 1u);
    EXPECT_LE(first.stripsTicking, mostPages);

    goToPage(albums / 2);
    ASSERT_EQ(pager().CurrentPage(), albums / 2);
    const FrameWork middle = frame();
    EXPECT_LE(middle.drawn, mostDrawn);
    EXPECT_GE(middle.stripsTicking, 1u);
    EXPECT_LE(middle.stripsTicking, mostPages);
    EXPECT_TRUE(album(pageOrder().at(static_cast<size_t>(albums / 2)))->isAlubmShow_All)
        << "the page shown has its tiles";

    panel().GoPanelMain();
    ASSERT_TRUE(settle());
    const FrameWork list = frame();
    EXPECT_LE(list.drawn, mostDrawn);
    EXPECT_GE(list.stripsTicking, 1u);
    EXPECT_LE(list.stripsTicking, mostRows);
}

INSTANTIATE_TEST_SUITE_P(Albums, GalleryScale, ::testing::Values(12, 1000),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "Albums";
                         });

} // namespace
} // namespace gallerytest
