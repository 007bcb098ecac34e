// The gallery screen on the real app with a headless renderer: a gallery of 1,000 pictures
// over 10 albums (catalogue and picture lists generated here, line drawings served from
// files), flung through. Each iteration is one drawn frame; a fling (a drag of 12 frames
// and its release) starts every 40 frames.
//   BM_GalleryPagerFling  the All pager, page by page to the end and back
//   BM_GalleryStripFling  the Main presentation: the list up and down, the strips sideways
//   BM_GalleryAlbums/N    the pager over its first pages with N albums of 10 pictures
// Each frame waits for the GPU (one pixel read back) before it is counted. Counters: update_ms (input,
// updates, routines, visibility passes, tweens, layouts) and render_ms (drawing) per frame; tiles_made, the
// tile objects the pool created in total, against tiles_on_screen_max, the most in use at once;
// graphics_drawn in the last frame.
#include "app/AppPrefs.h"
#include "app/EventCenter.h"
#include "app/PoolManager.h"
#include "app/SubPool.h"
#include "app/services/GlobalControl.h"
#include "content/Album.h"
#include "content/ObjectsFullName.h"
#include "gallery/SelectionPanel.h"
#include "gallery/VHScrollRect.h"
#include "main/start/StartApp.h"
#include "platform/fs.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/png.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/ui.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

namespace stdfs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int defaultAlbums = 10;
constexpr int defaultPicturesPerAlbum = 100;

