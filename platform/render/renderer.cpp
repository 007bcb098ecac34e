#include "platform/log.h"
#include "platform/render.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace plat {

namespace {

// Picks a GL-family driver: SDL's software renderer crashes on large textured triangles.
int pickRenderDriver() {
    const char* preferred[] = {"opengles2", "opengl"};
    int count = SDL_GetNumRenderDrivers();
    const char* hint = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    for (int pass = 0; pass < 3; ++pass) {
        for (int i = 0; i < count; ++i) {
            SDL_RendererInfo info;
            if (SDL_GetRenderDriverInfo(i, &info) != 0)
                continue;
            std::string name = info.name;
            if (name == "software")
                continue;
            if (pass == 0 && hint && name == hint)
                return i;
            if (pass == 1 && name == preferred[0])
                return i;
            if (pass == 2 && name == preferred[1])
                return i;
        }
    }
    return -1;
}

// GL sync constants (GL 3.2, GLES 3.0, ARB_sync), spelled out so no GL header is needed.
constexpr unsigned glSyncGpuCommandsComplete = 0x9117;
constexpr unsigned glSyncFlushCommandsBit = 0x1;
constexpr unsigned glTimeoutExpired = 0x911B;
constexpr unsigned glWaitFailed = 0x911D;
constexpr unsigned glVersion = 0x1F02;

// Whether the current context has sync objects: desktop GL 3.2+, GLES 3.0+, or ARB_sync.
bool contextHasFences() {
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const char* version = getString ? reinterpret_cast<const char*>(getString(glVersion)) : nullptr;
    if (!version)
        return false;
    std::string_view v(version);
    const bool es = v.starts_with("OpenGL ES");
    if (es)
        v.remove_prefix(v.find_first_of("0123456789") == std::string_view::npos
                            ? v.size()
                            : v.find_first_of("0123456789"));
    int major = 0, minor = 0;
    if (std::sscanf(std::string(v).c_str(), "%d.%d", &major, &minor) < 1)
        return false;
    if (es ? major >= 3 : (major > 3 || (major == 3 && minor >= 2)))
        return true;
    return SDL_GL_ExtensionSupported("GL_ARB_sync") == SDL_TRUE;
}

std::vector<Renderer*>& liveRenderers() {
    static std::vector<Renderer*> live;
    return live;
}

} // namespace

Renderer* Renderer::current() {
    return liveRenderers().empty() ? nullptr : liveRenderers().back();
}

std::unique_ptr<Renderer> Renderer::create(const RendererOptions& options) {
    std::unique_ptr<Renderer> r(new Renderer());
    r->headless_ = options.headless;
    r->fitPortrait_ = options.fitPortrait;
    if (options.headless) {
        // The offscreen driver gives a GL context through EGL without any display.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            logError(std::string("renderer: cannot start SDL video: ") + SDL_GetError());
            return nullptr;
        }
        // One extra hold on the GL library: SDL unloads it with the last GL window otherwise.
        if (SDL_GL_LoadLibrary(nullptr) != 0)
            logWarning(std::string("renderer: cannot preload the GL library: ") + SDL_GetError());
    }
    int w = options.width > 0 ? options.width : (options.headless ? 1080 : 540);
    int h = options.height > 0 ? options.height : (options.headless ? 1920 : 960);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.headless || options.hidden)
        flags |= SDL_WINDOW_HIDDEN;
    else if (options.resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    if (!options.headless && SDL_GetHint(SDL_HINT_RENDER_DRIVER) == nullptr)
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    r->window_ =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!r->window_) {
        logError(std::string("renderer: cannot open a window: ") + SDL_GetError());
        return nullptr;
    }
    int driver = pickRenderDriver();
    if (driver < 0) {
        logError("renderer: no OpenGL or OpenGL ES 2 renderer available");
        return nullptr;
    }
    Uint32 rflags = SDL_RENDERER_ACCELERATED;
    if (options.vsync && !options.headless)
        rflags |= SDL_RENDERER_PRESENTVSYNC;
    r->renderer_ = SDL_CreateRenderer(r->window_, driver, rflags);
    if (!r->renderer_) {
        logError(std::string("renderer: cannot create the renderer: ") + SDL_GetError());
        return nullptr;
    }
    SDL_SetRenderDrawBlendMode(r->renderer_, SDL_BLENDMODE_BLEND);
    // The renderer's context is current right after creation: look up the wait's entry points.
    r->glFinish_ = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
    if (contextHasFences()) {
        r->glFenceSync_ =
            reinterpret_cast<void* (*)(unsigned, unsigned)>(SDL_GL_GetProcAddress("glFenceSync"));
        r->glClientWaitSync_ = reinterpret_cast<unsigned (*)(void*, unsigned, uint64_t)>(
            SDL_GL_GetProcAddress("glClientWaitSync"));
        r->glDeleteSync_ = reinterpret_cast<void (*)(void*)>(SDL_GL_GetProcAddress("glDeleteSync"));
        if (!r->glFenceSync_ || !r->glClientWaitSync_ || !r->glDeleteSync_)
            r->glFenceSync_ = nullptr;
    }
    r->frameWait_ = r->glFenceSync_ ? "fence" : r->glFinish_ ? "finish" : "none";
    liveRenderers().push_back(r.get());
    logInfo("renderer: " + r->driverName() + " " + std::to_string(r->width()) + "x" +
            std::to_string(r->height()) + (options.headless ? " (headless)" : "") + ", frames bounded by " +
            r->frameWait_);
    return r;
}

