/*
 * Points the data and resource roots at this run's folders, builds an engine on top of them and
 * advances it only when a caller steps it. The roots are set before the engine is created, and the
 * resource root goes back once the engine is gone. The input helpers queue a touch or key change
 * and then step, so each change gets a frame of its own.
 */
#include "headless/headless_app.h"

#include "platform/fs.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include <unistd.h>

namespace tintora::test {

HeadlessApp::HeadlessApp() : HeadlessApp(Options{}) {}

HeadlessApp::HeadlessApp(Options options) {
    // mkdtemp replaces the six X characters in place, so this string is the real folder name
    // afterwards.
    std::string tmpl = (std::filesystem::temp_directory_path() / "tintora-data-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("HeadlessApp: cannot create a temporary data directory");
    dataDir_ = tmpl;
    // Whatever the app keeps (progress, cache, preferences) goes to this run's folder.
    plat::fs::setDataRoot(dataDir_.string());
    previousRoot_ = plat::Resources::root();
    // An explicit root wins over the environment; an unset or empty variable leaves the current
    // root in force.
    if (!options.resourceRoot.empty()) {
        plat::Resources::setRoot(options.resourceRoot);
    } else if (const char* env = std::getenv("TINTORA_RESOURCES"); env && *env) {
        plat::Resources::setRoot(env);
    }
    plat::EngineSettings settings;
    settings.fixedTimeStep = true;
    settings.frameStep = 1.0 / 60.0;
    settings.screenSize = options.screenSize;
    engine_ = std::make_unique<plat::Engine>(settings);
    engine_->addFrameHook(plat::FramePhase::Render, [this] { render(); });
}

HeadlessApp::~HeadlessApp() {
    // The engine's frame hook captures this, so the engine goes first, while its data folder still
    // exists.
    engine_.reset();
    plat::Resources::setRoot(previousRoot_);
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
}

void HeadlessApp::step(int frames) {
    for (int i = 0; i < frames; ++i)
        engine_->step();
}

bool HeadlessApp::stepUntil(const std::function<bool()>& pred, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        // Checked before stepping, so a condition that already holds costs no frame.
        if (pred())
            return true;
        engine_->step();
    }
    return pred();
}

bool HeadlessApp::stepUntilWithin(const std::function<bool()>& pred, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!pred() && std::chrono::steady_clock::now() < end) {
        engine_->step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
}

void HeadlessApp::tap(plat::Vec2f screen, int fingerId) {
    press(screen, fingerId);
    step();
    release(fingerId);
    step();
}

void HeadlessApp::drag(plat::Vec2f from, plat::Vec2f to, int moves, int fingerId) {
    press(from, fingerId);
    step();
    for (int i = 1; i <= moves; ++i) {
        // Counting from 1 skips the pressed point: 4 moves give t = 0.25, 0.5, 0.75, 1.
        float t = static_cast<float>(i) / static_cast<float>(moves);
        move(from + (to - from) * t, fingerId);
        step();
    }
    release(fingerId);
    step();
}

void HeadlessApp::pressKey(plat::Key key) {
    input().pressKey(key);
    step();
    input().releaseKey(key);
    step();
}

plat::Vec2f HeadlessApp::centreOf(const plat::GameObject& object) {
    auto c = object.transform().worldCorners();
    return (c[0] + c[2]) * 0.5f;
}

} // namespace tintora::test