void writeText(const stdfs::path& file, const std::string& text) {
    stdfs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A 1,000-picture gallery: the built-in catalogue and picture lists in a resource root of
// its own (linking everything else of the build's resources), one line drawing served as
// every picture's from a file:/// pack, adverts off.
class GalleryRig {
public:
    // The recommended album holds the first two pictures of each of the first
    // `recommendedAlbums` albums (all of them when negative).
    explicit GalleryRig(int albumCount = defaultAlbums, int picturesPerAlbum = defaultPicturesPerAlbum,
                        int recommendedAlbums = -1)
        : albumCount_(albumCount), picturesPerAlbum_(picturesPerAlbum),
          recommendedAlbums_(recommendedAlbums < 0 ? albumCount : recommendedAlbums) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        plat::setLogToStderr(false);
        char pattern[] = "/tmp/tintora-bench-gallery-XXXXXX";
        dir_ = mkdtemp(pattern);
        makeContent();
        previousDataRoot_ = plat::fs::dataRoot();
        plat::fs::setDataRoot((dir_ / "data").string());
        plat::Resources::setRoot((dir_ / "res").string());
        plat::setDefaultFontPath(std::string(TINTORA_RESOURCES_DIR) + "/Fonts/wqy-microhei.ttc");
        Tintora1::ObjectsFullName::SetContentBase("file://" + (dir_ / "pack").string() + "/");

        engine_ = std::make_unique<plat::Engine>(plat::EngineSettings{.fixedTimeStep = true});
        // Frame phases for the split of a frame's time: these run before the renderer's own hooks.
        engine_->addFrameHook(plat::FramePhase::BeginFrame, [this] { frameStart_ = Clock::now(); });
        engine_->addFrameHook(plat::FramePhase::Render, [this] { renderStart_ = Clock::now(); });
        renderer_ = plat::Renderer::create({.headless = true, .width = 1080, .height = 1920});
        if (renderer_)
            ui_ = std::make_unique<plat::UiRenderer>(*engine_, *renderer_);
        engine_->addFrameHook(plat::FramePhase::Present, [this] {
            // The frame is done when the GPU is: one pixel read back waits for it.
            if (renderer_) {
                benchmark::DoNotOptimize(renderer_->readPixel(0, 0));
                renderer_->present();
            }
            const auto now = Clock::now();
            updateSeconds_ += std::chrono::duration<double>(renderStart_ - frameStart_).count();
            renderSeconds_ += std::chrono::duration<double>(now - renderStart_).count();
            ++frames_;
        });
        plat::pollFetcherEachFrame(*engine_);
        prefs_ = std::make_unique<plat::Prefs>((dir_ / "data" / "prefs.json").string());
        Tintora1::SetAppPrefs(prefs_.get());
        gc_ = Tintora1::StartApp(*engine_);
        if (gc_) {
            gc_->SetCacheExpiry(nullptr);
            panel_ = dynamic_cast<Tintora1::SelectionPanel*>(
                gc_->uIManager->GetPanel(Tintora1::PanelType::SelectionPanel));
        }
    }

    ~GalleryRig() {
        ui_.reset();
        renderer_.reset();
        engine_.reset();
        Tintora1::SetAppPrefs(nullptr);
        EventCenter::Clear();
        Tintora1::ObjectsFullName::ResetContentBases();
        plat::fs::setDataRoot(previousDataRoot_);
        std::error_code ec;
        stdfs::remove_all(dir_, ec);
    }

    bool ok() const { return renderer_ && panel_; }
    plat::Engine& engine() { return *engine_; }
    Tintora1::SelectionPanel& panel() { return *panel_; }

    // Steps until no download has been pending for a while.
    bool settle() {
        int quiet = 0;
        for (int frame = 0; frame < 20000 && quiet < 30; ++frame) {
            engine_->step();
            quiet = plat::appFetcher().pending() == 0 ? quiet + 1 : 0;
            if (quiet == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return quiet >= 30;
    }

    // One frame of a fling pattern: every 40 frames a 12-frame drag from `from` to `to`.
    void flingFrame(uint64_t frame, plat::Vec2f from, plat::Vec2f to) {
        plat::Input& in = engine_->input();
        const uint64_t t = frame % 40;
        if (t == 0) {
            in.pressTouch(0, from);
        } else if (t <= 12) {
            const float k = static_cast<float>(t) / 12.0f;
            in.moveTouch(0, {from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k});
        } else if (t == 13) {
            in.releaseTouch(0);
        }
        engine_->step();
        inUseMax_ = std::max(inUseMax_, tilesInUse());
    }

    void resetTimes() {
        updateSeconds_ = renderSeconds_ = 0;
        frames_ = 0;
    }
    void report(benchmark::State& state) {
        const double n = frames_ ? static_cast<double>(frames_) : 1.0;
        state.counters["update_ms"] = updateSeconds_ * 1000 / n;
        state.counters["render_ms"] = renderSeconds_ * 1000 / n;
        state.counters["tiles_made"] = static_cast<double>(tilesMade());
        state.counters["tiles_on_screen_max"] = static_cast<double>(inUseMax_);
        state.counters["pictures"] = static_cast<double>(pictures());
        state.counters["albums"] = static_cast<double>(gc_->GetAlbumDict().size());
        state.counters["graphics_drawn"] = ui_ ? static_cast<double>(ui_->graphicsDrawn()) : 0.0;
    }

    size_t tilesMade() const {
        Tintora1::SubPool* pool =
            gc_->poolManager->FindPool(std::string(Tintora1::ObjectsFullName::item_Texture));
        return pool ? pool->Objects().size() : 0;
    }
    size_t tilesInUse() const {
        Tintora1::SubPool* pool =
            gc_->poolManager->FindPool(std::string(Tintora1::ObjectsFullName::item_Texture));
        size_t n = 0;
        for (plat::GameObject* o : pool ? pool->Objects() : std::vector<plat::GameObject*>{})
            n += o->activeSelf();
        return n;
    }
    size_t pictures() {
        size_t n = 0;
        for (auto& [name, album] : gc_->GetAlbumDict())
            n += album->Dict_TextureItem.size();
        return n;
    }

private:
    void makeContent() {
        // Resources: the build's, with an Album folder of our own.
        const stdfs::path res = dir_ / "res", built = TINTORA_RESOURCES_DIR;
        stdfs::create_directories(res);
        for (const auto& entry : stdfs::directory_iterator(built))
            if (entry.path().filename() != "Album")
                stdfs::create_directory_symlink(entry.path(), res / entry.path().filename());
        std::string catalogue = R"({"AlbumCategory": [{"name": "精选", "folder": "Album0"},)"
                                R"({"name": "推荐", "folder": "Album9"})";
        std::string recommended = R"({"TextureItems": [)";
        for (int a = 0; a < albumCount_; ++a) {
            const std::string folder = "BenchAlbum" + std::to_string(a);
            catalogue += R"(, {"name": "相册)" + std::to_string(a) + R"(", "folder": ")" + folder + "\"}";
            std::string list = R"({"TextureItems": [)";
            for (int p = 0; p < picturesPerAlbum_; ++p) {
                const std::string name = "a" + std::to_string(a) + "_p" + std::to_string(p);
                list += std::string(p ? "," : "") + R"({"name": ")" + name +
                        R"(", "isLock": false, "isNew": false, "isLoad": false})";
                if (p < 2 && a < recommendedAlbums_)
                    recommended += std::string(a || p ? "," : "") + R"({"name": ")" + name +
                                   R"(", "isLock": false, "isNew": false})";
                const stdfs::path line = dir_ / "pack" / "Testing" / folder / "LineDraft" / (name + ".png");
                stdfs::create_directories(line.parent_path());
                stdfs::create_symlink(dir_ / "line.png", line);
            }
            writeText(res / "Album" / folder / "images.json", list + "]}");
        }
        writeText(res / "Album" / "album_config.json", catalogue + "]}");
        writeText(res / "Album" / "Album0" / "images.json", R"({"TextureItems": []})");
        writeText(res / "Album" / "Album9" / "images.json", recommended + "]}");
        writeText(
            dir_ / "pack" / "Testing" / "configads.json",
            R"({"isHasAd": {"oppoAds1": false, "oppoAds": false, "huaweiAds": false, "huaweiAds1": false,)"
            R"( "vivoAds": false, "vivoAds1": false, "isFirstDay": false}})");

        // One 512 × 512 line drawing (a grid of lines) for every picture.
        plat::Image image;
        image.width = image.height = 512;
        image.channels = 4;
        image.pixels.assign(512u * 512u * 4u, 255);
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x)
                if (x % 64 < 3 || y % 64 < 3)
                    for (int c = 0; c < 3; ++c)
                        image.pixels[(static_cast<size_t>(y) * 512 + x) * 4 + c] = 40;
        std::vector<uint8_t> png;
        std::string error;
        plat::encodePng(image, png, error);
        std::ofstream(dir_ / "line.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }

    int albumCount_, picturesPerAlbum_, recommendedAlbums_;
    stdfs::path dir_;
    std::string previousDataRoot_;
    std::unique_ptr<plat::Engine> engine_;
    std::unique_ptr<plat::Renderer> renderer_;
    std::unique_ptr<plat::UiRenderer> ui_;
    std::unique_ptr<plat::Prefs> prefs_;
    Tintora1::GlobalControl* gc_ = nullptr;
    Tintora1::SelectionPanel* panel_ = nullptr;
    Clock::time_point frameStart_, renderStart_;
    double updateSeconds_ = 0, renderSeconds_ = 0;
    uint64_t frames_ = 0;
    size_t inUseMax_ = 0;
};

