// Costs of the completed screen on the real app with a headless renderer: a whole replay
// of a 400-region raster picture (two frames a region, each painted region uploads the
// full 1024 x 1024 layer), and a save to the gallery once the replay is over (capture of
// the picture's 1024 x 1024 screen pixels, PNG and the write). The timelapse of a 50- and a
// 200-region picture (a grid with a line drawing) is measured alone: every frame drawn and
// encoded and the file assembled, with the file's size as a counter.
#include "app/AppPrefs.h"
#include "app/EventCenter.h"
#include "app/LoadingItem.h"
#include "app/services/GlobalControl.h"
#include "completion/CompletedPanel.h"
#include "completion/Timelapse.h"
#include "model/TextureInfo.h"
#include "platform/codec.h"
#include "platform/fs.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "progress/HistoricalObject.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

namespace stdfs = std::filesystem;
using Tintora1::CompletedPanel;
using Tintora1::Part;
using Tintora1::TextureInfo;
using Tintora1::Vec2;

// 400 full square regions of 51 x 51 pixels tiling a 1024 x 1024 picture.
std::shared_ptr<TextureInfo> tiledRaster() {
    auto info = std::make_shared<TextureInfo>();
    info->Name = "bench_done_raster";
    info->TexWidth = info->TexHeight = 1024;
    const int side = 51;
    std::vector<uint8_t> bits(static_cast<size_t>((side * side + 7) / 8), 0xFF);
    const std::string mask = plat::encodeBase64(bits);
    int id = 0;
    for (int gy = 0; gy < 20; ++gy)
        for (int gx = 0; gx < 20; ++gx) {
            Part p;
            p.PartId = ++id;
            p.ColorId = 1 + id % 12;
            p.PartColor = {static_cast<uint8_t>(40 + (id * 37) % 200),
                           static_cast<uint8_t>(40 + (id * 71) % 200),
                           static_cast<uint8_t>(40 + (id * 113) % 200), 255};
            p.PartStartPoint = Vec2(gx * side, gy * side);
            p.PartWidth = p.PartHeight = side;
            p.PosXMin = gx * side;
            p.PosXMax = gx * side + side - 1;
            p.PosYMin = gy * side;
            p.PosYMax = gy * side + side - 1;
            p.CenterPoint = Vec2(gx * side + side / 2, gy * side + side / 2);
            p.Base64Str = mask;
            info->PartsList.push_back(p);
        }
    return info;
}

// The app on a headless engine over the build's resources, with a renderer.
class CompletedRig {
public:
    CompletedRig() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        plat::setLogToStderr(false);
        char pattern[] = "/tmp/tintora-bench-completion-XXXXXX";
        data_ = mkdtemp(pattern);
        previousRoot_ = plat::fs::dataRoot();
        plat::fs::setDataRoot(data_.string());
        plat::Resources::setRoot(TINTORA_RESOURCES_DIR);
        plat::setDefaultFontPath(std::string(TINTORA_RESOURCES_DIR) + "/Fonts/wqy-microhei.ttc");
        engine_ = std::make_unique<plat::Engine>(plat::EngineSettings{.fixedTimeStep = true});
        renderer_ = plat::Renderer::create({.headless = true, .width = 1080, .height = 1920});
        if (renderer_)
            ui_ = std::make_unique<plat::UiRenderer>(*engine_, *renderer_);
        prefs_ = std::make_unique<plat::Prefs>((data_ / "prefs.json").string());
        Tintora1::SetAppPrefs(prefs_.get());
        plat::registerUiComponents();
        Tintora1::LoadingItem::Register();
        CompletedPanel::Register();
        engine_->instantiateTemplate("Scenes/Canvas");
        engine_->instantiateTemplate("Scenes/GamePanelCanvas");
        gc_ = engine_->createObject("GlobalControl")->addComponent<Tintora1::GlobalControl>();
        gc_->SetCacheExpiry(nullptr);
        engine_->step();
    }
    ~CompletedRig() {
        ui_.reset();
        renderer_.reset();
        engine_.reset();
        Tintora1::SetAppPrefs(nullptr);
        EventCenter::Clear();
        plat::fs::setDataRoot(previousRoot_);
        std::error_code ec;
        stdfs::remove_all(data_, ec);
    }

    bool ok() const { return renderer_ && gc_; }

    // Selects a finished picture and pushes the completed screen (the replay starts).
    CompletedPanel* open(std::shared_ptr<TextureInfo> info) {
        auto record =
            std::make_shared<Tintora1::HistoricalObject>("bench", info->Name, "Album1", false, false);
        for (const Part& p : info->PartsList)
            record->List_HistoricalColoring.push_back(p.PartId);
        gc_->SetSelectedTextureInfo(info);
        gc_->SetSelectedHistoricalObject(record);
        gc_->PushPanel(Tintora1::PanelType::CompletedPanel);
        return dynamic_cast<CompletedPanel*>(gc_->uIManager->GetPanel(Tintora1::PanelType::CompletedPanel));
    }
    // Steps drawn frames until the replay is over; false if it never ends.
    bool finish(const CompletedPanel& panel) {
        for (int i = 0; i < 2000 && !panel.isDisplayed; ++i)
            engine_->step();
        return panel.isDisplayed;
    }

    plat::Engine& engine() { return *engine_; }

