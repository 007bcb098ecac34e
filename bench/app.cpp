// Costs of the app frame's per-frame services on fixed inputs: lending out and taking back
// a gallery's worth of pooled tiles, broadcasting a notice to a dozen listeners, and
// looking texts up in the localisation table.
#include "app/CsvTable.h"
#include "app/EventCenter.h"
#include "app/PoolManager.h"
#include "platform/resources.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace stdfs = std::filesystem;

// A resource root holding one tile-like template: a root with four children.
class TileTemplate {
public:
    TileTemplate() {
        char pattern[] = "/tmp/tintora-bench-app-XXXXXX";
        root_ = mkdtemp(pattern);
        stdfs::create_directories(root_ / "SelectionPrefabs");
        std::ofstream(root_ / "SelectionPrefabs/item_Texture.json")
            << R"({"name": "item_Texture", "rect": {"sizeDelta": [300, 300]}, "children": [
                 {"name": "img_Line"}, {"name": "img_Coloring"}, {"name": "img_Lock"}, {"name": "text_Name"}]})";
        previous_ = plat::Resources::root();
        plat::Resources::setRoot(root_.string());
    }
    ~TileTemplate() {
        plat::Resources::setRoot(previous_);
        stdfs::remove_all(root_);
    }

private:
    stdfs::path root_;
    std::string previous_;
};

// One scroll step of the gallery: 60 tiles handed out under a page and all taken back.
void BM_PoolSpawnUnSpawn60(benchmark::State& state) {
    TileTemplate files;
    plat::Engine engine;
    Tintora1::PoolManager pool(nullptr, engine);
    plat::GameObject* page = engine.createObject("page");
    const std::string path = "SelectionPrefabs/item_Texture";
    for (auto _ : state) {
        for (int i = 0; i < 60; ++i)
            benchmark::DoNotOptimize(pool.Spawn(path, page));
        pool.UnSpawnAll(path);
    }
    state.SetItemsProcessed(state.iterations() * 60);
}
BENCHMARK(BM_PoolSpawnUnSpawn60);

struct Receiver {
    int sum = 0;
    void Roll(int page, std::string album) { sum += page + static_cast<int>(album.size()); }
};

void BM_BroadcastToTwelveListeners(benchmark::State& state) {
    EventCenter::Clear();
    std::vector<Receiver> receivers(12);
    for (Receiver& r : receivers)
        EventCenter::AddListener(EventDefine::ScrollViewRoll,
                                 CallBack<int, std::string>(&r, &Receiver::Roll));
    for (auto _ : state)
        EventCenter::Broadcast(EventDefine::ScrollViewRoll, 2, std::string("精选"));
    benchmark::DoNotOptimize(receivers[0].sum);
    EventCenter::Clear();
}
BENCHMARK(BM_BroadcastToTwelveListeners);

void BM_LocalisationLookup(benchmark::State& state) {
    std::string text = "key,zh-CN,en-US\n";
    for (int i = 0; i < 200; ++i)
        text +=
            "label_" + std::to_string(i) + ",文字" + std::to_string(i) + ",Text " + std::to_string(i) + "\n";
    Tintora1::CsvTable table = Tintora1::CsvTable::CreateCsvTable("Localization", text);
    int i = 0;
    for (auto _ : state) {
        const Tintora1::CsvRow* row = table.Get("label_" + std::to_string(i++ % 200));
        benchmark::DoNotOptimize(row->Get("en-US"));
    }
}
BENCHMARK(BM_LocalisationLookup);

} // namespace
