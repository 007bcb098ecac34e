// Gallery parts: the per-frame cost of the nested scroll views (the All pager sliding with
// its album pages, each running its tile check every frame) and merging an album catalogue.
#include <benchmark/benchmark.h>

#include <string>

#include "content/Album.h"
#include "gallery/VHScrollRect.h"
#include "model/JsonParserManager.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace {

using Tintora1::SelectionPanelEnum;
using Tintora1::VHScrollRect;

void BM_PagerFrame(benchmark::State& state) {
    plat::LogCapture quiet;
    const int pages = static_cast<int>(state.range(0));
    plat::Engine engine{plat::EngineSettings{.fixedTimeStep = true}};
    plat::GameObject* view = engine.createObject("scroll_AlbumParent");
    view->transform().setSize({1080, 1920});
    plat::GameObject* content = engine.createObject("Content", view);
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
        tiles->transform().setSize({1080, 4000});
        auto* child = page->addComponent<VHScrollRect>();
        child->setContent(tiles);
        child->SetAsChildren(SelectionPanelEnum::All, pager);
        child->InjectScroll_ChildrenDragEvent([&checks](SelectionPanelEnum) { ++checks; });
    }
    int target = 0;
    for (auto _ : state) {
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

void BM_ParseAlbumData(benchmark::State& state) {
    const int albums = static_cast<int>(state.range(0));
    std::string json = R"({"AlbumCategory": [)";
    for (int i = 0; i < albums; ++i)
        json += (i ? "," : "") + std::string(R"({"name": "album )") + std::to_string(i) +
                R"(", "folder": "Album)" + std::to_string(i) + R"("})";
    json += "]}";
    for (auto _ : state) {
        Tintora1::AlbumDict dict;
        benchmark::DoNotOptimize(Tintora1::JsonParserManager::ParseAlbumData(json, dict));
        benchmark::DoNotOptimize(dict.size());
    }
    state.SetItemsProcessed(state.iterations() * albums);
}
BENCHMARK(BM_ParseAlbumData)->Arg(12)->Arg(200);

} // namespace
