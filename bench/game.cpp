// Costs of the colouring screen on fixed pictures, on the real app with a headless
// renderer: board set-up for a raster picture and for a 2,000-shape pure-vector picture
// (first visit: SVG parse and tessellation included), one fill of a 200,000-pixel raster
// region including the texture upload, the worst near-miss search of a tap, one pinch
// frame with 300 labels mirrored, a save of a raster board (all of it, and the main
// thread's share), and the frames of a burst of fills with saving as one colours on and off.
//
// Each goal has its yardstick in the same program, so ratios come from one run:
//   BM_Yardstick_BlendedFullScreenQuad   one textured, blended 1080 x 1920 quad (GPU waited for)
//   BM_ColouringFrame / _Pinching        a frame of the built-in raster picture, GPU waited for
//                                        (_Layers: the same with layers left out, by zoom)
//   BM_Yardstick_ReadAndBareDecode       file reads + bare libspng decode into a reused buffer
//   BM_TapToPlayableRaster               the same files to a board that takes taps; the longest
//                                        set-up frame as max_frame_ms (GPU waited for) and
//                                        max_frame_cpu_ms; the first frame of play apart as
//                                        shown_frame_cpu_ms and shown_frame_ms
//   BM_Yardstick_MemsetAndUpload200k     memset of a 500 x 400 rectangle + its upload
//   BM_DoColorRaster200k                 one fill of a 500 x 400 region + its upload
//   BM_FillBurstFrames/0 vs /1           a burst of fills with saving as one colours off / on
//   BM_PureVectorFrameAtRegionLimit      a frame of a 20,000-region pure-vector board; its
//                                        set-up as setup_ms
//   BM_PictureAtLimit/0, /1              the same for a 200,000-command path and a region of
//                                        the whole board's pixels
//   BM_SaveCaptureFrame/0 vs /1          the frame capturing a save, board drawn at full / saved size,
//                                        against normal_frame_ms of the same run
// Frames wait for the GPU with a one-pixel readback before present, so they count the
// drawing and not only the CPU work of queueing it. Run with LP_NUM_THREADS=2.
#include "app/AppPrefs.h"
#include "app/BasePanel.h"
#include "app/EventCenter.h"
#include "app/LoadingItem.h"
#include "app/services/GlobalControl.h"
#include "game/GamePanel.h"
#include "model/TextureInfo.h"
#include "platform/codec.h"
#include "platform/limits.h"
#include "platform/log.h"
#include "platform/png.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "progress/HistoricalManager.h"
#include "progress/HistoricalObject.h"

#include "model/TextureInfoReader.h"

#include <benchmark/benchmark.h>
#include <spng.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

namespace stdfs = std::filesystem;
using Tintora1::GamePanel;
using Tintora1::Part;
using Tintora1::TextureInfo;
using Tintora1::Vec2;

// A raster region: the pixels of a box for which keep(x, y) holds.
Part rasterRegion(int32_t id, int32_t colorId, plat::Color32 color, int x, int y, int w, int h,
                  const std::function<bool(int, int)>& keep = {}) {
    Part p;
    p.PartId = id;
    p.ColorId = colorId;
    p.PartColor = color;
    p.MaxR = 20;
    p.PartStartPoint = Vec2(x, y);
    p.PartWidth = w;
    p.PartHeight = h;
    p.PosXMin = x;
    p.PosXMax = x + w - 1;
    p.PosYMin = y;
    p.PosYMax = y + h - 1;
    p.CenterPoint = Vec2(x + w / 2, y + h / 2);
    std::vector<uint8_t> bits(static_cast<size_t>((w * h + 7) / 8), 0);
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j)
            if (!keep || keep(x + j, y + i))
                bits[static_cast<size_t>((i * w + j) / 8)] |= static_cast<uint8_t>(1u << ((i * w + j) % 8));
    p.Base64Str = plat::encodeBase64(bits);
    return p;
}

plat::Color32 paletteColor(int k) {
    return {static_cast<uint8_t>(40 + (k * 37) % 200), static_cast<uint8_t>(40 + (k * 71) % 200),
            static_cast<uint8_t>(40 + (k * 113) % 200), 255};
}

// 400 regions tiling the board in a 20 x 20 grid, 12 colours.
std::shared_ptr<TextureInfo> tiledRaster() {
    auto info = std::make_shared<TextureInfo>();
    info->Name = "bench_raster";
    info->TexWidth = info->TexHeight = 1024;
    int id = 0;
    for (int gy = 0; gy < 20; ++gy)
        for (int gx = 0; gx < 20; ++gx, ++id) {
            const int x0 = gx * 1024 / 20, x1 = (gx + 1) * 1024 / 20;
            const int y0 = gy * 1024 / 20, y1 = (gy + 1) * 1024 / 20;
            const int colour = id % 12 + 1;
            info->PartsList.push_back(
                rasterRegion(id, colour, paletteColor(colour), x0, y0, x1 - x0, y1 - y0));
        }
    return info;
}

