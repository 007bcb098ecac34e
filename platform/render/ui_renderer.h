// ui_renderer.h — UiRenderer: draws an engine's canvases through a Renderer each frame.
//
// Root canvases draw in ascending sortOrder (later roots on top for equal orders), each
// in hierarchy order: an object's graphics, then its children. Canvas-group alphas
// multiply down the tree; RectMasks clip their subtree (nested masks intersect).
// Inactive objects and disabled graphics are skipped.
#pragma once

#include "platform/render/ui_graphic.h"

#include <functional>

#include <nlohmann/json_fwd.hpp>

namespace plat {

class UiRenderer {
public:
    // Draws in the engine's Render phase until destroyed.
    UiRenderer(Engine& engine, Renderer& renderer);
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    // Colour the screen is cleared to before the canvases.
    void setClearColor(Color32 c) { clear_ = c; }
    Color32 clearColor() const { return clear_; }
    // Clears and draws every canvas now (what the Render phase does).
    void drawFrame();
    // Leave out frames that would look exactly like the last one drawn (an idle screen):
    // each frame is first summed up without drawing, and drawn only when it differs, when
    // a routine reads this frame's pixels, or after invalidate(). Off by default.
    void setSkipUnchanged(bool on) { skipUnchanged_ = on; }
    bool skipsUnchanged() const { return skipUnchanged_; }
    // The next frame is drawn whatever it looks like (the window was uncovered or resized).
    void invalidate() { forceNext_ = true; }
    // Whether the last Render phase left the frame out (nothing to present).
    bool frameSkipped() const { return skipped_; }
    // Graphics drawn in the last frame.
    int graphicsDrawn() const { return drawn_; }

private:
    Engine& engine_;
    Renderer& renderer_;
    int hook_ = -1;
    Color32 clear_{0, 0, 0, 255};
    int drawn_ = 0;
    bool skipUnchanged_ = false, forceNext_ = true, skipped_ = false;
    uint64_t shown_ = 0; // fingerprint of the frame last drawn

    void drawCanvases();

    void drawObject(GameObject& object, float alpha);
};

// Draws one object and what lies under it, as the frame draws them (inactive objects
// skipped, canvas groups and masks inside the subtree honoured, those above it ignored),
// into an offscreen target cleared to `clear`, and reads the screen rectangle `screen` of
// that drawing into `out` (RGBA, rows from the bottom). Objects for which `skip` answers
// true are left out with their subtrees. The screen's own frame is not touched, so this
// can run at a frame's end without showing anything. False (logged) on failure.
bool renderSubtree(Renderer& renderer, GameObject& root, PixelRect screen, Color32 clear,
                   const std::function<bool(const GameObject&)>& skip, Image& out);

// The on-screen extent of a rect as it lies now, in whole screen pixels from the bottom-left
// (fractions cut off), as screen readbacks take it. Assumes an unrotated rect, as the
// pictures that are read back are.
PixelRect screenPixelRect(const RectTransform& rect);

// Registers every UI component type with the ComponentRegistry under its class name
// (Image, RawImage, Text, Button, Mask, ScrollRect, HorizontalLayoutGroup,
// VerticalLayoutGroup, ContentSizeFitter, MeshFilter, MeshRenderer, Animator,
// ParticleEffect). Safe to call more than once.
void registerUiComponents();

// The scene tree as JSON for scripts and tests: {"screen": [w, h], "frame": n, "objects":
// [...]}, objects depth-first in hierarchy order, each with its path, name, active flags,
// "rect" [x, y, w, h] in script pixels (screen pixels from the TOP-left, so its centre can
// be tapped as it is) and per component its type, enabled flag and readable state (Text
// text; Image sprite, tint, fillAmount; RawImage textureSize; Button interactable;
// CanvasGroup alpha, interactable, blocksRaycasts; ScrollRect normalizedPosition).
nlohmann::json dumpScene(const Engine& engine);

} // namespace plat