void BM_GalleryPagerFling(benchmark::State& state) {
    GalleryRig rig;
    if (!rig.ok() || !rig.settle()) {
        state.SkipWithError("the gallery did not start");
        return;
    }
    Tintora1::VHScrollRect& pager = *rig.panel().panel_All_Scroll_AlbumParent;
    const int lastPage = static_cast<int>(rig.panel().List_StyleBtn.size()) - 1;
    bool forward = true;
    uint64_t frame = 0;
    rig.resetTimes();
    for (auto _ : state) {
        if (frame % 40 == 0) {
            if (pager.CurrentPage() >= lastPage)
                forward = false;
            else if (pager.CurrentPage() <= 0)
                forward = true;
        }
        // Over the pager, below the tab strip: right to left goes forward.
        rig.flingFrame(frame++, forward ? plat::Vec2f{900, 600} : plat::Vec2f{180, 600},
                       forward ? plat::Vec2f{180, 600} : plat::Vec2f{900, 600});
    }
    rig.report(state);
}
BENCHMARK(BM_GalleryPagerFling)->Unit(benchmark::kMillisecond)->Iterations(1200);

void BM_GalleryStripFling(benchmark::State& state) {
    GalleryRig rig;
    if (!rig.ok() || !rig.settle()) {
        state.SkipWithError("the gallery did not start");
        return;
    }
    rig.panel().GoPanelMain();
    rig.settle();
    uint64_t frame = 0;
    rig.resetTimes();
    for (auto _ : state) {
        // Four flings each way: the list up, then a strip sideways, then the list down.
        const uint64_t gesture = (frame / 40) % 12;
        plat::Vec2f from{540, 1300}, to{540, 500};
        if (gesture >= 4 && gesture < 8) {
            from = {950, 1000}; // across the strip of the row in the middle of the screen
            to = {150, 1010};
        } else if (gesture >= 8) {
            std::swap(from, to);
        }
        rig.flingFrame(frame++, from, to);
    }
    rig.report(state);
}
BENCHMARK(BM_GalleryStripFling)->Unit(benchmark::kMillisecond)->Iterations(1200);

// The frame's cost against the number of albums (10 pictures each): the pager flung to and
// fro over its first five pages, so the same screens show whatever the count; only the
// albums off screen differ (the recommended page, shown among them, holds the same 16
// pictures whatever the count). Argument: albums in the catalogue, the featured and
// recommended ones included (1,000 is the catalogue's limit).
void BM_GalleryAlbums(benchmark::State& state) {
    GalleryRig rig(static_cast<int>(state.range(0)) - 2, 10, 8);
    if (!rig.ok() || !rig.settle()) {
        state.SkipWithError("the gallery did not start");
        return;
    }
    Tintora1::VHScrollRect& pager = *rig.panel().panel_All_Scroll_AlbumParent;
    bool forward = true;
    uint64_t frame = 0;
    rig.resetTimes();
    for (auto _ : state) {
        if (frame % 40 == 0) {
            if (pager.CurrentPage() >= 4)
                forward = false;
            else if (pager.CurrentPage() <= 0)
                forward = true;
        }
        rig.flingFrame(frame++, forward ? plat::Vec2f{900, 600} : plat::Vec2f{180, 600},
                       forward ? plat::Vec2f{180, 600} : plat::Vec2f{900, 600});
    }
    rig.report(state);
}
BENCHMARK(BM_GalleryAlbums)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(400);

} // namespace
