// One engine frame over a 5,000-object UI: 1,000 active buttons (a Graphic plus a
// behaviour that handles clicks and runs an update), their icons and labels, row
// containers and a hidden panel. Measures update + pointer dispatch with no pointer,
// with a finger held down and moving over the buttons, and a bare raycast.
#include <benchmark/benchmark.h>

#include "platform/log.h"
#include "platform/scene.h"

using namespace plat;

namespace {

// Builds a crowded UI scene once per benchmark and times engine frames or raycasts on it. The
// Scene constructor creates the objects and runs one step, so the timed loops start on a scene
// that has already had a frame. The loops differ in what reaches the engine before each step:
// nothing, a held touch that moves, or alternating press and release. The button behaviour
// supplies the pointer handlers and the per-frame update that the step can call.
class BenchButton : public Behaviour,
                    public PointerDownHandler,
                    public PointerUpHandler,
                    public PointerClickHandler {
public:
    int clicks = 0;
    int presses = 0;
    float pulse = 0;

    void onPointerDown(PointerEventData&) override { ++presses; }
    void onPointerUp(PointerEventData&) override {}
    void onPointerClick(PointerEventData&) override { ++clicks; }

protected:
    void update() override { pulse += Time::deltaTime(); }
};

struct Scene {
    Engine engine;
    int objects = 0;

    static EngineSettings settings() {
        EngineSettings s;
        s.fixedTimeStep = true;
        return s;
    }

    // Counts every object made, since the constructor's filler loop and the "objects" counter both
    // rely on the total.
    GameObject* make(const std::string& name, GameObject* parent) {
        ++objects;
        return engine.createObject(name, parent);
    }

    Scene() : engine(settings()) {
        setLogToStderr(false);
        GameObject* canvas = make("Canvas", nullptr);
        canvas->addComponent<Canvas>();
        // 100 rows of 10 buttons, 100 × 18 canvas units each, filling the screen.
        for (int row = 0; row < 100; ++row) {
            GameObject* r = make("row" + std::to_string(row), canvas);
            RectTransform& rt = r->transform();
            rt.setAnchorMin({0, 0});
            rt.setAnchorMax({1, 0});
            rt.setPivot({0, 0});
            rt.setSizeDelta({0, 19.2f});
            rt.setAnchoredPosition({0, row * 19.2f});
            for (int col = 0; col < 10; ++col) {
                GameObject* b = make("button" + std::to_string(col), r);
                RectTransform& bt = b->transform();
                bt.setAnchorMin({col / 10.0f, 0});
                bt.setAnchorMax({(col + 1) / 10.0f, 1});
                // The anchors span a tenth of the row, and the negative delta shrinks that span: a
                // 108-unit cell becomes 100 wide.
                bt.setSizeDelta({-8, -2});
                b->addComponent<Graphic>();
                b->addComponent<BenchButton>();
                for (const char* part : {"icon", "label"}) {
                    GameObject* p = make(part, b);
                    p->transform().setSizeDelta({20, 10});
                    // Icons and labels are not raycast targets, so among these graphics only the
                    // button's own stays one.
                    p->addComponent<Graphic>()->setRaycastTarget(false);
                }
                make("badge", b);
            }
        }
        GameObject* hidden = make("HiddenPanel", canvas);
        hidden->setActive(false);
        // The canvas, 100 rows, 4,000 button objects and the panel make 4,102, so 898 items are
        // added under the inactive panel.
        while (objects < 5000)
            make("item", hidden)->addComponent<Graphic>();
        engine.step();
    }
};

void BM_FrameIdle(benchmark::State& state) {
    Scene s;
    for (auto _ : state)
        s.engine.step();
    state.counters["objects"] = s.objects;
}
BENCHMARK(BM_FrameIdle)->Unit(benchmark::kMicrosecond);

void BM_FramePointerHeldAndMoving(benchmark::State& state) {
    Scene s;
    Input& in = s.engine.input();
    // The press and its frame come before the loop, so only frames with the finger already down
    // are timed.
    in.pressTouch(0, {540, 960});
    s.engine.step();
    float x = 540;
    float dir = 3;
    for (auto _ : state) {
        // The finger bounces: from 540 it climbs by 3 to 1002, turns, and next stands at 999, back
        // inside the range.
        x += dir;
        if (x > 1000 || x < 80)
            dir = -dir;
        in.moveTouch(0, {x, 960});
        s.engine.step();
    }
    state.counters["objects"] = s.objects;
}
BENCHMARK(BM_FramePointerHeldAndMoving)->Unit(benchmark::kMicrosecond);

void BM_FrameTapping(benchmark::State& state) {
    Scene s;
    Input& in = s.engine.input();
    bool down = false;
    int i = 0;
    for (auto _ : state) {
        // Each iteration is half a tap, a press in one frame and the release in the next.
        if (down)
            in.releaseTouch(0);
        else
            in.pressTouch(0, {54.0f + 108.0f * (i % 10), 10.0f + 19.2f * (i % 100)});
        down = !down;
        ++i;
        s.engine.step();
    }
}
BENCHMARK(BM_FrameTapping)->Unit(benchmark::kMicrosecond);

void BM_Raycast(benchmark::State& state) {
    Scene s;
    float y = 0;
    for (auto _ : state) {
        // Climbs by 7 up to 1904, then restarts at 0, so successive rays cross different rows.
        y = y > 1900 ? 0 : y + 7;
        benchmark::DoNotOptimize(s.engine.raycast({540, y}));
    }
}
BENCHMARK(BM_Raycast)->Unit(benchmark::kMicrosecond);

} // namespace
