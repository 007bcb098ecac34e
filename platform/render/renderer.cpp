#include "platform/log.h"
#include "platform/render.h"

#include <SDL.h>

#include <algorithm>
#include <bit>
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

// Whether a slanted triangle comes out with partly covered pixels (a multisampled target that
// really multisamples); leaves the target cleared.
bool drawsSoftEdges(SDL_Renderer* renderer) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_Vertex v[3] = {{{2.3f, 2.1f}, {255, 0, 0, 255}, {0, 0}},
                       {{60.7f, 14.2f}, {255, 0, 0, 255}, {0, 0}},
                       {{20.1f, 58.9f}, {255, 0, 0, 255}, {0, 0}}};
    SDL_RenderGeometry(renderer, nullptr, v, 3, nullptr, 0);
    std::vector<uint8_t> pixels(64 * 64 * 4);
    const SDL_Rect r{0, 0, 64, 64};
    const bool read = SDL_RenderReadPixels(renderer, &r, SDL_PIXELFORMAT_RGBA32, pixels.data(), 64 * 4) == 0;
    SDL_RenderClear(renderer);
    if (!read)
        return true; // nothing to tell by: trust the format
    for (size_t i = 0; i < pixels.size(); i += 4)
        if (pixels[i] != 0 && pixels[i] != 255)
            return true;
    return false;
}

// GL framebuffer constants (GL 3.0, GLES 3.0), spelled out so no GL header is needed.
constexpr unsigned glFramebuffer = 0x8D40, glReadFramebuffer = 0x8CA8, glDrawFramebuffer = 0x8CA9;
constexpr unsigned glRenderbuffer = 0x8D41, glColorAttachment0 = 0x8CE0, glRgba8 = 0x8058;
constexpr unsigned glFramebufferComplete = 0x8CD5, glColorBufferBit = 0x4000, glNearest = 0x2600;
constexpr unsigned glFramebufferBinding = 0x8CA6, glMaxSamples = 0x8D57;

} // namespace

struct Renderer::Multisample {
    // A colour renderbuffer and its framebuffer.
    struct Buffer {
        unsigned fbo = 0, rbo = 0;
        int samples = 0, width = 0, height = 0;
    };
    Buffer screen;      // what SDL draws the frame into
    Buffer offscreen;   // what SDL draws an offscreen pass into
    Buffer resolved;    // single-sampled: a multisampled buffer resolves only into its own format
    unsigned under = 0; // the framebuffer SDL bound beneath the multisampled one
    bool resolvedNow = false;

    void (*genFramebuffers)(int, unsigned*) = nullptr;
    void (*deleteFramebuffers)(int, const unsigned*) = nullptr;
    void (*bindFramebuffer)(unsigned, unsigned) = nullptr;
    void (*genRenderbuffers)(int, unsigned*) = nullptr;
    void (*deleteRenderbuffers)(int, const unsigned*) = nullptr;
    void (*bindRenderbuffer)(unsigned, unsigned) = nullptr;
    void (*storageMultisample)(unsigned, int, unsigned, int, int) = nullptr;
    void (*framebufferRenderbuffer)(unsigned, unsigned, unsigned, unsigned) = nullptr;
    unsigned (*checkStatus)(unsigned) = nullptr;
    void (*blit)(int, int, int, int, int, int, int, int, unsigned, unsigned) = nullptr;
    void (*getIntegerv)(unsigned, int*) = nullptr;
    unsigned char (*isEnabled)(unsigned) = nullptr;
    void (*enable)(unsigned) = nullptr;
    void (*disable)(unsigned) = nullptr;