private:
    stdfs::path data_;
    std::string previousRoot_;
    std::unique_ptr<plat::Engine> engine_;
    std::unique_ptr<plat::Renderer> renderer_;
    std::unique_ptr<plat::UiRenderer> ui_;
    std::unique_ptr<plat::Prefs> prefs_;
    Tintora1::GlobalControl* gc_ = nullptr;
};

// A whole replay of 400 raster regions, from the replay button to the last region (about
// 800 drawn frames); the mask decoding is done once before.
void BM_ReplayRaster400(benchmark::State& state) {
    CompletedRig rig;
    if (!rig.ok()) {
        state.SkipWithError("no headless renderer");
        return;
    }
    CompletedPanel* panel = rig.open(tiledRaster());
    if (!panel || !rig.finish(*panel)) {
        state.SkipWithError("the first replay did not finish");
        return;
    }
    for (auto _ : state) {
        panel->DisplayProcess();
        if (!rig.finish(*panel)) {
            state.SkipWithError("the replay did not finish");
            return;
        }
    }
}
BENCHMARK(BM_ReplayRaster400)->Unit(benchmark::kMillisecond);

// A save after the replay: the end-of-frame capture, PNG encoding and the file write.
void BM_SaveAsPicture(benchmark::State& state) {
    CompletedRig rig;
    if (!rig.ok()) {
        state.SkipWithError("no headless renderer");
        return;
    }
    CompletedPanel* panel = rig.open(tiledRaster());
    if (!panel || !rig.finish(*panel)) {
        state.SkipWithError("the replay did not finish");
        return;
    }
    for (auto _ : state) {
        panel->SaveAsPicture();
        rig.engine().step(); // shows the saving text, notes the finished replay
        rig.engine().step(); // captures this frame and writes the file
    }
}
BENCHMARK(BM_SaveAsPicture)->Unit(benchmark::kMillisecond);

// `count` square regions in a near-square grid over a 1024 x 1024 picture, 12 colours, and a
// line drawing of the grid's lines, 4 pixels wide.
std::shared_ptr<TextureInfo> gridRaster(int count, std::shared_ptr<plat::Texture>& lineDraft) {
    auto info = std::make_shared<TextureInfo>();
    info->Name = "bench_timelapse_" + std::to_string(count);
    info->TexWidth = info->TexHeight = 1024;
    int columns = 1;
    while (columns * columns < count)
        ++columns;
    const int cell = 1024 / columns;
    std::vector<uint8_t> bits(static_cast<size_t>((cell * cell + 7) / 8), 0xFF);
    const std::string mask = plat::encodeBase64(bits);
    for (int id = 1; id <= count; ++id) {
        const int gx = (id - 1) % columns, gy = (id - 1) / columns;
        Part p;
        p.PartId = id;
        p.ColorId = 1 + id % 12;
        p.PartColor = {static_cast<uint8_t>(40 + (id % 12) * 17), static_cast<uint8_t>(200 - (id % 12) * 13),
                       static_cast<uint8_t>(90 + (id % 12) * 11), 255};
        p.PartStartPoint = Vec2(gx * cell, gy * cell);
        p.PartWidth = p.PartHeight = cell;
        p.PosXMin = gx * cell;
        p.PosXMax = gx * cell + cell - 1;
        p.PosYMin = gy * cell;
        p.PosYMax = gy * cell + cell - 1;
        p.CenterPoint = Vec2(gx * cell + cell / 2, gy * cell + cell / 2);
        p.Base64Str = mask;
        info->PartsList.push_back(p);
    }
    info->ParseParts();
    lineDraft = std::make_shared<plat::Texture>(1024, 1024, plat::TextureFormat::RGBA32);
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 1024; ++x)
            if (x % cell < 4 || y % cell < 4)
                lineDraft->setPixel(x, y, {30, 30, 30, 255});
    return info;
}

void BM_Timelapse(benchmark::State& state) {
    std::shared_ptr<plat::Texture> lineDraft;
    const auto info = gridRaster(static_cast<int>(state.range(0)), lineDraft);
    std::vector<int32_t> order;
    for (const Part& p : info->PartsList)
        order.push_back(p.PartId);
    size_t bytes = 0;
    int frames = 0;
    for (auto _ : state) {
        std::string error;
        auto timelapse = Tintora1::Timelapse::Create(*info, order, lineDraft.get(), error);
        if (!timelapse) {
            state.SkipWithError(error.c_str());
            return;
        }
        while (!timelapse->AllFramesAdded())
            if (!timelapse->AddNextFrame(error)) {
                state.SkipWithError(error.c_str());
                return;
            }
        std::vector<uint8_t> webp;
        if (!timelapse->Finish(webp, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        bytes = webp.size();
        frames = timelapse->FrameCount();
        benchmark::DoNotOptimize(webp.data());
    }
    state.counters["file_KiB"] = static_cast<double>(bytes) / 1024.0;
    state.counters["frames"] = frames;
}
BENCHMARK(BM_Timelapse)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