Renderer::~Renderer() {
    std::erase(liveRenderers(), this);
    if (window_ && SDL_GL_GetCurrentWindow() == window_ && glDeleteSync_)
        for (void* fence : fences_)
            glDeleteSync_(fence);
    fences_.clear();
    // Copy first: releaseGpu() removes each texture from the set.
    std::vector<Texture*> live(textures_.begin(), textures_.end());
    for (Texture* t : live)
        t->releaseGpu();
    if (offscreen_)
        SDL_DestroyTexture(offscreen_);
    if (renderer_)
        SDL_DestroyRenderer(renderer_);
    if (window_)
        SDL_DestroyWindow(window_);
    // SDL's video and the GL library stay loaded for the rest of the process: unloading the
    // driver is slow to undo for the next renderer (tests make many) and leaves the driver's
    // allocations without an owner.
}

PixelRect portraitArea(int outW, int outH) {
    // Integer test: outW / outH > 9 / 16.
    if (outW <= 0 || outH <= 0 || static_cast<int64_t>(outW) * 16 <= static_cast<int64_t>(outH) * 9)
        return {0, 0, outW, outH};
    int w = std::max(1, static_cast<int>((static_cast<int64_t>(outH) * 9 + 8) / 16));
    return {(outW - w) / 2, 0, w, outH};
}

int Renderer::outputWidth() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return w;
}

int Renderer::outputHeight() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return h;
}

PixelRect Renderer::area() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return fitPortrait_ ? portraitArea(w, h) : PixelRect{0, 0, w, h};
}

int Renderer::width() const {
    return area().width;
}

int Renderer::height() const {
    return area().height;
}

void Renderer::applyViewport(bool whole) {
    if (!fitPortrait_)
        return;
    if (whole) {
        SDL_RenderSetViewport(renderer_, nullptr);
        return;
    }
    PixelRect a = area();
    // SDL counts the viewport from the top-left of the output.
    SDL_Rect r{a.x, outputHeight() - a.y - a.height, a.width, a.height};
    SDL_RenderSetViewport(renderer_, &r);
}

std::string Renderer::driverName() const {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) != 0)
        return "unknown";
    return info.name;
}

void Renderer::mix(const void* data, size_t bytes) {
    // FNV-1a over words: the sum only has to differ when a frame differs.
    const auto* p = static_cast<const uint8_t*>(data);
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        fingerprint_ = (fingerprint_ ^ word) * 1099511628211ull;
    }
    for (; i < bytes; ++i)
        fingerprint_ = (fingerprint_ ^ p[i]) * 1099511628211ull;
}

void Renderer::beginFrame(Color32 clear) {
    fingerprint_ = 14695981039346656037ull;
    const int size[4] = {outputWidth(), outputHeight(), width(), height()};
    mix(size, sizeof size);
    mix(&clear, sizeof clear);
    if (fingerprinting_) {
        clips_.clear();
        return;
    }
    clips_.clear();
    SDL_RenderSetClipRect(renderer_, nullptr);
    // The clear covers the margins beside a fitted area too.
    applyViewport(true);
    SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, clear.a);
    SDL_RenderClear(renderer_);
    applyViewport(false);
    triangles_ = 0;
}

