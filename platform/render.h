// render.h — drawing on the screen: the renderer, textures and text.
//
// Sections: PixelRect · Texture · Renderer · Font and text blocks.
//
// Renderer draws vertex-coloured, optionally textured triangles through SDL_Renderer
// (OpenGL or OpenGL ES 2; headless through SDL's offscreen video driver, never SDL's
// software renderer), with nested clip rectangles, and reads back what it drew. Every
// coordinate handed to it is in screen pixels from the BOTTOM-LEFT; the flip to SDL's
// top-left space happens inside.
//
// Texture is an RGBA32 or RGB24 pixel buffer with rows from the bottom that lives on
// the CPU side; its GPU copy is made lazily the first time a renderer draws it and is
// refreshed from the rows marked changed by apply(). Textures therefore work in tests
// without any window.
//
// Text is rasterised by SDL2_ttf into texture blocks (one or more lines, wrapped and
// aligned), shared through a cache keyed by text, size, colour, width and alignment.
#pragma once

#include "platform/geometry.h"
#include "platform/png.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;

namespace plat {

class Renderer;

// ---------------------------------------------------------------------------------------------
// PixelRect

// Whole-pixel rectangle; x, y is the bottom-left corner (texture or screen pixels, y up).
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// ---------------------------------------------------------------------------------------------
// Texture

enum class TextureFormat { RGBA32, RGB24 };

class Texture {
public:
    // A width × height texture (texture pixels), cleared to transparent black (RGB24: black).
    Texture(int width, int height, TextureFormat format = TextureFormat::RGBA32);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Decodes PNG bytes into a new RGBA32 texture; null (and a logged error naming `what`) on failure.
    static std::shared_ptr<Texture> fromPng(std::span<const uint8_t> png, std::string_view what);
    // Reads a PNG file into a new RGBA32 texture; null (and a logged error) on failure.
    static std::shared_ptr<Texture> loadPngFile(const std::string& path);
    // A new texture holding a copy of an image (rows from the bottom, 3 or 4 channels).
    static std::shared_ptr<Texture> fromImage(const Image& image);
    // The same taking over the image's pixel buffer (no copy); the image is left empty.
    static std::shared_ptr<Texture> fromImage(Image&& image);

    int width() const { return width_; }
    int height() const { return height_; }
    TextureFormat format() const { return format_; }
    int channels() const { return format_ == TextureFormat::RGBA32 ? 4 : 3; }

    // Whether pixels may be read on the CPU side; reads of an unreadable texture log an error.
    bool readable() const { return readable_; }
    void setReadable(bool on) { readable_ = on; }
    // Whether every pixel has alpha 255 (RGB24 always is). The owner says so; an opaque
    // texture drawn untinted is drawn without blending.
    bool opaque() const { return opaque_ || format_ == TextureFormat::RGB24; }
    void setOpaque(bool on) { opaque_ = on; }
    // Bilinear filtering when drawn scaled (default) or nearest pixel.
    bool bilinear() const { return bilinear_; }
    void setBilinear(bool on);

    // Pixel at texture pixel (x, y), y from the bottom; coordinates outside are clamped to the edge.
    Color32 getPixel(int x, int y) const;
    // Sets texture pixel (x, y), y from the bottom; outside the texture nothing happens. Call apply().
    void setPixel(int x, int y, Color32 color);
    // All pixels, rows from the bottom (RGB24 reads with alpha 255).
    std::vector<Color32> getPixels() const;
    // Replaces all pixels (rows from the bottom); a wrong count logs an error and changes nothing.
    bool setPixels(std::span<const Color32> pixels);
    // Sets every pixel to one colour. Call apply().
    void fill(Color32 color);
    // Copies raw bytes in the texture's own format, rows from the bottom; the size must match exactly.
    bool loadRawData(std::span<const uint8_t> bytes);
    // The raw bytes, rows from the bottom, channels() per pixel. Writers call apply() afterwards.
    std::span<uint8_t> data() { return pixels_; }
    std::span<const uint8_t> data() const { return pixels_; }
    // Replaces size, format and pixels by a decoded PNG (RGBA32); false and a log line on bad data.
    bool loadPng(std::span<const uint8_t> png);
    // PNG bytes of the texture (RGBA or RGB as held); false and a log line on failure.
    bool encodePng(std::vector<uint8_t>& out) const;
    // The pixels as an image (rows from the bottom).
    Image toImage() const;

