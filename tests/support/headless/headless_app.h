// headless_app.h — a real engine for tests, stepped frame by frame without a window.
//
// HeadlessApp owns a plat::Engine with a fixed 1/60 s frame step, a temporary data
// directory (created here, removed with the fixture) and a log capture. Input helpers
// inject touches and keys and step the frames they need. Positions are screen pixels
// from the bottom-left. Extend it by overriding render() (called at the engine's Render
// phase every frame) or by adding frame hooks to engine().
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/log.h"
#include "platform/scene.h"

namespace tintora::test {

class HeadlessApp {
public:
    struct Options {
        plat::Vec2f screenSize{1080, 1920};
        // Resource root; empty = TINTORA_RESOURCES from the environment (or the current root).
        std::string resourceRoot;
    };

    HeadlessApp();
    explicit HeadlessApp(Options options);
    virtual ~HeadlessApp();
    HeadlessApp(const HeadlessApp&) = delete;
    HeadlessApp& operator=(const HeadlessApp&) = delete;

    plat::Engine& engine() { return *engine_; }
    plat::Input& input() { return engine_->input(); }
    // The temporary data directory (exists while the fixture lives).
    const std::filesystem::path& dataDir() const { return dataDir_; }
    plat::LogCapture& log() { return log_; }

    // Runs frames.
    void step(int frames = 1);
    // Steps until pred() is true, at most maxFrames; answers whether it became true.
    bool stepUntil(const std::function<bool()>& pred, int maxFrames = 600);
    // The same for work off the main thread (a worker, a server): at most `seconds` of real
    // time, however fast the frames go.
    bool stepUntilWithin(const std::function<bool()>& pred, double seconds);

    // A finger goes down at a point (screen pixels) this frame and lifts the next (2 frames).
    void tap(plat::Vec2f screen, int fingerId = 0);
    // Presses at `from`, moves to `to` in `moves` equal frames, releases (moves + 2 frames).
    void drag(plat::Vec2f from, plat::Vec2f to, int moves = 10, int fingerId = 0);
    // Raw touch steps (each takes effect at the next frame).
    void press(plat::Vec2f screen, int fingerId = 0) { input().pressTouch(fingerId, screen); }
    void move(plat::Vec2f screen, int fingerId = 0) { input().moveTouch(fingerId, screen); }
    void release(int fingerId = 0) { input().releaseTouch(fingerId); }
    // Key down one frame, up the next (2 frames).
    void pressKey(plat::Key key);

    // An object by name or "root/child/path" (see Engine::find), nullptr if none.
    plat::GameObject* find(std::string_view nameOrPath) const { return engine_->find(nameOrPath); }
    // Centre of an object's rect in screen pixels (for tapping it).
    static plat::Vec2f centreOf(const plat::GameObject& object);

protected:
    // Called at the Render phase of every frame; the default draws nothing.
    virtual void render() {}

private:
    plat::LogCapture log_;
    std::filesystem::path dataDir_;
    std::string previousRoot_;
    std::unique_ptr<plat::Engine> engine_;
};

} // namespace tintora::test
