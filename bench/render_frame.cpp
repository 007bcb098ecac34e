// Headless frame cost of a colouring board, and texture upload cost.
#include "platform/ui.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>

using namespace plat;

namespace {

std::string resources() {
    const char* env = std::getenv("TINTORA_RESOURCES");
    // A variable that is set but empty counts as unset and falls back to the path compiled in.
    return env && *env ? env : TINTORA_RESOURCES_DIR;
}

struct Board {
    std::unique_ptr<Engine> engine;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<UiRenderer> ui;
    std::vector<std::shared_ptr<Texture>> layers;

    Board() {
        // The final 0 keeps a driver already chosen in the environment. This has to happen before
        // the renderer is created, because SDL reads the variable when its video part starts.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        Resources::setRoot(resources());
        setDefaultFontPath(resources() + "/Fonts/wqy-microhei.ttc");
        registerUiComponents();
        EngineSettings s;
        s.fixedTimeStep = true;
        engine = std::make_unique<Engine>(s);
        renderer = Renderer::create({.headless = true, .width = 1080, .height = 1920});
        // Without a renderer the constructor stops here and leaves ui and layers empty. Whoever
        // makes a Board has to test renderer before using it.
        if (!renderer)
            return;
        ui = std::make_unique<UiRenderer>(*engine, *renderer);
        GameObject* canvas = engine->createObject("Canvas");
        canvas->addComponent<Canvas>();
        GameObject* board = engine->createObject("Board", canvas);
        board->transform().setSizeDelta({1024, 1024});
        // Brings the board to 1075.2 units, just inside the 1080 width of the target.
        board->transform().setLocalScale({1.05f, 1.05f});
        std::mt19937 rng(7);
        // Line drawing, coloured layer, highlight and recolour map: four full-board layers.
        for (int l = 0; l < 4; ++l) {
            auto t = std::make_shared<Texture>(1024, 1024);
            auto px = t->data();
            // Four bytes per texel. The first layer is opaque and the other three have alpha 128,
            // so they blend with what lies beneath. The fixed seed gives the same texels in every
            // run.
            for (size_t i = 0; i < px.size(); i += 4) {
                px[i] = static_cast<uint8_t>(rng());
                px[i + 1] = static_cast<uint8_t>(rng());
                px[i + 2] = static_cast<uint8_t>(rng());
                px[i + 3] = l == 0 ? 255 : 128;
            }
            t->apply();
            layers.push_back(t);
            GameObject* o = engine->createObject("layer" + std::to_string(l), board);
            // Anchors at opposite corners with no extra size stretch the layer over the whole
            // board.
            o->transform().setAnchorMin({0, 0});
            o->transform().setAnchorMax({1, 1});
            o->transform().setSizeDelta({0, 0});
            o->addComponent<RawImage>()->setTexture(t);
        }
        for (int i = 0; i < 300; ++i) {
            GameObject* o = engine->createObject("num", board);
            o->transform().setSizeDelta({40, 30});
            // A grid of 20 columns and 15 rows: x runs from -475 to 475 and y from -450 to 390,
            // within the board's ±512.
            o->transform().setAnchoredPosition(
                {static_cast<float>(i % 20) * 50 - 475, static_cast<float>(i / 20) * 60 - 450});
            auto* t = o->addComponent<Text>();
            t->setText(std::to_string(1 + i % 36));
            t->setFontSize(22);
            t->setAlignment(TextAnchor::MiddleCenter);
            t->setColor32({80, 80, 80, 255});
        }
        for (int i = 0; i < 40; ++i) {
            GameObject* b = engine->createObject("btn_Color", canvas);
            b->transform().setSizeDelta({100, 100});
            b->transform().setAnchoredPosition(
                {static_cast<float>(i % 10) * 105 - 472, -700 - static_cast<float>(i / 10) * 105});
            // The red value reaches 39 × 6 = 234 at most, so the cast loses nothing.
            b->addComponent<UiImage>()->setColor32({static_cast<uint8_t>(i * 6), 120, 200, 255});
            b->addComponent<Button>();
            GameObject* label = engine->createObject("text", b);
            auto* t = label->addComponent<Text>();
            t->setText(std::to_string(i + 1));
            t->setFontSize(36);
            t->setAlignment(TextAnchor::MiddleCenter);
        }
    }
    ~Board() {
        // The order matters: ui was built on the engine and the renderer, so it goes first, and
        // the renderer goes last, after the scene and the textures drawn with it. Members left to
        // themselves would be destroyed in reverse order of declaration, with the renderer before
        // the engine.
        ui.reset();
        engine.reset();
        layers.clear();
        renderer.reset();
    }
};

void BM_BoardFrame(benchmark::State& state) {
    Board b;
    if (!b.renderer) {
        state.SkipWithError("no offscreen renderer");
        return;
    }
    b.engine->step(); // first frame uploads the textures and rasterises the labels
    for (auto _ : state) {
        b.engine->step();
        // Reading one pixel waits for the GPU to finish the frame.
        benchmark::DoNotOptimize(b.renderer->readPixel(0, 0));
        b.renderer->present();
    }
    // Read once after the loop, so it is a per-frame figure and not a sum.
    state.counters["triangles"] = b.renderer->trianglesThisFrame();
}
// Wall-clock time, because waiting for the GPU hardly shows up as CPU time.
BENCHMARK(BM_BoardFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UploadTexture(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    auto renderer = Renderer::create({.headless = true, .width = 64, .height = 64});
    if (!renderer) {
        state.SkipWithError("no offscreen renderer");
        return;
    }
    // Declared after the renderer and therefore destroyed before it.
    Texture t(1024, 1024);
    t.fill({10, 20, 30, 255});
    // The first call is made outside the loop, which keeps the initial upload out of the
    // measurement.
    t.gpuTexture(*renderer);
    uint8_t v = 0;
    for (auto _ : state) {
        // Changes one texel per pass, and v simply wraps from 255 to 0. The point (5, 5) lies
        // inside the 100 × 100 rectangle too, so both variants cover the change.
        t.setPixel(5, 5, {v++, 0, 0, 255});
        if (side >= 1024)
            t.apply();
        else
            t.apply({0, 0, side, side});
        benchmark::DoNotOptimize(t.gpuTexture(*renderer));
    }
    // Counts the area marked as changed at four bytes per texel: 4,194,304 bytes per pass for side
    // 1024 and 40,000 for side 100.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(side) * side * 4);
}
BENCHMARK(BM_UploadTexture)->Arg(1024)->Arg(100)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