void Renderer::drawTriangles(std::span<const Vertex> vertices, std::span<const int> indices,
                             Texture* texture) {
    if (vertices.empty() || indices.size() < 3 || clippedAway())
        return;
    if (fingerprinting_) {
        mix(vertices.data(), vertices.size_bytes());
        mix(indices.data(), indices.size_bytes());
        const Texture* t = texture;
        mix(&t, sizeof t);
        const bool changed = texture && !texture->pendingUpload().empty();
        mix(&changed, sizeof changed);
        if (!clips_.empty())
            mix(&clips_.back(), sizeof(Rectf));
        return;
    }
    SDL_Texture* tex = texture ? texture->gpuTexture(*this) : nullptr;
    if (texture && !tex)
        return;
    const float h = static_cast<float>(height());
    xy_.resize(vertices.size() * 2);
    uv_.resize(vertices.size() * 2);
    colorsScratch_.resize(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        const Vertex& v = vertices[i];
        xy_[i * 2] = v.position.x;
        xy_[i * 2 + 1] = h - v.position.y;
        // GPU copies hold rows bottom first, so v maps onto SDL's t unchanged.
        uv_[i * 2] = v.uv.x;
        uv_[i * 2 + 1] = v.uv.y;
        SDL_Color c{v.color.r, v.color.g, v.color.b, v.color.a};
        std::memcpy(&colorsScratch_[i], &c, sizeof c);
    }
    size_t count = indices.size() - indices.size() % 3;
    // Nothing shows through an opaque draw: without blending a software rasteriser skips
    // reading the target back, which is most of the cost of a large quad.
    bool opaque = !texture || texture->format() == TextureFormat::RGB24 || texture->opaque();
    for (size_t i = 0; opaque && i < vertices.size(); ++i)
        opaque = vertices[i].color.a == 255;
    const SDL_BlendMode mode = opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    if (tex)
        SDL_SetTextureBlendMode(tex, mode);
    else
        SDL_SetRenderDrawBlendMode(renderer_, mode);
    int rc = SDL_RenderGeometryRaw(renderer_, tex, xy_.data(), 2 * sizeof(float),
                                   reinterpret_cast<const SDL_Color*>(colorsScratch_.data()), sizeof(int),
                                   uv_.data(), 2 * sizeof(float), static_cast<int>(vertices.size()),
                                   indices.data(), static_cast<int>(count), sizeof(int));
    if (rc != 0)
        logError(std::string("renderer: drawing failed: ") + SDL_GetError());
    else
        triangles_ += static_cast<int>(count / 3);
}

void Renderer::drawQuad(const Affine2& toScreen, const Rectf& local, Color32 color, Texture* texture,
                        const Rectf& uv) {
    Vertex v[4] = {
        {toScreen.apply({local.x, local.y}), color, {uv.x, uv.y}},
        {toScreen.apply({local.xMax(), local.y}), color, {uv.xMax(), uv.y}},
        {toScreen.apply({local.xMax(), local.yMax()}), color, {uv.xMax(), uv.yMax()}},
        {toScreen.apply({local.x, local.yMax()}), color, {uv.x, uv.yMax()}},
    };
    static const int idx[6] = {0, 1, 2, 0, 2, 3};
    drawTriangles(v, idx, texture);
}

void Renderer::pushClip(const Rectf& screen) {
    Rectf next = clips_.empty() ? screen : Rectf::intersection(clips_.back(), screen);
    clips_.push_back(next);
    applyClip();
}

void Renderer::popClip() {
    if (clips_.empty()) {
        logWarning("renderer: popClip without pushClip");
        return;
    }
    clips_.pop_back();
    applyClip();
}

Rectf Renderer::currentClip() const {
    if (clips_.empty())
        return {0, 0, static_cast<float>(width()), static_cast<float>(height())};
    return clips_.back();
}

bool Renderer::clippedAway() const {
    return !clips_.empty() && (clips_.back().width < 0.5f || clips_.back().height < 0.5f);
}

void Renderer::applyClip() {
    if (fingerprinting_)
        return;
    if (clips_.empty()) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    const Rectf& c = clips_.back();
    // Whole pixels whose centres lie inside the clip.
    int x0 = static_cast<int>(std::lround(c.x)), x1 = static_cast<int>(std::lround(c.xMax()));
    int y0 = static_cast<int>(std::lround(c.y)), y1 = static_cast<int>(std::lround(c.yMax()));
    if (x1 <= x0 || y1 <= y0) {
        // SDL treats an empty rectangle as "no clipping"; clippedAway() skips drawing instead.
        return;
    }
    SDL_Rect r{x0, height() - y1, x1 - x0, y1 - y0};
    SDL_RenderSetClipRect(renderer_, &r);
}

