// Gallery parts: the per-frame cost of the nested scroll views (the All pager sliding with
// its album pages, each running its tile check every frame), of one album's tile visibility
// check, and merging an album catalogue.
#include <benchmark/benchmark.h>

#include <string>

#include "app/services/JsonParserManager.h"
#include "content/Album.h"
#include "gallery/AlbumTiles.h"
#include "gallery/TextureItem.h"
#include "gallery/VHScrollRect.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace {

using Tintora1::SelectionPanelEnum;
using Tintora1::VHScrollRect;

// Times one engine step with a slide always under way. The argument is the number of pages, each a
// child scroll view nested in the pager.
void BM_PagerFrame(benchmark::State& state) {
    plat::LogCapture quiet;
    const int pages = static_cast<int>(state.range(0));
    plat::Engine engine{plat::EngineSettings{.fixedTimeStep = true}};
    plat::GameObject* view = engine.createObject("scroll_AlbumParent");
    view->transform().setSize({1080, 1920});
    plat::GameObject* content = engine.createObject("Content", view);
    // Anchors and pivot at the left middle make the content extend rightwards from the view's left
    // edge: 12 pages are 12,960 wide.
    content->transform().setAnchorMin({0, 0.5f});
    content->transform().setAnchorMax({0, 0.5f});
    content->transform().setPivot({0, 0.5f});
    content->transform().setSize({1080.0f * pages, 1920});
    auto* pager = view->addComponent<VHScrollRect>();
    pager->setContent(content);
    pager->SetAsParent(SelectionPanelEnum::All, true);
    long checks = 0;
    for (int i = 0; i < pages; ++i) {
        plat::GameObject* page = engine.createObject("page", content);
        page->transform().setSize({1080, 1920});
        plat::GameObject* tiles = engine.createObject("Content", page);
        // Taller than its 1920 page, so each child has 2080 of its own to scroll.
        tiles->transform().setSize({1080, 4000});
        auto* child = page->addComponent<VHScrollRect>();
        child->setContent(tiles);
        child->SetAsChildren(SelectionPanelEnum::All, pager);
        // Only counts the calls, so the time measured is that of the scroll views and not of any
        // tile work.
        child->InjectScroll_ChildrenDragEvent([&checks](SelectionPanelEnum) { ++checks; });
    }
    int target = 0;
    for (auto _ : state) {
        // A new slide starts only once the last has ended, so no slide is cut short. With 12 pages
        // the targets run 3, 6, 9, 0 and repeat; with 40 they reach every page in turn, as 3 does
        // not divide 40.
        if (!pager->isSlide) {
            target = (target + 3) % pages;
            pager->SlideToPageIndex(target, true);
        }
        engine.step();
    }
    benchmark::DoNotOptimize(checks);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PagerFrame)->Arg(12)->Arg(40);

// One frame's tile visibility check of an All page holding n tiles, scrolled so that none is
// on screen: the steady cost every on-screen album pays per frame (tiles already shown or
// already released change nothing).
void BM_CheckTextureItem(benchmark::State& state) {
    plat::LogCapture quiet;
    const int n = static_cast<int>(state.range(0));
    plat::Engine engine{plat::EngineSettings{.fixedTimeStep = true}};
    plat::GameObject* view = engine.createObject("scroll_Children");
    view->transform().setSize({1080, 1920});
    plat::GameObject* content = engine.createObject("Content", view);
    content->transform().setAnchorMin({0, 1});
    content->transform().setAnchorMax({0, 1});
    content->transform().setPivot({0, 1});
    // Two tiles to a row of 520, plus one spare row: 20 tiles give 11 rows, 5720 high.
    content->transform().setSize({1080, (n / 2 + 1) * 520.0f});
    // Moves the content's top edge up by nine rows more than its height. For 20 tiles that is
    // 10,400 against 5720, leaving the bottom edge 4680 above the view's top; the gap is the same
    // for any n.
    content->transform().setAnchoredPosition({0, (n / 2 + 10) * 520.0f});
    auto* scroll = view->addComponent<plat::ScrollRect>();
    scroll->setContent(content);
    scroll->setHorizontal(false);
    Tintora1::Album album(Tintora1::AlbumCategory::Normal, "album", "Album1");
    album.SetPanel_All_Scroll_AlbumChildren(scroll);
    for (int i = 0; i < n; ++i) {
        const std::string name = "p" + std::to_string(i);
        auto tile =
            std::make_shared<Tintora1::TextureItem>("album", "Album1", name, false, false, false, true,
                                                    content, content, Tintora1::StyleSort::MengMei);
        // Integer division pairs the tiles into rows, with y negative as it runs down from the
        // content's top. Tile 3 is column 1, row 1, at (800, -800).
        const plat::Vec2f at{(i % 2) * 520.0f + 280, -(i / 2) * 520.0f - 280};
        tile->SetTextureItemPosition(at, {at.x, at.y, 0}, at, {at.x, at.y, 0});
        album.Dict_TextureItem.insert(name, std::move(tile));
    }
    // Runs once before the loop, so that only the repeated scroll check is timed.
    AlbumShow(album, SelectionPanelEnum::All);
    for (auto _ : state)
        AlbumChildrenScrollDragEvent(album, SelectionPanelEnum::All);
    // Counting n items per iteration gives a rate per tile, which makes the 20 and 200 runs
    // comparable.
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CheckTextureItem)->Arg(20)->Arg(200);

// Builds the catalogue text once, outside the loop, with a distinct name and folder for each
// album: "album 0" in "Album0", and so on.
void BM_ParseAlbumData(benchmark::State& state) {
    const int albums = static_cast<int>(state.range(0));
    std::string json = R"({"AlbumCategory": [)";
    for (int i = 0; i < albums; ++i)
        json += (i ? "," : "") + std::string(R"({"name": "album )") + std::to_string(i) +
                R"(", "folder": "Album)" + std::to_string(i) + R"("})";
    json += "]}";
    for (auto _ : state) {
        // A new dictionary each time, so every pass adds all the albums instead of meeting those
        // of the pass before. Making and destroying it is part of the measured time.
        Tintora1::AlbumDict dict;
        benchmark::DoNotOptimize(Tintora1::JsonParserManager::ParseAlbumData(json, dict));
        benchmark::DoNotOptimize(dict.size());
    }
    state.SetItemsProcessed(state.iterations() * albums);
}
BENCHMARK(BM_ParseAlbumData)->Arg(12)->Arg(200);

} // namespace
