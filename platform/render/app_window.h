// app_window.h — AppWindow: the SDL window (or offscreen target) that runs an engine.
//
// Owns the Renderer and UiRenderer, turns SDL events into Input, keeps the engine's
// screen size in step with the window and presents frames. Desktop input: the left mouse
// button is one finger (pointer 0); the wheel is the engine's wheel (scroll views and the
// board take it under the cursor; it never touches anything); a drag with Ctrl held
// pinches about where it started; Escape and the Android back key are Key::Back; F11
// toggles full screen. Closing the window, the window manager destroying it, SIGINT or
// SIGTERM ask the application to quit.
#pragma once

#include "platform/render/ui_renderer.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace plat {

class AppWindow {
public:
    // Opens the window or offscreen target for an engine; null (logged) on failure.
    static std::unique_ptr<AppWindow> create(Engine& engine, const RendererOptions& options);
    ~AppWindow();

    Renderer& renderer() { return *renderer_; }
    UiRenderer& ui() { return *ui_; }
    bool headless() const { return renderer_->headless(); }

    // Reads waiting SDL events into the engine's input; call once per frame before step().
    void pollEvents();
    // Whether the window was closed or a quit signal arrived.
    bool closeRequested() const { return closeRequested_; }
    // The files dropped on the window since the last call (paths as the system gave them).
    std::vector<std::string> takeDroppedFiles() { return std::exchange(droppedFiles_, {}); }
    // Called after rendering, right before present (screenshots read the frame here).
    void setBeforePresent(std::function<void()> fn) { beforePresent_ = std::move(fn); }
    // Full screen on the desktop (the window's display) or back to a window; F11 does it.
    void toggleFullscreen();
    // Writes a PNG of the frame drawn so far (before present); false and a log line on failure.
    bool saveScreenshot(const std::string& path);

private:
    AppWindow(Engine& engine) : engine_(engine) {}
    Engine& engine_;
    RendererOptions options_;
    bool replaced_ = false;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<UiRenderer> ui_;
    int presentHook_ = -1;
    bool closeRequested_ = false;
    std::vector<std::string> droppedFiles_;
    std::function<void()> beforePresent_;

    // The desktop pinch gesture (Ctrl+drag) as two synthetic fingers.
    struct Pinch {
        bool active = false;
        Vec2f centre;
        float distance = 0;       // where the fingers are
        float target = 0;         // where they go next
        bool justPressed = false; // went down this frame: moves wait for the next one
    } pinch_;
    bool mouseFinger_ = false;
    Vec2f ctrlStart_;

    // The window went away under us: drawing moves to a hidden window of the same size, so
    // the frames the quit still runs (saving, end-of-frame captures) read real pixels.
    void replaceLostWindow();
    // Window points (from the top-left) to screen pixels (from the drawing area's bottom-left).
    Vec2f toScreen(float x, float y) const;
    void startPinch(Vec2f centre, float distance);
    void movePinch(float distance);
    void endPinch();
};

// Desktop services of SDL's video layer (a window need not exist, the video driver must run).
// Puts a text on the system clipboard; false (logged) when SDL refuses.
bool copyToClipboard(const std::string& text);
// What the system clipboard holds as text ("" when nothing or no clipboard).
std::string clipboardText();
// Opens an address in the user's browser or handler; false (logged) when SDL cannot.
bool openUrl(const std::string& url);

} // namespace plat