    // Colour at normalised texture coordinates u, v in 0..1 (v from the bottom), bilinear, clamped.
    ColorF getPixelBilinear(float u, float v) const;

    // Marks every pixel changed: the GPU copy is refreshed before its next draw.
    void apply();
    // Marks only a rectangle (texture pixels, y from the bottom) changed; it is clipped to the texture.
    void apply(PixelRect changed);
    // The region still to upload (empty when the GPU copy is current or not yet made).
    PixelRect pendingUpload() const { return dirty_; }

    // Copies a rectangle of what the renderer drew this frame (screen pixels from the bottom-left)
    // into this texture at texture pixel (destX, destY); call before present. Clipped at all edges.
    bool readScreen(Renderer& renderer, PixelRect screen, int destX = 0, int destY = 0);
    // A new texture of the given format holding a screen rectangle drawn this frame (before present).
    static std::shared_ptr<Texture> captureScreen(Renderer& renderer, PixelRect screen,
                                                  TextureFormat format = TextureFormat::RGB24);
    // The same from the current renderer (Renderer::current()); null and a log line without one.
    static std::shared_ptr<Texture> captureScreen(PixelRect screen,
                                                  TextureFormat format = TextureFormat::RGB24);

    // The GPU texture for this renderer, made or refreshed as needed; null on failure.
    SDL_Texture* gpuTexture(Renderer& renderer);
    // Drops the GPU copy (the renderer is going away, or the size changed).
    void releaseGpu();

private:
    int width_ = 0, height_ = 0;
    TextureFormat format_ = TextureFormat::RGBA32;
    bool readable_ = true;
    bool bilinear_ = true;
    bool opaque_ = false;
    std::vector<uint8_t> pixels_;
    SDL_Texture* gpu_ = nullptr;
    Renderer* owner_ = nullptr;
    PixelRect dirty_;

    bool checkReadable(const char* what) const;
    void markDirty(PixelRect r);
};

// ---------------------------------------------------------------------------------------------
// Renderer

struct RendererOptions {
    bool headless = false; // offscreen video driver, no window on any display
    int width = 0;         // window or target size in pixels; 0 = 540 (window) or 1080 (headless)
    int height = 0;        // 0 = 960 (window) or 1920 (headless)
    bool resizable = true; // windows only
    bool vsync = true;     // windows only; headless frames never wait
    // Draw into the largest 9:16 area centred in a target that is wider than 9:16 (a
    // landscape or maximised desktop window), so the whole portrait screen shows; taller
    // targets use all of it. The margins keep the frame's clear colour.
    bool fitPortrait = false;
    bool hidden = false; // a window that never shows (drawing goes on, nothing is seen)
    // Samples per pixel of the drawing target (window or headless): edges of triangles are
    // antialiased when above 1 (the game asks for 4). A driver without the count asked for gets
    // 2, then none (logged). Textures, reads of buffers and hit tests are never affected: only
    // what is drawn. None by default: a software rasteriser pays for every sample.
    int samples = 0;
    std::string title = "Tintora";
};

// One vertex: screen pixels from the bottom-left, colour (multiplies the texture), texture
// coordinates u, v in 0..1 with v from the bottom.
struct Vertex {
    Vec2f position;
    Color32 color;
    Vec2f uv;
};

class Renderer {
public:
    // Opens a window (or an offscreen target) with a GL/GLES renderer; null with a logged error
    // when SDL, the window or a hardware-style renderer cannot be had.
    static std::unique_ptr<Renderer> create(const RendererOptions& options);
    ~Renderer();
    // The most recently created renderer that still lives (for end-of-frame captures), or null.
    static Renderer* current();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Size of the drawing area in pixels (follows window resizes): the whole output, or its
    // centred 9:16 part with fitPortrait. Every screen coordinate counts from the area's
    // bottom-left corner.
    int width() const;
    int height() const;
    // The drawing area inside the output, output pixels from the output's bottom-left.
    PixelRect area() const;
    // The whole output in pixels (the window's drawable, margins included).
    int outputWidth() const;
    int outputHeight() const;
    bool headless() const { return headless_; }
    // SDL's name of the renderer in use ("opengl", "opengles2").
    std::string driverName() const;
    // Samples per pixel the target really has (0 or 1 = no multisampling).
    int samples() const { return samples_; }