    template <class F> static bool look(F& f, const char* name) {
        f = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
        return f != nullptr;
    }
    bool load() {
        return look(genFramebuffers, "glGenFramebuffers") &&
               look(deleteFramebuffers, "glDeleteFramebuffers") &&
               look(bindFramebuffer, "glBindFramebuffer") && look(genRenderbuffers, "glGenRenderbuffers") &&
               look(deleteRenderbuffers, "glDeleteRenderbuffers") &&
               look(bindRenderbuffer, "glBindRenderbuffer") &&
               look(storageMultisample, "glRenderbufferStorageMultisample") &&
               look(framebufferRenderbuffer, "glFramebufferRenderbuffer") &&
               look(checkStatus, "glCheckFramebufferStatus") && look(blit, "glBlitFramebuffer") &&
               look(getIntegerv, "glGetIntegerv") && look(isEnabled, "glIsEnabled") &&
               look(enable, "glEnable") && look(disable, "glDisable");
    }
    void release(Buffer& b) {
        if (b.fbo)
            deleteFramebuffers(1, &b.fbo);
        if (b.rbo)
            deleteRenderbuffers(1, &b.rbo);
        b = Buffer{};
    }
    // (Re)makes a buffer; false (and nothing made) when the driver cannot.
    bool make(Buffer& b, int samples, int width, int height) {
        release(b);
        int most = 0;
        getIntegerv(glMaxSamples, &most);
        if (samples > most)
            return false;
        int bound = 0;
        getIntegerv(glFramebufferBinding, &bound);
        genRenderbuffers(1, &b.rbo);
        bindRenderbuffer(glRenderbuffer, b.rbo);
        storageMultisample(glRenderbuffer, samples, glRgba8, width, height);
        genFramebuffers(1, &b.fbo);
        bindFramebuffer(glFramebuffer, b.fbo);
        framebufferRenderbuffer(glFramebuffer, glColorAttachment0, glRenderbuffer, b.rbo);
        const bool ok = checkStatus(glFramebuffer) == glFramebufferComplete;
        bindFramebuffer(glFramebuffer, static_cast<unsigned>(bound));
        if (!ok) {
            release(b);
            return false;
        }
        b.samples = samples;
        b.width = width;
        b.height = height;
        return true;
    }
    void bind(unsigned fbo) { bindFramebuffer(glFramebuffer, fbo); }
    // Resolves a rectangle of `from` (GL pixels from the bottom-left; all of it when empty)
    // into the framebuffer `to` at the same place.
    void resolveInto(const Buffer& from, unsigned to, SDL_Rect part) {
        if (part.w <= 0 || part.h <= 0)
            part = {0, 0, from.width, from.height};
        const int x0 = std::clamp(part.x, 0, from.width), y0 = std::clamp(part.y, 0, from.height);
        const int x1 = std::clamp(part.x + part.w, 0, from.width),
                  y1 = std::clamp(part.y + part.h, 0, from.height);
        if (resolved.width < from.width || resolved.height < from.height)
            make(resolved, 0, std::max(resolved.width, from.width), std::max(resolved.height, from.height));
        // Blits obey the scissor box SDL left for its clip rectangle; SDL keeps believing it is on.
        constexpr unsigned glScissorTest = 0x0C11;
        const bool scissor = isEnabled(glScissorTest) != 0;
        if (scissor)
            disable(glScissorTest);
        bindFramebuffer(glReadFramebuffer, from.fbo);
        bindFramebuffer(glDrawFramebuffer, resolved.fbo);
        blit(x0, y0, x1, y1, x0, y0, x1, y1, glColorBufferBit, glNearest);
        bindFramebuffer(glReadFramebuffer, resolved.fbo);
        bindFramebuffer(glDrawFramebuffer, to);
        blit(x0, y0, x1, y1, x0, y0, x1, y1, glColorBufferBit, glNearest);
        bindFramebuffer(glFramebuffer, to);
        if (scissor)
            enable(glScissorTest);
    }
    ~Multisample() = default;
};

bool Renderer::makeCurrent() {
    if (SDL_GL_GetCurrentContext() == context_ && SDL_GL_GetCurrentWindow() == window_)
        return true;
    return context_ && SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)) == 0;
}

void Renderer::resolve(const SDL_Rect* sdlPart) {
    if (!ms_ || ms_->resolvedNow || !makeCurrent())
        return;
    SDL_RenderFlush(renderer_);
    const bool offscreen = SDL_GetRenderTarget(renderer_) != nullptr;
    const Multisample::Buffer& from = offscreen ? ms_->offscreen : ms_->screen;
    // SDL counts rows from the top of the screen, and from the bottom of a render target.
    SDL_Rect part{0, 0, 0, 0};
    if (sdlPart)
        part = {sdlPart->x, offscreen ? sdlPart->y : from.height - sdlPart->y - sdlPart->h, sdlPart->w,
                sdlPart->h};
    ms_->resolveInto(from, offscreen ? ms_->under : 0, part);
    ms_->resolvedNow = true;
}