// columns x rows rectangles drawn in their key colours, 20 palette colours.
std::shared_ptr<TextureInfo> pureVectorGrid(int columns, int rows) {
    std::string svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="1024" height="1024" viewBox="0 0 1024 1024">)";
    std::string json = "[";
    plat::Image map;
    map.width = map.height = 1024;
    map.pixels.assign(1024u * 1024u * 4u, 0);
    char hex[16];
    for (int i = 0; i < columns * rows; ++i) {
        const int gx = i % columns, gy = i / columns;
        const int x = gx * 1024 / columns + 1, y = gy * 1024 / rows + 1;
        const int w = 1024 / columns - 2, h = 1024 / rows - 2;
        const int inset = std::min(4, h / 3);
        const plat::Color32 key{static_cast<uint8_t>(i & 0xFF), static_cast<uint8_t>((i >> 8) + 16), 77, 255};
        std::snprintf(hex, sizeof hex, "#%02X%02X%02X", key.r, key.g, key.b);
        const plat::Color32 fill = paletteColor(i % 20 + 1);
        char fillHex[16];
        std::snprintf(fillHex, sizeof fillHex, "#%02X%02X%02X", fill.r, fill.g, fill.b);
        // Rounded corners: curves for the tessellator to flatten, as real artwork has.
        svg += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
               std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" rx=\"" + std::to_string(inset) +
               "\" fill=\"" + hex + "\"/>";
        json += std::string(i ? "," : "") + "{\"X\":" + std::to_string(x + w / 2) +
                ",\"Y\":" + std::to_string(y + h / 2) + ",\"color\":\"" + hex + "\",\"colorFamily\":\"" +
                fillHex + "\",\"numberSize\":10,\"XMin\":" + std::to_string(x) +
                ",\"XMax\":" + std::to_string(x + w) + ",\"YMin\":" + std::to_string(y) +
                ",\"YMax\":" + std::to_string(y + h) + "}";
        for (int py = y + inset; py < y + h - inset; ++py)
            for (int px = x; px < x + w; ++px) {
                uint8_t* p = &map.pixels[(static_cast<size_t>(px) +
                                          static_cast<size_t>(plat::Board::flipRow(py)) * plat::Board::size) *
                                         4];
                p[0] = key.r, p[1] = key.g, p[2] = key.b, p[3] = 255;
            }
    }
    svg += "</svg>";
    json += "]";
    std::vector<uint8_t> png;
    std::string error;
    if (!plat::encodePng(map, png, error))
        return nullptr;
    return TextureInfo::CreatePureVector("bench_vector", json, svg, png, true);
}

// 2,000 rectangles (50 x 40), with rounded corners.
std::shared_ptr<TextureInfo> pureVector2000() {
    return pureVectorGrid(50, 40);
}

// The app on a headless engine over the build's resources, with a renderer.
class GameRig {
public:
    // `samples` per pixel of the screen (0 = no multisampling).
    explicit GameRig(int samples = 0) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        plat::setLogToStderr(false);
        char pattern[] = "/tmp/tintora-bench-game-XXXXXX";
        data_ = mkdtemp(pattern);
        plat::Resources::setRoot(TINTORA_RESOURCES_DIR);
        plat::setDefaultFontPath(std::string(TINTORA_RESOURCES_DIR) + "/Fonts/wqy-microhei.ttc");
        engine_ = std::make_unique<plat::Engine>(plat::EngineSettings{.fixedTimeStep = true});
        renderer_ =
            plat::Renderer::create({.headless = true, .width = 1080, .height = 1920, .samples = samples});
        if (renderer_)
            ui_ = std::make_unique<plat::UiRenderer>(*engine_, *renderer_);
        prefs_ = std::make_unique<plat::Prefs>((data_ / "prefs.json").string());
        prefs_->setInt("HelpShow", 1);
        Tintora1::SetAppPrefs(prefs_.get());
        plat::registerUiComponents();
        Tintora1::LoadingItem::Register();
        GamePanel::Register();
        engine_->instantiateTemplate("Scenes/Canvas");
        engine_->instantiateTemplate("Scenes/GamePanelCanvas");
        gc_ = engine_->createObject("GlobalControl")->addComponent<Tintora1::GlobalControl>();
        gc_->SetCacheExpiry(nullptr);
        engine_->step();
    }
    ~GameRig() {
        ui_.reset();
        renderer_.reset();
        engine_.reset();
        Tintora1::SetAppPrefs(nullptr);
        EventCenter::Clear();
        std::error_code ec;
        stdfs::remove_all(data_, ec);
    }

    bool ok() const { return renderer_ && gc_; }

    // Opens a picture and steps until its set-up is done; the frames it took.
    GamePanel* open(std::shared_ptr<TextureInfo> info, std::shared_ptr<plat::Texture> lineDraft = nullptr,
                    double* maxFrameMs = nullptr, double* maxFrameCpuMs = nullptr) {
        gc_->SetSelectedLineDarft(std::move(lineDraft));
        gc_->SetSelectedTextureInfo(info);
        gc_->SetSelectedHistoricalObject(std::make_shared<Tintora1::HistoricalObject>(
            "bench", info->Name, "Album1", info->IsPureVector, false));
        gc_->PushPanel(Tintora1::PanelType::GamePanel);
        auto* panel = dynamic_cast<GamePanel*>(gc_->uIManager->GetPanel(Tintora1::PanelType::GamePanel));
        for (int i = 0; panel && !panel->IsBoardReady() && i < 1000; ++i) {
            const FrameTime t = timedFrame();
            if (maxFrameMs)
                *maxFrameMs = std::max(*maxFrameMs, t.ms);
            if (maxFrameCpuMs)
                *maxFrameCpuMs = std::max(*maxFrameCpuMs, t.cpuMs);
        }
        return panel && panel->IsBoardReady() ? panel : nullptr;
    }
    // One frame's real and main-thread CPU time, milliseconds.
    struct FrameTime {
        double ms = 0, cpuMs = 0;
    };
    FrameTime timedFrame() {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuMs();
        frame();
        return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
                threadCpuMs() - cpuStart};
    }
    // CPU time of the calling (main) thread, milliseconds.
    static double threadCpuMs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    }
    // One whole frame: step, wait for the GPU to finish drawing (a one-pixel readback), present.
    void frame() {
        engine_->step();
        benchmark::DoNotOptimize(renderer_->readPixel(0, 0));
        renderer_->present();
    }
    void close() {
        gc_->PopPanel();
        engine_->step();
    }

    plat::Engine& engine() { return *engine_; }
    plat::Renderer& renderer() { return *renderer_; }