    // Starts a frame: clears the whole target to a colour and resets clipping. A first draw
    // of the frame that covers the whole target in one opaque colour (a screen's plain
    // background) clears it again in that colour instead of shading every pixel.
    void beginFrame(Color32 clear = {0, 0, 0, 255});
    // Draws triangles (positions in screen pixels from the bottom-left); three indices per
    // triangle; texture may be null for plain vertex colours. Alpha-blended.
    void drawTriangles(std::span<const Vertex> vertices, std::span<const int> indices, Texture* texture);
    // Draws the rectangle `local` (any units) mapped to the screen by `toScreen`, tinted, with a
    // texture sub-rectangle uv (normalised, v from the bottom). Texture may be null.
    // Draws that cannot show what lies beneath (untextured or opaque texture, every vertex
    // alpha 255) are not blended.
    void drawQuad(const Affine2& toScreen, const Rectf& local, Color32 color, Texture* texture,
                  const Rectf& uv = {0, 0, 1, 1});

    // Narrows drawing to a screen rectangle (pixels from the bottom-left), intersected with the
    // current clip; popClip restores the previous one.
    void pushClip(const Rectf& screen);
    void popClip();
    // The current clip in screen pixels from the bottom-left (the whole target when none).
    Rectf currentClip() const;
    // Whether nothing can be drawn (the clip is empty).
    bool clippedAway() const;
    // Whether a clip narrows drawing at all.
    bool hasClip() const { return !clips_.empty(); }

    // Reads a rectangle (screen pixels from the bottom-left) of this frame's drawing as RGBA,
    // rows from the bottom; parts outside the target are dropped. Call before present().
    bool readPixels(PixelRect screen, Image& out);
    // Reads one screen pixel (from the bottom-left) of this frame's drawing.
    Color32 readPixel(int x, int y);
    // Shows the frame (windowed) or finishes it (headless). Never lets the GPU fall more than
    // one frame behind: before returning it waits for the frame before this one to finish
    // drawing, so at most two frames are in flight when the next one starts.
    void present();
    // How present() bounds the frames in flight: "fence" (GL sync objects), "finish" (glFinish
    // where the context has no fences) or "none" (no GL context current at present time).
    const char* frameWait() const { return frameWait_; }
    // Presented frames the GPU may still be drawing (fenced; at most one after present()).
    int framesInFlight() const { return static_cast<int>(fences_.size()); }

    // Fingerprint mode: frames are not drawn, only summed up (every vertex, index, texture
    // and clip, and whether a texture has changes still to upload), so a caller can tell
    // whether a frame would look like the last one shown without drawing it.
    void setFingerprinting(bool on) { fingerprinting_ = on; }
    bool fingerprinting() const { return fingerprinting_; }
    // The sum of what was drawn (or would have been) since beginFrame.
    uint64_t fingerprint() const { return fingerprint_; }
    // Sends drawing to an offscreen target of the output's size, cleared to a colour, until
    // endOffscreen(); reads (readPixels) then read the target. What the frame drew on the
    // screen stays as it is. False (logged) when the renderer cannot draw to a texture.
    // With `only` (screen pixels), only that rectangle is cleared: the rest of the target
    // holds whatever an earlier pass left, and a software rasteriser writes a quarter of the
    // pixels when the caller reads back a small rectangle.
    bool beginOffscreen(Color32 clear, std::optional<PixelRect> only = std::nullopt);
    void endOffscreen();

    // Triangles drawn since beginFrame (for benchmarks and tests).
    int trianglesThisFrame() const { return triangles_; }

    SDL_Window* sdlWindow() const { return window_; }
    SDL_Renderer* sdlRenderer() const { return renderer_; }

    // Called by textures that hold a GPU copy for this renderer.
    void adoptTexture(Texture* texture) { textures_.insert(texture); }
    void forgetTexture(Texture* texture) { textures_.erase(texture); }

private:
    Renderer() = default;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool headless_ = false;
    bool fitPortrait_ = false;
    bool fingerprinting_ = false;
    int samples_ = 0;
    uint64_t fingerprint_ = 0;
    std::vector<Rectf> clips_;
    std::unordered_set<Texture*> textures_;
    SDL_Texture* offscreen_ = nullptr; // kept for the next offscreen pass of the same size
    std::vector<Rectf> screenClips_;   // the screen's clips while drawing offscreen
    std::vector<float> xy_, uv_;
    std::vector<int> colorsScratch_;
    int triangles_ = 0;
    // GL fence of each frame still drawing, oldest first (opaque GLsync handles).
    std::vector<void*> fences_;
    const char* frameWait_ = "none";
    // GL entry points for the wait, looked up when the renderer is made; null when missing.
    void* (*glFenceSync_)(unsigned, unsigned) = nullptr;
    unsigned (*glClientWaitSync_)(void*, unsigned, uint64_t) = nullptr;
    void (*glDeleteSync_)(void*) = nullptr;
    void (*glFinish_)() = nullptr;

