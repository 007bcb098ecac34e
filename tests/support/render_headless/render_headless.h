// render_headless.h — the headless app fixture with a real offscreen renderer.
//
// RenderedApp is a HeadlessApp (fixed 1/60 s frames, input helpers, temporary data
// directory, log capture) whose canvases are drawn every frame by the UI renderer on an
// offscreen GL target of the screen's size. Frames are drawn but never presented, so the
// last one stays readable: pixel() probes it and screenshot() writes it as PNG. The UI
// component types are registered and the default font is the build's.
#pragma once

#include "headless/headless_app.h"
#include "platform/ui.h"

#include <memory>
#include <string>

namespace tintora::test {

class RenderedApp : public HeadlessApp {
public:
    // A screen of that many pixels (the canvas reference is 1080 × 1920), multisampled with
    // `samples` per pixel (0 = none, as most tests want exact edge pixels).
    explicit RenderedApp(plat::Vec2f screen = {1080, 1920}, int samples = 0);
    ~RenderedApp() override;

    // Whether the offscreen renderer came up (tests ASSERT on it).
    bool ok() const { return renderer_ != nullptr; }
    plat::Renderer& renderer() { return *renderer_; }
    plat::UiRenderer& ui() { return *ui_; }

    // A new root object with a Canvas of that sort order.
    plat::GameObject* canvas(const std::string& name = "Canvas", int sortOrder = 0);
    // A child with a size and anchored position (parent's local units), centred anchors.
    plat::GameObject* object(const std::string& name, plat::GameObject* parent, plat::Vec2f size,
                             plat::Vec2f position = {});

    // Colour of the last frame at a screen pixel (from the bottom-left).
    plat::Color32 pixel(plat::Vec2f screen);
    // PNG of the last frame (RGBA); false on failure.
    bool screenshot(const std::string& path);
    // Presses at `from` and moves to `to` in `moves` frames, keeping the finger down (moves + 1 frames).
    void hold(plat::Vec2f from, plat::Vec2f to, int moves, int fingerId = 0);

    // Where the resources of the build tree are.
    static std::string resourceDir();

private:
    std::unique_ptr<plat::Renderer> renderer_;
    std::unique_ptr<plat::UiRenderer> ui_;
};

// Channels within a tolerance (GL drivers round differently by about one step).
bool near(plat::Color32 a, plat::Color32 b, int tolerance = 3);
std::string describe(plat::Color32 c);

} // namespace tintora::test