void Renderer::rebind() {
    if (!ms_ || !ms_->resolvedNow || !makeCurrent())
        return;
    const bool offscreen = SDL_GetRenderTarget(renderer_) != nullptr;
    ms_->bind(offscreen ? ms_->offscreen.fbo : ms_->screen.fbo);
    ms_->resolvedNow = false;
}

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
    // Multisampling is chosen with the GL pixel format, so before the window and its context
    // exist: each count is tried with a fresh window, down to none. Headless targets, and
    // windows whose multisampled format draws hard edges anyway, are multisampled through a
    // framebuffer of ours instead (below).
    bool viaFramebuffer = options.headless;
    std::string failure;
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::vector<int> counts;
        const int windowSamples = viaFramebuffer ? 0 : options.samples;
        for (int n : {windowSamples, 2, 0})
            if (n >= 0 && n <= std::max(windowSamples, 0) && (counts.empty() || n < counts.back()))
                counts.push_back(n == 1 ? 0 : n);
        for (int wanted : counts) {
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, wanted > 0 ? 1 : 0);
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, wanted);
            r->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, w, h, flags);
            if (!r->window_) {
                failure = std::string("renderer: cannot open a window: ") + SDL_GetError();
            } else {
                int driver = pickRenderDriver();
                if (driver < 0) {
                    logError("renderer: no OpenGL or OpenGL ES 2 renderer available");
                    return nullptr;
                }
                Uint32 rflags = SDL_RENDERER_ACCELERATED;
                if (options.vsync && !options.headless)
                    rflags |= SDL_RENDERER_PRESENTVSYNC;
                r->renderer_ = SDL_CreateRenderer(r->window_, driver, rflags);
                if (r->renderer_)
                    break;
                failure = std::string("renderer: cannot create the renderer: ") + SDL_GetError();
                SDL_DestroyWindow(r->window_);
                r->window_ = nullptr;
            }
            if (wanted > 0)
                logWarning("renderer: no " + std::to_string(wanted) + "x multisampling (" + failure +
                           "); trying with fewer samples");
        }
        // Later windows (a second renderer in a test) ask for what they need themselves.
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
        if (!r->renderer_) {
            logError(failure);
            return nullptr;
        }
        if (viaFramebuffer)
            break;
        // What the context really got: a driver may round the count up or ignore it.
        int buffers = 0, got = 0;
        SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &buffers);
        SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &got);
        r->samples_ = buffers > 0 ? got : 0;
        if (r->samples_ <= 1 || drawsSoftEdges(r->renderer_))
            break;
        // Mesa's software rasteriser gives such a format and then draws it single-sampled.
        logWarning("renderer: the " + std::to_string(r->samples_) +
                   "x multisampled window draws hard edges; multisampling through a framebuffer instead");
        SDL_DestroyRenderer(r->renderer_);
        SDL_DestroyWindow(r->window_);
        r->renderer_ = nullptr;
        r->window_ = nullptr;
        r->samples_ = 0;
        viaFramebuffer = true;
    }
    r->context_ = SDL_GL_GetCurrentContext();
    if (viaFramebuffer && options.samples > 1) {
        r->ms_ = std::make_unique<Multisample>();
        if (!r->ms_->load()) {
            logWarning("renderer: no multisampled framebuffers in this GL context; drawing without");
            r->ms_.reset();
        } else {
            for (int wanted : {options.samples, 2}) {
                if (wanted > options.samples)
                    continue;
                if (r->ms_->make(r->ms_->screen, wanted, r->outputWidth(), r->outputHeight())) {
                    r->samples_ = r->ms_->screen.samples;
                    break;
                }
                logWarning("renderer: no " + std::to_string(wanted) +
                           "x multisampled framebuffer; trying with fewer samples");
            }
            if (r->samples_ > 1)
                r->ms_->bind(r->ms_->screen.fbo);
            else
                r->ms_.reset();
        }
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
            r->frameWait_ + ", " +
            (r->samples_ > 1 ? std::to_string(r->samples_) + "x multisampling"
                             : std::string("no multisampling")));
    return r;
}

Renderer::~Renderer() {
    std::erase(liveRenderers(), this);
    if (window_ && SDL_GL_GetCurrentWindow() == window_ && glDeleteSync_)
        for (void* fence : fences_)
            glDeleteSync_(fence);
    fences_.clear();
    if (ms_ && makeCurrent()) {
        ms_->bind(0);
        ms_->release(ms_->screen);
        ms_->release(ms_->offscreen);
        ms_->release(ms_->resolved);
    }
    ms_.reset();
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
    if (ms_ && makeCurrent()) {
        SDL_RenderFlush(renderer_);
        if (ms_->screen.width != outputWidth() || ms_->screen.height != outputHeight()) {
            const int samples = ms_->screen.samples;
            if (!ms_->make(ms_->screen, samples, outputWidth(), outputHeight())) {
                logWarning(
                    "renderer: the multisampled framebuffer cannot follow the new size; drawing without");
                ms_->bind(0);
                ms_.reset();
                samples_ = 0;
            }
        }
        if (ms_) {
            ms_->bind(ms_->screen.fbo);
            ms_->resolvedNow = false;
        }
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    // The clear covers the margins beside a fitted area too.
    applyViewport(true);
    SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, clear.a);
    SDL_RenderClear(renderer_);
    applyViewport(false);
    triangles_ = 0;
    onlyCleared_ = true;
}