    // Headless multisampling: SDL draws into a multisampled framebuffer of ours, resolved
    // into the target whenever the picture is read or shown (the offscreen driver's own
    // surface ignores a multisampled pixel format).
    struct Multisample;
    std::unique_ptr<Multisample> ms_;
    void* context_ = nullptr; // the renderer's GL context (SDL_GLContext)
    bool makeCurrent();
    // Flushes SDL's queue and resolves the bound multisampled buffer (all of it, or a rectangle
    // in SDL's read coordinates) into the framebuffer beneath it (the screen, or the offscreen
    // texture) and binds that one; rebind() undoes it.
    void resolve(const SDL_Rect* part = nullptr);
    void rebind();

    // Whether nothing was drawn on the screen since beginFrame's clear: a first draw that
    // covers the whole target with one opaque colour is a clear instead.
    bool onlyCleared_ = false;
    bool clearsWholeTarget(std::span<const Vertex> vertices, std::span<const int> indices,
                           const Texture* texture) const;

    void applyClip();
    void boundFramesInFlight();
    void mix(const void* data, size_t bytes);
    // Points SDL's viewport at the drawing area (whole output when `whole`).
    void applyViewport(bool whole);
};

// The drawing area of an output of outW × outH pixels: the centred 9:16 part when the output
// is wider than that, else all of it (output pixels from the bottom-left).
PixelRect portraitArea(int outW, int outH);

// ---------------------------------------------------------------------------------------------
// Font and text blocks

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

// "UpperLeft" … "LowerRight" (also "TopLeft"-style synonyms); false when the name is unknown.
bool parseTextAnchor(std::string_view name, TextAnchor& out);
// Horizontal part of an anchor: 0 left, 0.5 centre, 1 right.
float anchorX(TextAnchor anchor);
// Vertical part of an anchor: 0 bottom, 0.5 middle, 1 top.
float anchorY(TextAnchor anchor);

// What to rasterise: sizes in pixels of the target texture.
struct TextStyle {
    std::string fontPath; // font file; empty = the default font of setDefaultFontPath
    int pixelSize = 32;   // font size in pixels
    Color32 color{255, 255, 255, 255};
    int wrapWidth = 0;        // pixels; 0 = no wrapping (explicit newlines still break)
    float alignX = 0;         // horizontal line alignment in the block: 0 left … 1 right
    float lineSpacing = 1.0f; // multiple of the font's line skip
    // A ring of this many pixels around every glyph in outlineColor (0 = none); the block
    // grows by it on each side.
    int outline = 0;
    Color32 outlineColor{0, 0, 0, 255};
    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// A rasterised text: the texture (null for an empty text) and its line count.
struct TextBlock {
    std::shared_ptr<Texture> texture;
    int width = 0, height = 0; // pixels
    int lines = 0;
};

// The font file used when a style names none (normally <resources>/Fonts/wqy-microhei.ttc).
void setDefaultFontPath(const std::string& path);
const std::string& defaultFontPath();

// Splits text into lines that fit wrapWidth pixels (0 = only at newlines) for a style.
// Breaks between words, or between any two CJK characters; a word wider than the width
// is split by characters. An unknown font logs an error and yields no lines.
std::vector<std::string> wrapText(std::string_view text, const TextStyle& style);
// Width and height in pixels that text would take in a style (after wrapping).
bool measureText(std::string_view text, const TextStyle& style, int& width, int& height);
// Rasterises text (cached by text and style); an empty text gives an empty block.
TextBlock renderText(std::string_view text, const TextStyle& style);
// Number of cached text blocks (for tests of cache behaviour).
size_t textCacheSize();
// Number of fonts held open (one per file and pixel size; a few at most, the least recently
// used is closed first).
size_t openFontCount();
// Drops every cached text block and font.
void clearTextCache();
// Releases cached assets that nothing used since the previous call: text blocks no label
// drew in that time (textures and sprites are shared and free themselves once nothing
// shows them). Returns how many cached items went.
size_t unloadUnusedAssets();

} // namespace plat
