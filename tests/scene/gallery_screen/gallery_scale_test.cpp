// A long catalogue costs a frame what a short one does: with 1,000 albums (the catalogue's
// limit) the gallery draws, and runs the per-frame work of, only the albums on screen, as
// with a dozen; on the first page and on a page in the middle, in both presentations, still
// and dragged. The engine's own walks (behaviours called, layouts run) stay as bounded.
#include "gallery_fixture.h"

#include "content/ObjectsFullName.h"
#include "render_headless/render_headless.h"

namespace gallerytest {
namespace {

using Tintora1::SelectionPanelEnum;

// What one frame did: graphics drawn, album strips (rows or pages) doing their per-frame
// work (scrolling, the tile check), and what the engine walked: behaviours it called
// (update and late update), layouts it ran and objects its draw walk went into.
struct FrameWork {
    int drawn = 0;
    size_t stripsTicking = 0;
    size_t updatesCalled = 0;
    size_t layoutsRun = 0;
    size_t drawWalkVisits = 0;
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

    FrameWork frame(int steps = 3) {
        app().step(steps);
        FrameWork work;
        work.drawn = dynamic_cast<tintora::test::RenderedApp&>(app()).ui().graphicsDrawn();
        const plat::Engine::FrameStats& stats = app().engine().frameStats();
        work.updatesCalled = stats.updatesCalled;
        work.layoutsRun = stats.layoutsRun;
        work.drawWalkVisits = stats.drawWalkVisits;
        for (auto& [name, album] : gc().GetAlbumDict())
            for (plat::ScrollRect* strip :
                 {album->Main_Scroll_AlbumChildren.get(), album->All_Scroll_AlbumChildren.get()})
                work.stripsTicking += strip && strip->isActiveAndEnabled();
        return work;
    }

    // The most a frame did while a finger drags from `from` by `step` a frame (the container's
    // content moving over all its rows or pages); released and settled after.
    FrameWork dragging(plat::Vec2f from, plat::Vec2f step) {
        FrameWork most;
        app().press(from);
        for (int i = 1; i <= 6; ++i) {
            app().move({from.x + step.x * static_cast<float>(i), from.y + step.y * static_cast<float>(i)});
            const FrameWork work = frame(1);
            most.drawn = std::max(most.drawn, work.drawn);
            most.updatesCalled = std::max(most.updatesCalled, work.updatesCalled);
            most.layoutsRun = std::max(most.layoutsRun, work.layoutsRun);
            most.drawWalkVisits = std::max(most.drawWalkVisits, work.drawWalkVisits);
        }
        app().input().releaseTouch(0);
        EXPECT_TRUE(settle());
        return most;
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
    // What the engine walks a frame: the behaviours with per-frame work on screen (strips,
    // panels, the global control) and the layouts something reached. Before, 1,000 albums
    // called a thousand behaviours a frame (every tab's button) and laid out the whole scene.
    constexpr size_t mostUpdates = 40, mostLayouts = 10;
    // The draw walk goes into what can reach the screen's masks: the chrome, the strips on
    // screen and their tiles. Before, it went through every page, row and tab (and their
    // children) of 1,000 albums, outside the masks as much as inside.
    constexpr size_t mostVisits = 200;
    auto boundedWalks = [&](const FrameWork& work, const char* where) {
        EXPECT_GE(work.updatesCalled, 1u) << where;
        EXPECT_LE(work.updatesCalled, mostUpdates) << where;
        EXPECT_LE(work.layoutsRun, mostLayouts) << where;
        EXPECT_GE(work.drawWalkVisits, 1u) << where;
        EXPECT_LE(work.drawWalkVisits, mostVisits) << where;
    };

    const FrameWork first = frame();
    EXPECT_GT(first.drawn, 0);
    EXPECT_LE(first.drawn, mostDrawn);
    EXPECT_GE(first.stripsTicking, 1u);
    EXPECT_LE(first.stripsTicking, mostPages);
    boundedWalks(first, "first page");

    goToPage(albums / 2);
    ASSERT_EQ(pager().CurrentPage(), albums / 2);
    const FrameWork middle = frame();
    EXPECT_LE(middle.drawn, mostDrawn);
    EXPECT_GE(middle.stripsTicking, 1u);
    EXPECT_LE(middle.stripsTicking, mostPages);
    EXPECT_TRUE(album(pageOrder().at(static_cast<size_t>(albums / 2)))->isAlubmShow_All)
        << "the page shown has its tiles";
    boundedWalks(middle, "middle page");
    // A short drag of the pager, back to the same page: its content moves, nothing is laid out again.
    const FrameWork pagerDrag = dragging({900, 600}, {-30, 0});
    EXPECT_LE(pagerDrag.drawn, mostDrawn);
    boundedWalks(pagerDrag, "dragging the pager");
    EXPECT_EQ(pager().CurrentPage(), albums / 2);

    panel().GoPanelMain();
    ASSERT_TRUE(settle());
    const FrameWork list = frame();
    EXPECT_LE(list.drawn, mostDrawn);
    EXPECT_GE(list.stripsTicking, 1u);
    EXPECT_LE(list.stripsTicking, mostRows);
    boundedWalks(list, "list");
    // The list dragged up: its content moves over the rows.
    const FrameWork listDrag = dragging({540, 700}, {0, 40});
    EXPECT_LE(listDrag.drawn, mostDrawn);
    boundedWalks(listDrag, "dragging the list");
}

INSTANTIATE_TEST_SUITE_P(Albums, GalleryScale, ::testing::Values(12, 1000),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "Albums";
                         });

} // namespace
} // namespace gallerytest