bool Renderer::readPixels(PixelRect screen, Image& out) {
    const int W = width(), H = height();
    int x0 = std::max(screen.x, 0), y0 = std::max(screen.y, 0);
    int x1 = std::min(screen.x + screen.width, W), y1 = std::min(screen.y + screen.height, H);
    out = Image{};
    out.channels = 4;
    if (x1 <= x0 || y1 <= y0) {
        logError("renderer: read of a rectangle outside the screen");
        return false;
    }
    int w = x1 - x0, h = y1 - y0;
    std::vector<uint8_t> topDown(static_cast<size_t>(w) * h * 4);
    // Read in whole-output pixels: SDL's treatment of a read rectangle under a viewport is
    // not something to lean on.
    const PixelRect a = area();
    SDL_Rect r{a.x + x0, outputHeight() - a.y - y1, w, h};
    applyViewport(true);
    const int rc = SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_RGBA32, topDown.data(), w * 4);
    applyViewport(false);
    if (rc != 0) {
        logError(std::string("renderer: read back failed: ") + SDL_GetError());
        return false;
    }
    out.width = w;
    out.height = h;
    out.pixels.resize(topDown.size());
    const size_t row = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y)
        std::memcpy(&out.pixels[y * row], &topDown[flipRow(y, h) * row], row);
    return true;
}

Color32 Renderer::readPixel(int x, int y) {
    Image one;
    if (!readPixels({x, y, 1, 1}, one))
        return {0, 0, 0, 0};
    return {one.pixels[0], one.pixels[1], one.pixels[2], one.pixels[3]};
}

void Renderer::present() {
    SDL_RenderPresent(renderer_);
    boundFramesInFlight();
}

void Renderer::boundFramesInFlight() {
    // SDL_RenderPresent never waits for the GPU: on a software rasteriser every frame queued
    // behind it holds its command buffers, so memory grows and a later readback or upload stalls
    // for seconds while the backlog draws. The wait needs this renderer's context, which SDL
    // leaves current after presenting; if another renderer's is current, skip this frame.
    if (SDL_GL_GetCurrentWindow() != window_ || !SDL_GL_GetCurrentContext())
        return;
    if (!glFenceSync_) {
        if (glFinish_)
            glFinish_();
        return;
    }
    if (void* fence = glFenceSync_(glSyncGpuCommandsComplete, 0))
        fences_.push_back(fence);
    // Keep only this frame in flight, so the next frame to start is at most the second.
    while (fences_.size() > 1) {
        void* oldest = fences_.front();
        unsigned rc = glWaitFailed;
        // Bounded waits: a lost context must not hang the game; ten seconds is far beyond a frame.
        for (int tries = 0; tries < 10; ++tries) {
            rc = glClientWaitSync_(oldest, glSyncFlushCommandsBit, 1'000'000'000ull);
            if (rc != glTimeoutExpired)
                break;
        }
        if (rc == glWaitFailed || rc == glTimeoutExpired)
            logWarning("renderer: waiting for an earlier frame failed; going on without it");
        glDeleteSync_(oldest);
        fences_.erase(fences_.begin());
    }
}

bool Renderer::beginOffscreen(Color32 clear, std::optional<PixelRect> only) {
    if (SDL_GetRenderTarget(renderer_)) {
        logError("renderer: an offscreen pass is already open");
        return false;
    }
    const int w = width(), h = height();
    int tw = 0, th = 0;
    if (offscreen_ && (SDL_QueryTexture(offscreen_, nullptr, nullptr, &tw, &th) != 0 || tw != w || th != h)) {
        SDL_DestroyTexture(offscreen_);
        offscreen_ = nullptr;
    }
    if (!offscreen_)
        offscreen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!offscreen_ || SDL_SetRenderTarget(renderer_, offscreen_) != 0) {
        logError(std::string("renderer: no offscreen target: ") + SDL_GetError());
        return false;
    }
    screenClips_ = std::move(clips_);
    clips_.clear();
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, clear.a);
    if (!only) {
        SDL_RenderClear(renderer_);
        return true;
    }
    // In whole-output pixels, as readPixels reads them.
    const int x0 = std::max(only->x, 0), y0 = std::max(only->y, 0);
    const int x1 = std::min(only->x + only->width, w), y1 = std::min(only->y + only->height, h);
    if (x1 > x0 && y1 > y0) {
        const PixelRect a = area();
        const SDL_Rect r{a.x + x0, outputHeight() - a.y - y1, x1 - x0, y1 - y0};
        applyViewport(true);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_RenderFillRect(renderer_, &r);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        applyViewport(false);
    }
    return true;
}

void Renderer::endOffscreen() {
    if (!SDL_GetRenderTarget(renderer_))
        return;
    SDL_SetRenderTarget(renderer_, nullptr);
    clips_ = std::move(screenClips_);
    screenClips_.clear();
    applyClip();
}

} // namespace plat