private:
    stdfs::path data_;
    std::unique_ptr<plat::Engine> engine_;
    std::unique_ptr<plat::Renderer> renderer_;
    std::unique_ptr<plat::UiRenderer> ui_;
    std::unique_ptr<plat::Prefs> prefs_;
    Tintora1::GlobalControl* gc_ = nullptr;
};

// Set-up of a raster picture of 400 regions: from the push to a playable board (frames
// stepped and drawn included).
void BM_InitGameRaster(benchmark::State& state) {
    GameRig rig;
    if (!rig.ok()) {
        state.SkipWithError("no headless renderer");
        return;
    }
    std::shared_ptr<TextureInfo> info = tiledRaster();
    for (auto _ : state) {
        GamePanel* panel = rig.open(info);
        if (!panel) {
            state.SkipWithError("set-up failed");
            return;
        }
        state.PauseTiming();
        rig.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InitGameRaster)->Unit(benchmark::kMillisecond);

// First set-up of a 2,000-shape pure-vector picture: parse, tessellate, bind, 200 meshes.
void BM_InitGamePureVector2000(benchmark::State& state) {
    GameRig rig;
    if (!rig.ok()) {
        state.SkipWithError("no headless renderer");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::shared_ptr<TextureInfo> info = pureVector2000();
        state.ResumeTiming();
        if (!info || !rig.open(info)) {
            state.SkipWithError("set-up failed");
            return;
        }
        state.PauseTiming();
        rig.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InitGamePureVector2000)->Unit(benchmark::kMillisecond);

// Opens the picture on the board, timing its set-up from the push to a playable board
// (setup_ms, frames included; its longest frame setup_longest_frame_ms), then times whole
// frames of the still board. False, the benchmark skipped, when the set-up fails.
bool setUpThenTimeFrames(benchmark::State& state, GameRig& rig, const std::shared_ptr<TextureInfo>& info) {
    const auto start = std::chrono::steady_clock::now();
    double longestFrame = 0;
    if (!rig.open(info, nullptr, &longestFrame)) {
        state.SkipWithError("set-up failed");
        return false;
    }
    state.counters["setup_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.counters["setup_longest_frame_ms"] = longestFrame;
    rig.frame();
    for (auto _ : state)
        rig.frame();
    state.counters["triangles"] = rig.renderer().trianglesThisFrame();
    return true;
}

// A pure-vector picture at the region limit (limits::regions, 20,000 rectangles of 6 x 8
// board pixels): its set-up from the push to a playable board (counter setup_ms, frames
// included), then one whole frame of the board, nothing moving, waited for on the GPU.
void BM_PureVectorFrameAtRegionLimit(benchmark::State& state) {
    GameRig rig;
    if (!rig.ok()) {
        state.SkipWithError("no headless renderer");
        return;
    }
    std::shared_ptr<TextureInfo> info = pureVectorGrid(160, 125);
    if (!info || info->PartsList.size() != plat::limits::regions) {
        state.SkipWithError("the picture was not made");
        return;
    }
    if (setUpThenTimeFrames(state, rig, info))
        state.counters["regions"] = static_cast<double>(info->PartsList.size());
}
BENCHMARK(BM_PureVectorFrameAtRegionLimit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

// The other limits of a picture, each opened on the board: set-up from the push to a
// playable board (setup_ms, longest frame setup_longest_frame_ms), then a whole frame.
//   /0  path commands: one region drawn by a path of limits::pathCommands commands (a
//       polygon of 200,000 corners round the board's centre)
//   /1  points per region: a raster region covering the whole 1024 x 1024 board
void BM_PictureAtLimit(benchmark::State& state) {
    GameRig rig;
    if (!rig.ok()) {
        state.SkipWithError("no headless renderer");
        return;
    }
    std::shared_ptr<TextureInfo> info;
    if (state.range(0) == 0) {
        const plat::Color32 key{200, 16, 77, 255};
        std::string d;
        d.reserve(plat::limits::pathCommands * 24);
        constexpr double pi = 3.14159265358979323846;
        char point[64];
        for (size_t i = 0; i < plat::limits::pathCommands - 1; ++i) {
            const double a =
                2 * pi * static_cast<double>(i) / static_cast<double>(plat::limits::pathCommands - 1);
            // A ragged edge, as a traced photo has: the radius wobbles between 380 and 420.
            const double r = 400 + 20 * std::sin(a * 997);
            std::snprintf(point, sizeof point, "%c%.3f %.3f", i ? 'L' : 'M', 512 + r * std::cos(a),
                          512 + r * std::sin(a));
            d += point;
        }
        d += "Z";
        const std::string svg =
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="1024" height="1024" viewBox="0 0 1024 1024"><path fill="#C8104D" d=")" +
            d + R"("/></svg>)";
        const std::string json =
            R"([{"X":512,"Y":512,"color":"#C8104D","colorFamily":"#3366CC","numberSize":40,)"
            R"("XMin":92,"XMax":932,"YMin":92,"YMax":932}])";
        plat::Image map;
        map.width = map.height = 1024;
        map.pixels.assign(1024u * 1024u * 4u, 0);
        for (int y = 0; y < 1024; ++y)
            for (int x = 0; x < 1024; ++x)
                if ((x - 512) * (x - 512) + (y - 512) * (y - 512) <= 370 * 370) {
                    uint8_t* p = &map.pixels[(static_cast<size_t>(x) + static_cast<size_t>(y) * 1024) * 4];
                    p[0] = key.r, p[1] = key.g, p[2] = key.b, p[3] = 255;
                }
        std::vector<uint8_t> png;
        std::string error;
        if (plat::encodePng(map, png, error))
            info = TextureInfo::CreatePureVector("bench_path_limit", json, svg, png, true);
    } else {
        info = std::make_shared<TextureInfo>();
        info->Name = "bench_point_limit";
        info->TexWidth = info->TexHeight = 1024;
        info->PartsList.push_back(rasterRegion(1, 1, paletteColor(1), 0, 0, 1024, 1024));
    }
    if (!info) {
        state.SkipWithError("the picture was not made");
        return;
    }
    setUpThenTimeFrames(state, rig, info);
}
BENCHMARK(BM_PictureAtLimit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

// One tap that fills a 500 x 400 region (200,000 pixels), then the colouring texture's
// upload to the GPU as the next draw makes it.
void BM_DoColorRaster200k(benchmark::State& state) {
    GameRig rig;
    if (!rig.ok()) {
        state.SkipWithError("no headless renderer");
        return;
    }
    auto info = std::make_shared<TextureInfo>();
    info->Name = "bench_big";
    info->TexWidth = info->TexHeight = 1024;
    info->PartsList.push_back(rasterRegion(1, 1, paletteColor(1), 200, 300, 500, 400));
    info->PartsList.push_back(rasterRegion(2, 1, paletteColor(1), 900, 900, 20, 20));
    GamePanel* panel = rig.open(info);
    if (!panel) {
        state.SkipWithError("set-up failed");
        return;
    }
    Part& big = info->PartsList[0];
    const plat::Vec2f tap = panel->coloringBoard->transform().localToWorld({450.5f - 512, 500.5f - 512});
    rig.engine().input().moveMouse(tap);
    rig.engine().step();
    for (auto _ : state) {
        panel->DoColor();
        benchmark::DoNotOptimize(panel->ColoringTexture()->gpuTexture(rig.renderer()));
        state.PauseTiming();
        if (!big.isColored) {
            state.SkipWithError("the tap filled nothing");
            return;
        }
        big.isColored = false;
        panel->coloredPartCount = 0;
        panel->remainPartCount = 2;
        panel->currentHistoricalObject->List_HistoricalColoring.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 200000);
}
BENCHMARK(BM_DoColorRaster200k)->Unit(benchmark::kMicrosecond);

// The worst near miss on a raster picture: 200 candidate regions whose boxes all hold the
// tap's disc but whose pixels lie outside it, so every one of the 316 points tests them all.
void BM_GetTouchPartWorstRaster(benchmark::State& state) {
    GameRig rig;
    if (!rig.ok()) {
        state.SkipWithError("no headless renderer");
        return;
    }
    auto info = std::make_shared<TextureInfo>();
    info->Name = "bench_near";
    info->TexWidth = info->TexHeight = 1024;
    for (int i = 0; i < 200; ++i) {
        // Thin frames around the centre, each a ring of a box of its own, away from the tap.
        const int m = 20 + i * 2;
        info->PartsList.push_back(
            rasterRegion(i, 1, paletteColor(1), 512 - m, 512 - m, 2 * m, 2 * m, [m](int x, int y) {
                return std::abs(x - 512) == m - 1 || std::abs(y - 512) == m - 1;
            }));
    }
    GamePanel* panel = rig.open(info);
    if (!panel) {
        state.SkipWithError("set-up failed");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(panel->GetTouchPart(Vec2(512, 512)));
    if (panel->GetTouchPart(Vec2(512, 512)))
        state.SkipWithError("the tap found a region; not the worst case");
}
BENCHMARK(BM_GetTouchPartWorstRaster)->Unit(benchmark::kMicrosecond);

// The worst near miss on the 2,000-shape picture: a tap on a shape of another colour with
// the selected colour's 100 shapes all tested at every point of the disc.
void BM_GetTouchPartWorstPureVector(benchmark::State& state) {
    GameRig rig;
    if (!rig.ok()) {
        state.SkipWithError("no headless renderer");
        return;
    }
    std::shared_ptr<TextureInfo> info = pureVector2000();
    GamePanel* panel = info ? rig.open(info) : nullptr;
    if (!panel) {
        state.SkipWithError("set-up failed");
        return;
    }
    // Shape 1 (colour 2) at the top-left; colour 1 is selected and its shapes are 20 apart.
    const Part& target = info->PartsList[1];
    const Vec2 tap(target.CenterPoint.x, plat::Board::flipRow(target.CenterPoint.y));
    for (auto _ : state)
        benchmark::DoNotOptimize(panel->GetTouchPart(tap));
    if (panel->GetTouchPart(tap))
        state.SkipWithError("the tap found a region; not the worst case");
}
BENCHMARK(BM_GetTouchPartWorstPureVector)->Unit(benchmark::kMicrosecond);

// One frame of a pinch on a picture of 300 labelled regions: the zoom, the clamp, the
// mirror onto the overlay board and the frame's drawing of the 300 labels.
void BM_PinchFrame300Labels(benchmark::State& state) {
    GameRig rig;
    if (!rig.ok()) {
        state.SkipWithError("no headless renderer");
        return;
    }
    auto info = std::make_shared<TextureInfo>();
    info->Name = "bench_pinch";
    info->TexWidth = info->TexHeight = 1024;
    for (int i = 0; i < 300; ++i) {
        const int gx = i % 20, gy = i / 20;
        info->PartsList.push_back(
            rasterRegion(i, i % 12 + 1, paletteColor(i % 12 + 1), gx * 51 + 2, gy * 51 + 180, 40, 40));
    }
    GamePanel* panel = rig.open(info);
    if (!panel) {
        state.SkipWithError("set-up failed");
        return;
    }
    plat::Input& in = rig.engine().input();
    const plat::Vec2f a = panel->coloringBoard->transform().localToWorld({-100, 0});
    const plat::Vec2f b = panel->coloringBoard->transform().localToWorld({100, 0});
    in.pressTouch(0, a);
    rig.engine().step();
    in.pressTouch(1, b);
    rig.engine().step();
    if (!panel->twoFingerDrag) {
        state.SkipWithError("the pinch did not start");
        return;
    }
    float apart = 0, step = 2;
    for (auto _ : state) {
        // Fingers move 2 pixels apart, then back together, staying within the zoom range.
        apart += step;
        if (apart > 200 || apart < 0)
            step = -step;
        in.moveTouch(0, a - plat::Vec2f{apart, 0});
        in.moveTouch(1, b + plat::Vec2f{apart, 0});
        rig.frame();
    }
    in.releaseTouch(1);
    in.releaseTouch(0);
    rig.engine().step();
}
// CPU time is the main thread's (the figure the goal is about); real time includes the wait
// for llvmpipe's threads to draw the frame.
BENCHMARK(BM_PinchFrame300Labels)->Unit(benchmark::kMicrosecond);

// A frame while a finger flings the palette strip of 24 colours back and forth, with the
// progress rings drawn (1) or hidden (0): the rings' share of the frame. Each frame waits
// for the GPU with a 1-pixel readback.
void BM_PaletteFlingFrame(benchmark::State& state) {
    GameRig rig;
    if (!rig.ok()) {
        state.SkipWithError("no headless renderer");
        return;
    }
    auto info = std::make_shared<TextureInfo>();
    info->Name = "bench_palette_fling";
    info->TexWidth = info->TexHeight = 1024;
    for (int i = 0; i < 240; ++i) {
        const int gx = i % 20, gy = i / 20;
        info->PartsList.push_back(
            rasterRegion(i, i % 24 + 1, paletteColor(i % 24 + 1), gx * 51 + 2, gy * 51 + 180, 40, 40));
    }
    GamePanel* panel = rig.open(info);
    if (!panel || !panel->container_btn_Color) {
        state.SkipWithError("set-up failed");
        return;
    }
    const bool rings = state.range(0) != 0;
    for (auto& [id, data] : panel->dict_colorBtn)
        if (plat::GameObject* button = data.btnColorObj.get()) {
            if (plat::GameObject* ring = button->findChild("img_ColorProgress"))
                ring->setActive(rings);
            panel->UpdateColorProgress(id);
        }
    plat::GameObject* strip = panel->container_btn_Color->parent();
    const std::array<plat::Vec2f, 4> corners = strip->transform().worldCorners();
    const float y = (corners[0].y + corners[1].y) / 2;
    const float left = corners[0].x + 100, right = corners[2].x - 100;
    plat::Input& in = rig.engine().input();
    in.pressTouch(0, {right, y});
    rig.engine().step();
    float x = right, step = -40;
    for (auto _ : state) {
        x += step;
        if (x < left || x > right)
            step = -step;
        in.moveTouch(0, {x, y});
        rig.engine().step();
        benchmark::DoNotOptimize(rig.renderer().readPixel(0, 0));
        rig.renderer().present();
    }
    in.releaseTouch(0);
    rig.engine().step();
}
BENCHMARK(BM_PaletteFlingFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Save of a raster board with one region coloured: the progress document, the end-of-frame
// capture of the board's 1024 x 1024 screen pixels, the half-size image, PNG and the write.
void BM_SaveRasterBoard(benchmark::State& state) {
    GameRig rig;
    if (!rig.ok()) {
        state.SkipWithError("no headless renderer");
        return;
    }
    std::shared_ptr<TextureInfo> info = tiledRaster();
    GamePanel* panel = rig.open(info);
    if (!panel) {
        state.SkipWithError("set-up failed");
        return;
    }
    panel->currentHistoricalObject->List_HistoricalColoring.push_back(info->PartsList[0].PartId);
    for (auto _ : state) {
        bool called = false;
        panel->MarkUnsaved();
        panel->startRoutine(panel->Save([&called] { called = true; }), "Save");
        // The frame whose end captures the board, then frames until the worker has written it.
        for (int i = 0; i < 10000 && !called; ++i)
            rig.engine().step();
        if (!called) {
            state.SkipWithError("the save did not call back");
            return;
        }
    }
}
BENCHMARK(BM_SaveRasterBoard)->Unit(benchmark::kMillisecond);

// A burst of 150 fills on the 400-region board, one every 4 frames, frames paced at 1/60 s
// of real time as on a phone, with saving as the player colours on (1) or off (0). Counters:
// the longest and the mean frame (work of the frame, GPU waited for by a 1-pixel read-back),
// and, with saving on, the same for the frames whose end captured the board for a save
// (counted apart), the number of saves and the time from the last fill until its record
// is on disk.
void BM_FillBurstFrames(benchmark::State& state) {
    GameRig rig;
    if (!rig.ok()) {
        state.SkipWithError("no headless renderer");
        return;
    }
    GamePanel::AutoSaveEnabled = state.range(0) != 0;
    using Clock = std::chrono::steady_clock;
    double longest = 0, total = 0, latency = 0, captureLongest = 0, captureTotal = 0;
    int frames = 0, fills = 0, captures = 0;
    for (auto _ : state) {
        std::shared_ptr<TextureInfo> info = tiledRaster();
        GamePanel* panel = rig.open(info);
        if (!panel) {
            state.SkipWithError("set-up failed");
            return;
        }
        auto frame = [&] {
            const uint64_t ticket = panel->LastSaveTicket();
            const Clock::time_point start = Clock::now();
            rig.engine().step();
            benchmark::DoNotOptimize(rig.renderer().readPixel(0, 0));
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            if (panel->LastSaveTicket() != ticket && panel->LastSaveTicket() != 0) {
                // The frame whose end drew the board offscreen for a save.
                captureLongest = std::max(captureLongest, ms);
                captureTotal += ms;
                ++captures;
            } else {
                longest = std::max(longest, ms);
                total += ms;
                ++frames;
            }
            std::this_thread::sleep_for(
                std::chrono::duration<double, std::milli>(std::max(0.0, 1000.0 / 60 - ms)));
        };
        for (int k = 0; k < 150; ++k) {
            Part* target = nullptr;
            for (Part& p : info->PartsList)
                if (!p.isColored && p.ColorId == panel->selectedColorId) {
                    target = &p;
                    break;
                }
            if (!target)
                break;
            rig.engine().input().moveMouse(panel->coloringBoard->transform().localToWorld(
                {target->CenterPoint.x + 0.5f - 512, target->CenterPoint.y + 0.5f - 512}));
            panel->DoColor();
            ++fills;
            for (int f = 0; f < 4; ++f)
                frame();
        }
        const Clock::time_point lastFill = Clock::now();
        if (GamePanel::AutoSaveEnabled) {
            while ((panel->HasUnsavedProgress() || panel->LastSaveTicket() != 0) &&
                   Clock::now() - lastFill < std::chrono::seconds(30))
                frame();
            latency += std::chrono::duration<double, std::milli>(Clock::now() - lastFill).count();
        }
        state.PauseTiming();
        rig.close();
        state.ResumeTiming();
    }
    GamePanel::AutoSaveEnabled = true;
    state.counters["longest_frame_ms"] = longest;
    state.counters["mean_frame_ms"] = frames ? total / frames : 0;
    state.counters["fills"] = fills;
    if (state.range(0)) {
        state.counters["last_fill_to_disk_ms"] = latency / static_cast<double>(state.iterations());
        state.counters["saves"] = captures;
        state.counters["longest_capture_frame_ms"] = captureLongest;
        state.counters["mean_capture_frame_ms"] = captures ? captureTotal / captures : 0;
    }
}
BENCHMARK(BM_FillBurstFrames)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// A whole file in one read.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return in ? bytes : std::vector<uint8_t>{};
}

const std::string kAlbum = std::string(TINTORA_RESOURCES_DIR) + "/Album/Album2/";
const std::string kPicture = "glass_lagoon";

// The yardstick of the board frame: one textured, blended, bilinear full-screen quad.
void BM_Yardstick_BlendedFullScreenQuad(benchmark::State& state) {
    GameRig rig;
    if (!rig.ok()) {
        state.SkipWithError("no headless renderer");
        return;
    }
    plat::Texture layer(1024, 1024);
    layer.fill({120, 160, 200, 200});
    plat::Renderer& r = rig.renderer();
    for (auto _ : state) {
        r.beginFrame({0, 0, 0, 255});
        r.drawQuad(plat::Affine2::identity(), {0, 0, 1080, 1920}, {255, 255, 255, 128}, &layer);
        benchmark::DoNotOptimize(r.readPixel(0, 0));
        r.present();
    }
}
BENCHMARK(BM_Yardstick_BlendedFullScreenQuad)->Unit(benchmark::kMillisecond)->UseRealTime();

// A raster picture open for colouring: its info, line drawing and board.
struct OpenPicture {
    std::shared_ptr<TextureInfo> info;
    GamePanel* panel = nullptr;
};

OpenPicture openBuiltIn(GameRig& rig, benchmark::State& state) {
    OpenPicture p;
    std::string error;
    const std::vector<uint8_t> json = readFile(kAlbum + "Json/" + kPicture + ".json");
    p.info = std::make_shared<TextureInfo>();
    if (json.empty() || !Tintora1::ReadRasterTextureInfo(
                            {reinterpret_cast<const char*>(json.data()), json.size()}, *p.info, error)) {
        state.SkipWithError("the built-in picture is not in this build");
        return p;
    }
    p.panel = rig.open(p.info,
                       plat::Texture::fromPng(readFile(kAlbum + "LineDraft/" + kPicture + ".png"), kPicture));
    if (!p.panel)
        state.SkipWithError("set-up failed");
    return p;
}

// A frame of the colouring screen on the built-in raster picture, nothing moving; the
// argument is the screen's samples per pixel (0 = no multisampling).
void BM_ColouringFrame(benchmark::State& state) {
    GameRig rig(static_cast<int>(state.range(0)));
    if (!rig.ok()) {
        state.SkipWithError("no headless renderer");
        return;
    }
    OpenPicture p = openBuiltIn(rig, state);
    if (!p.panel)
        return;
    rig.frame();
    for (auto _ : state)
        rig.frame();
    state.counters["triangles"] = rig.renderer().trianglesThisFrame();
    state.counters["samples"] = rig.renderer().samples();
}
BENCHMARK(BM_ColouringFrame)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// A frame of the colouring screen on a 2,000-shape pure-vector picture, nothing moving;
// the argument is the screen's samples per pixel.
void BM_ColouringFramePureVector2000(benchmark::State& state) {
    GameRig rig(static_cast<int>(state.range(0)));
    if (!rig.ok()) {
        state.SkipWithError("no headless renderer");
        return;
    }
    std::shared_ptr<TextureInfo> info = pureVector2000();
    if (!info || !rig.open(info)) {
        state.SkipWithError("set-up failed");
        return;
    }
    rig.frame();
    for (auto _ : state)
        rig.frame();
    state.counters["triangles"] = rig.renderer().trianglesThisFrame();
    state.counters["samples"] = rig.renderer().samples();
}
BENCHMARK(BM_ColouringFramePureVector2000)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same while two fingers pinch the board between 1x and about 2x.
void BM_ColouringFramePinching(benchmark::State& state) {
    GameRig rig(static_cast<int>(state.range(0)));
    if (!rig.ok()) {
        state.SkipWithError("no headless renderer");
        return;
    }
    OpenPicture p = openBuiltIn(rig, state);
    if (!p.panel)
        return;
    plat::Input& in = rig.engine().input();
    const plat::Vec2f a = p.panel->coloringBoard->transform().localToWorld({-100, 0});
    const plat::Vec2f b = p.panel->coloringBoard->transform().localToWorld({100, 0});
    in.pressTouch(0, a);
    rig.frame();
    in.pressTouch(1, b);
    rig.frame();
    float apart = 0, step = 4;
    for (auto _ : state) {
        apart += step;
        if (apart > 200 || apart < 0)
            step = -step;
        in.moveTouch(0, a - plat::Vec2f{apart, 0});
        in.moveTouch(1, b + plat::Vec2f{apart, 0});
        rig.frame();
    }
    in.releaseTouch(1);
    in.releaseTouch(0);
    rig.frame();
    state.counters["samples"] = rig.renderer().samples();
}
BENCHMARK(BM_ColouringFramePinching)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// Where a colouring frame's time goes: the frame of BM_ColouringFrame drawn with layers
// left out, at zoom 1 or 2 (second argument). First argument, the layers drawn: 0 the
// screen's background alone, 1 + the board (colouring texture), 2 + the line-art meshes
// (drawn only past the line drawing's resolution), 3 + the number labels, 4 + the rest of
// the screen (the whole frame).
void BM_ColouringFrameLayers(benchmark::State& state) {
    GameRig rig;
    if (!rig.ok()) {
        state.SkipWithError("no headless renderer");
        return;
    }
    OpenPicture p = openBuiltIn(rig, state);
    if (!p.panel)
        return;
    GamePanel* panel = p.panel;
    const int layers = static_cast<int>(state.range(0));
    if (state.range(1) > 1)
        panel->ZoomAbout(panel->coloringBoard->transform().localToWorld({0, 0}),
                         static_cast<float>(state.range(1)));
    rig.frame();
    plat::GameObject* overlay = panel->gamePanelCanvas_GamePanel.get();
    plat::GameObject* labels = panel->gamePanelCanvas_GamePanel_ColoringBoard.get();
    labels = labels ? labels->findChild("container_text_Digital") : nullptr;
    if (!overlay || !labels || !panel->rawImg_Coloring || !panel->meshFilter_LineDraft) {
        state.SkipWithError("the screen's layout changed");
        return;
    }
    if (layers < 1)
        panel->rawImg_Coloring->gameObject().setActive(false);
    if (plat::MeshRenderer* lines =
            panel->meshFilter_LineDraft->gameObject().getComponent<plat::MeshRenderer>();
        lines && layers < 2)
        lines->setEnabled(false);
    if (layers < 3)
        labels->setActive(false);
    if (layers < 4)
        for (size_t i = 0; i < overlay->childCount(); ++i)
            if (plat::GameObject* child = overlay->child(i); child && child->name() != "mask_ColoringBoard")
                child->setActive(false);
    rig.frame();
    for (auto _ : state)
        rig.frame();
    state.counters["triangles"] = rig.renderer().trianglesThisFrame();
}
BENCHMARK(BM_ColouringFrameLayers)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The yardstick of set-up: reading the picture's files and a bare libspng decode of its
// line drawing into a reused buffer.
void BM_Yardstick_ReadAndBareDecode(benchmark::State& state) {
    std::vector<uint8_t> pixels;
    for (auto _ : state) {
        const std::vector<uint8_t> json = readFile(kAlbum + "Json/" + kPicture + ".json");
        const std::vector<uint8_t> png = readFile(kAlbum + "LineDraft/" + kPicture + ".png");
        benchmark::DoNotOptimize(json.data());
        spng_ctx* ctx = spng_ctx_new(0);
        spng_set_png_buffer(ctx, png.data(), png.size());
        size_t size = 0;
        spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size);
        pixels.resize(size);
        if (spng_decode_image(ctx, pixels.data(), pixels.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0)
            state.SkipWithError("bare decode failed");
        spng_ctx_free(ctx);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_Yardstick_ReadAndBareDecode)->Unit(benchmark::kMillisecond);

// Tap to a playable board with the files in the cache: read and parse the texture info,
// read and decode the line drawing, then the board's set-up frames (GPU waited for) until it
// takes taps. max_frame_ms is the longest single frame of those; the first frame of play,
// which uploads and draws the board, is measured apart (shown_frame_cpu_ms, shown_frame_ms).
void BM_TapToPlayableRaster(benchmark::State& state) {
    GameRig rig;
    if (!rig.ok()) {
        state.SkipWithError("no headless renderer");
        return;
    }
    double maxFrameMs = 0, maxFrameCpuMs = 0, shownCpuMs = 0, shownMs = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> json = readFile(kAlbum + "Json/" + kPicture + ".json");
        auto info = std::make_shared<TextureInfo>();
        std::string error;
        if (!Tintora1::ReadRasterTextureInfo({reinterpret_cast<const char*>(json.data()), json.size()}, *info,
                                             error)) {
            state.SkipWithError("the built-in picture is not in this build");
            return;
        }
        auto lineDraft =
            plat::Texture::fromPng(readFile(kAlbum + "LineDraft/" + kPicture + ".png"), kPicture);
        GamePanel* panel = rig.open(info, lineDraft, &maxFrameMs, &maxFrameCpuMs);
        if (!panel) {
            state.SkipWithError("set-up failed");
            return;
        }
        state.PauseTiming();
        // The first frame of play, which uploads and draws the composed board: apart.
        const GameRig::FrameTime shown = rig.timedFrame();
        shownCpuMs += shown.cpuMs;
        shownMs += shown.ms;
        rig.close();
        // The line art tessellated after the board became playable is not part of the next
        // tap (a player does not open pictures every 25 ms).
        panel->WaitForDrawingWorker();
        state.ResumeTiming();
    }
    state.counters["max_frame_ms"] = maxFrameMs;
    state.counters["max_frame_cpu_ms"] = maxFrameCpuMs;
    // The first frame that shows the board (not in the timer).
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["shown_frame_cpu_ms"] = shownCpuMs / n;
    state.counters["shown_frame_ms"] = shownMs / n;
}
BENCHMARK(BM_TapToPlayableRaster)->Unit(benchmark::kMillisecond);

// The yardstick of a fill: memset of a 500 x 400 rectangle of an RGBA board buffer and the
// upload of that rectangle.
void BM_Yardstick_MemsetAndUpload200k(benchmark::State& state) {
    GameRig rig;
    if (!rig.ok()) {
        state.SkipWithError("no headless renderer");
        return;
    }
    plat::Texture board(1024, 1024);
    board.gpuTexture(rig.renderer());
    std::span<uint8_t> px = board.data();
    uint8_t value = 0;
    for (auto _ : state) {
        ++value;
        for (int y = 300; y < 700; ++y)
            std::memset(&px[(static_cast<size_t>(y) * 1024 + 200) * 4], value, 500 * 4);
        board.apply({200, 300, 500, 400});
        benchmark::DoNotOptimize(board.gpuTexture(rig.renderer()));
    }
    state.SetItemsProcessed(state.iterations() * 200000);
}
BENCHMARK(BM_Yardstick_MemsetAndUpload200k)->Unit(benchmark::kMicrosecond);

// The main thread's share of a save: the frame whose end draws the board offscreen and
// reads it back, handing it to the worker (the GPU waited for by a 1-pixel read-back), with
// the board drawn at full size for the worker to halve (0) or at the saved size (1). The
// built-in picture with its line drawing; normal_frame_ms is a frame without a save,
// measured in the same run.
void BM_SaveCaptureFrame(benchmark::State& state) {
    GameRig rig;
    if (!rig.ok()) {
        state.SkipWithError("no headless renderer");
        return;
    }
    OpenPicture p = openBuiltIn(rig, state);
    if (!p.panel)
        return;
    GamePanel* panel = p.panel;
    GamePanel::AutoSaveEnabled = false;
    GamePanel::HalfSizeCaptureEnabled = state.range(0) != 0;
    panel->currentHistoricalObject->List_HistoricalColoring.push_back(p.info->PartsList[0].PartId);
    Tintora1::ProgressSaver& saver = panel->engine()
                                         .find("GlobalControl")
                                         ->getComponent<Tintora1::GlobalControl>()
                                         ->historicalManager->Saver();
    using Clock = std::chrono::steady_clock;
    double normal = 0;
    for (auto _ : state) {
        panel->MarkUnsaved();
        panel->SaveNow();
        rig.engine().step();
        benchmark::DoNotOptimize(rig.renderer().readPixel(0, 0));
        state.PauseTiming();
        saver.waitIdle(std::chrono::seconds(30));
        const Clock::time_point start = Clock::now();
        rig.engine().step();
        benchmark::DoNotOptimize(rig.renderer().readPixel(0, 0));
        normal += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.ResumeTiming();
    }
    GamePanel::AutoSaveEnabled = true;
    GamePanel::HalfSizeCaptureEnabled = true;
    state.counters["normal_frame_ms"] = normal / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SaveCaptureFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
