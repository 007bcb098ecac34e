/*
 * Adds an offscreen renderer and a UI renderer to the stepped engine, then offers ways to build a
 * scene and read back what was drawn. The base class sets up the engine and resource root first,
 * and the renderers are built on top and torn down before it. If the renderer cannot be created,
 * both pointers stay null, so ok() has to be checked before drawing or reading pixels.
 */
#include "render_headless/render_headless.h"

#include "platform/log.h"

#include <cstdlib>
#include <fstream>

namespace tintora::test {

using namespace plat;

std::string RenderedApp::resourceDir() {
    const char* env = std::getenv("TINTORA_RESOURCES");
    // A variable that is set but empty counts as unset and falls back to the path compiled in.
    return env && *env ? env : TINTORA_RESOURCES_DIR;
}

RenderedApp::RenderedApp(Vec2f screen, int samples) : HeadlessApp(Options{screen, resourceDir()}) {
    setDefaultFontPath(resourceDir() + "/Fonts/wqy-microhei.ttc");
    registerUiComponents();
    renderer_ = Renderer::create({.headless = true,
                                  .width = static_cast<int>(screen.x),
                                  .height = static_cast<int>(screen.y),
                                  .samples = samples});
    if (renderer_)
        ui_ = std::make_unique<UiRenderer>(engine(), *renderer_);
}

RenderedApp::~RenderedApp() {
    // The renderer drops the GPU copies of every texture still alive; the engine's objects
    // (and their textures) go with the base class.
    ui_.reset();
    // Goes after ui_, which was constructed with a reference to this renderer.
    renderer_.reset();
}

GameObject* RenderedApp::canvas(const std::string& name, int sortOrder) {
    GameObject* o = engine().createObject(name);
    o->addComponent<Canvas>()->setSortOrder(sortOrder);
    return o;
}

GameObject* RenderedApp::object(const std::string& name, GameObject* parent, Vec2f size, Vec2f position) {
    GameObject* o = engine().createObject(name, parent);
    o->transform().setSizeDelta(size);
    o->transform().setAnchoredPosition(position);
    return o;
}

Color32 RenderedApp::pixel(Vec2f screen) {
    return renderer_->readPixel(static_cast<int>(screen.x), static_cast<int>(screen.y));
}

bool RenderedApp::screenshot(const std::string& path) {
    Image shot;
    if (!renderer_->readPixels({0, 0, renderer_->width(), renderer_->height()}, shot))
        return false;
    std::vector<uint8_t> png;
    std::string error;
    if (!encodePng(shot, png, error)) {
        logError("screenshot: " + error);
        return false;
    }
    std::ofstream out(path, std::ios::binary);
    return static_cast<bool>(out.write(reinterpret_cast<const char*>(png.data()), png.size()));
}

// Like drag() but without the release, so the caller must call release() with the same finger to
// end the touch.
void RenderedApp::hold(Vec2f from, Vec2f to, int moves, int fingerId) {
    press(from, fingerId);
    step();
    for (int i = 1; i <= moves; ++i) {
        move(from + (to - from) * (static_cast<float>(i) / moves), fingerId);
        step();
    }
}

bool near(Color32 a, Color32 b, int tol) {
    auto d = [](int x, int y) { return x > y ? x - y : y - x; };
    // All four channels must pass, alpha included, and the limit is inclusive: with a tolerance of
    // 3, 200 matches 203 but not 204.
    return d(a.r, b.r) <= tol && d(a.g, b.g) <= tol && d(a.b, b.b) <= tol && d(a.a, b.a) <= tol;
}

std::string describe(Color32 c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

} // namespace tintora::test