bool Renderer::clearsWholeTarget(std::span<const Vertex> vertices, std::span<const int> indices,
                                 const Texture* texture) const {
    // SDL's clear ignores the viewport: only where the drawing area is the whole output.
    if (texture || vertices.size() != 4 || indices.size() != 6 || fitPortrait_ ||
        SDL_GetRenderTarget(renderer_))
        return false;
    const PixelRect a = area();
    if (a.x != 0 || a.y != 0 || a.width != outputWidth() || a.height != outputHeight())
        return false;
    const Color32 c = vertices[0].color;
    float x0 = vertices[0].position.x, x1 = x0, y0 = vertices[0].position.y, y1 = y0;
    for (const Vertex& v : vertices) {
        if (v.color != c)
            return false;
        x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
        y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
    }
    // The clear ignores the clip as well: it must not narrow the draw.
    const float w = static_cast<float>(width()), h = static_cast<float>(height());
    const Rectf clip = currentClip();
    if (c.a != 255 || x0 > 0 || y0 > 0 || x1 < w || y1 < h || clip.x > 0 || clip.y > 0 || clip.xMax() < w ||
        clip.yMax() < h)
        return false;
    // An axis-aligned rectangle: each vertex at a corner, the corners all used, and the two
    // triangles each leaving out one of two opposite corners (so they meet on a diagonal).
    int cornerOf[4];
    unsigned used = 0;
    for (int i = 0; i < 4; ++i) {
        const Vec2f p = vertices[static_cast<size_t>(i)].position;
        const bool right = p.x == x1, top = p.y == y1;
        if ((!right && p.x != x0) || (!top && p.y != y0))
            return false;
        cornerOf[i] = (right ? 1 : 0) | (top ? 2 : 0);
        used |= 1u << cornerOf[i];
    }
    if (used != 0xFu)
        return false;
    int leftOut[2];
    for (int t = 0; t < 2; ++t) {
        unsigned in = 0;
        for (int k = 0; k < 3; ++k) {
            const int index = indices[static_cast<size_t>(t * 3 + k)];
            if (index < 0 || index > 3)
                return false;
            in |= 1u << cornerOf[index];
        }
        if (std::popcount(in) != 3)
            return false;
        leftOut[t] = std::countr_zero(~in & 0xFu);
    }
    return (leftOut[0] ^ leftOut[1]) == 3;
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
    if (onlyCleared_ && clearsWholeTarget(vertices, indices, texture)) {
        // A clear costs a software rasteriser next to nothing; shading the same pixels costs
        // a good part of a frame.
        const Color32 c = vertices[0].color;
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
        SDL_RenderClear(renderer_);
        triangles_ += 2;
        return;
    }
    onlyCleared_ = false;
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
    resolve(&r);
    const int rc = SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_RGBA32, topDown.data(), w * 4);
    rebind();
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
    // Nobody sees a headless surface: reads resolve for themselves.
    if (!headless_)
        resolve();
    SDL_RenderPresent(renderer_);
    boundFramesInFlight();
    rebind();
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
    if (ms_ && makeCurrent()) {
        // SDL bound the texture's framebuffer; the pass draws multisampled above it.
        int under = 0;
        ms_->getIntegerv(glFramebufferBinding, &under);
        ms_->under = static_cast<unsigned>(under);
        if ((ms_->offscreen.width != w || ms_->offscreen.height != h) &&
            !ms_->make(ms_->offscreen, ms_->screen.samples, w, h))
            ms_->release(ms_->offscreen);
        ms_->bind(ms_->offscreen.fbo ? ms_->offscreen.fbo : ms_->under);
        ms_->resolvedNow = ms_->offscreen.fbo == 0; // nothing to resolve without one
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
    resolve();
    SDL_SetRenderTarget(renderer_, nullptr);
    if (ms_ && makeCurrent()) {
        ms_->bind(ms_->screen.fbo);
        ms_->resolvedNow = false;
    }
    clips_ = std::move(screenClips_);
    screenClips_.clear();
    applyClip();
}

} // namespace plat
