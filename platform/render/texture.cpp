/*
 * Keeps images as tightly packed 8-bit RGB or RGBA pixels in memory and mirrors them to an SDL
 * texture when one is asked for. Pixels come from PNG data, a decoded image, raw bytes or a screen
 * read. Changes reach the GPU in two steps: apply() widens a single dirty rectangle, and
 * gpuTexture() later uploads that rectangle. setPixel, setPixels and fill mark nothing, so their
 * caller has to call apply() afterwards. The SDL texture belongs to one renderer at a time and can
 * be dropped and rebuilt, because releasing it leaves the pixels in memory untouched.
 */
#include "platform/log.h"
#include "platform/render.h"

#include <SDL.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace plat {

namespace {

// Works on edges rather than sizes, so a rectangle that starts left of or below zero loses that
// part. In an 8x6 area, {-2, 3, 5, 4} has edges 0..3 and 3..6 and becomes {0, 3, 3, 3}. No overlap
// gives an empty rectangle.
PixelRect clipTo(PixelRect r, int width, int height) {
    int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    int x1 = std::min(r.x + r.width, width), y1 = std::min(r.y + r.height, height);
    if (x1 <= x0 || y1 <= y0)
        return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

// Bounding box of both, which may cover pixels in neither: {0, 0, 2, 2} with {6, 6, 2, 2} gives
// {0, 0, 8, 8}. Empty inputs are skipped first, as their origin would otherwise stretch the box.
PixelRect unite(PixelRect a, PixelRect b) {
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace

Texture::Texture(int width, int height, TextureFormat format)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), format_(format) {
    // The cast comes first so the whole product is computed in size_t, not int. Zero bytes mean
    // transparent black for RGBA32 and black for RGB24.
    pixels_.assign(static_cast<size_t>(width_) * height_ * channels(), 0);
}

Texture::~Texture() {
    releaseGpu();
}

std::shared_ptr<Texture> Texture::fromPng(std::span<const uint8_t> png, std::string_view what) {
    // Straight into the texture's own buffer: no intermediate image, no second copy.
    std::string error;
    int w = 0, h = 0;
    std::shared_ptr<Texture> texture;
    // The size is read first because the buffer must exist before decoding into it. Failure of
    // either step leaves the pointer null and ends in the one log line below.
    if (readPngSize(png, w, h, error)) {
        texture = std::make_shared<Texture>(w, h, TextureFormat::RGBA32);
        if (!decodePngInto(png, texture->pixels_, w, h, error))
            texture.reset();
    }
    if (!texture)
        logError("texture: cannot decode PNG " + std::string(what) + ": " + error);
    return texture;
}

std::shared_ptr<Texture> Texture::loadPngFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        logError("texture: cannot open " + path);
        return nullptr;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return fromPng(bytes, path);
}

// Takes over the pixel buffer instead of copying it, but only when its length matches the stated
// size and channel count.
std::shared_ptr<Texture> Texture::fromImage(Image&& image) {
    const size_t expected = static_cast<size_t>(std::max(image.width, 0)) * std::max(image.height, 0) *
                            static_cast<size_t>(image.channels);
    // The cast selects the copying overload; without it this call would pick the same overload
    // again and recurse without end.
    if ((image.channels != 3 && image.channels != 4) || image.pixels.size() != expected)
        return fromImage(static_cast<const Image&>(image)); // logs what is wrong
    // Created at 0x0 so that no zeroed buffer is allocated just to be replaced by the moved one.
    auto texture =
        std::make_shared<Texture>(0, 0, image.channels == 4 ? TextureFormat::RGBA32 : TextureFormat::RGB24);
    texture->width_ = image.width;
    texture->height_ = image.height;
    texture->pixels_ = std::move(image.pixels);
    image = Image{};
    return texture;
}

// Copies the pixels. A buffer of the wrong length is caught by loadRawData, which logs it and
// makes this return null.
std::shared_ptr<Texture> Texture::fromImage(const Image& image) {
    if (image.channels != 3 && image.channels != 4) {
        logError("texture: image with " + std::to_string(image.channels) + " channels is not supported");
        return nullptr;
    }
    auto texture = std::make_shared<Texture>(
        image.width, image.height, image.channels == 4 ? TextureFormat::RGBA32 : TextureFormat::RGB24);
    if (!texture->loadRawData(image.pixels))
        return nullptr;
    return texture;
}

void Texture::setBilinear(bool on) {
    bilinear_ = on;
    // Without a GPU texture the choice is only remembered; gpuTexture() applies it on creation.
    if (gpu_)
        SDL_SetTextureScaleMode(gpu_, on ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}

bool Texture::checkReadable(const char* what) const {
    if (readable_)
        return true;
    logError(std::string("texture: ") + what + " on a texture that is not readable");
    return false;
}

// Coordinates outside the texture are clamped to the nearest edge pixel, which getPixelBilinear
// relies on at the borders. RGB24 pixels report alpha 255.
Color32 Texture::getPixel(int x, int y) const {
    if (!checkReadable("getPixel") || width_ == 0 || height_ == 0)
        return {0, 0, 0, 0};
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    // Offset in bytes: in a 4 pixel wide RGB24 texture, x = 1, y = 2 is (2 * 4 + 1) * 3 = 27.
    const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * channels()];
    return {p[0], p[1], p[2], format_ == TextureFormat::RGBA32 ? p[3] : uint8_t(255)};
}

// Unlike getPixel, a position outside is ignored, not clamped, so drawing past the border does not
// smear onto the edge.
void Texture::setPixel(int x, int y, Color32 color) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * channels()];
    p[0] = color.r;
    p[1] = color.g;
    p[2] = color.b;
    if (format_ == TextureFormat::RGBA32)
        p[3] = color.a;
}

std::vector<Color32> Texture::getPixels() const {
    std::vector<Color32> out;
    if (!checkReadable("getPixels"))
        return out;
    out.resize(static_cast<size_t>(width_) * height_);
    const int ch = channels();
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t* p = &pixels_[i * ch];
        out[i] = {p[0], p[1], p[2], ch == 4 ? p[3] : uint8_t(255)};
    }
    return out;
}

// Expects exactly width * height colours in storage order, index y * width + x. On a mismatch
// nothing is written.
bool Texture::setPixels(std::span<const Color32> pixels) {
    if (pixels.size() != static_cast<size_t>(width_) * height_) {
        logError("texture: setPixels with " + std::to_string(pixels.size()) + " pixels on a " +
                 std::to_string(width_) + "x" + std::to_string(height_) + " texture");
        return false;
    }
    const int ch = channels();
    for (size_t i = 0; i < pixels.size(); ++i) {
        uint8_t* p = &pixels_[i * ch];
        p[0] = pixels[i].r;
        p[1] = pixels[i].g;
        p[2] = pixels[i].b;
        if (ch == 4)
            p[3] = pixels[i].a;
    }
    return true;
}

void Texture::fill(Color32 color) {
    const int ch = channels();
    // When all bytes of a pixel are equal, one memset does the job. Opaque white qualifies in both
    // formats; opaque black does so only in RGB24, since in RGBA32 its alpha byte is 255 and the
    // loop is needed.
    if (color.r == color.g && color.g == color.b && (ch == 3 || color.b == color.a)) {
        std::memset(pixels_.data(), color.r, pixels_.size());
        return;
    }
    for (size_t i = 0; i + ch <= pixels_.size(); i += ch) {
        pixels_[i] = color.r;
        pixels_[i + 1] = color.g;
        pixels_[i + 2] = color.b;
        if (ch == 4)
            pixels_[i + 3] = color.a;
    }
}

// The byte count must match the current size and format exactly; otherwise the pixels stay as they
// were. Success marks the whole texture for upload.
bool Texture::loadRawData(std::span<const uint8_t> bytes) {
    if (bytes.size() != pixels_.size()) {
        logError("texture: raw data of " + std::to_string(bytes.size()) + " bytes, expected " +
                 std::to_string(pixels_.size()));
        return false;
    }
    std::memcpy(pixels_.data(), bytes.data(), bytes.size());
    apply();
    return true;
}

bool Texture::loadPng(std::span<const uint8_t> png) {
    std::string error;
    int w = 0, h = 0;
    // Matching size and format let both the pixel buffer and the GPU texture be kept. Otherwise,
    // including when the size cannot be read, the full decode below takes over and reports its own
    // error.
    if (format_ == TextureFormat::RGBA32 && readPngSize(png, w, h, error) && w == width_ && h == height_) {
        // Same size: decode over the pixels in place.
        if (!decodePngInto(png, pixels_, w, h, error)) {
            logError("texture: cannot decode PNG: " + error);
            return false;
        }
        apply();
        return true;
    }
    Image image;
    if (!decodePng(png, image, error)) {
        logError("texture: cannot decode PNG: " + error);
        return false;
    }
    // An SDL texture has a fixed size and format, so a change of either forces a new one. This has
    // to precede apply(), because releasing also clears the dirty rectangle.
    if (image.width != width_ || image.height != height_ || format_ != TextureFormat::RGBA32)
        releaseGpu();
    width_ = image.width;
    height_ = image.height;
    format_ = TextureFormat::RGBA32;
    pixels_ = std::move(image.pixels);
    apply();
    return true;
}

bool Texture::encodePng(std::vector<uint8_t>& out) const {
    std::string error;
    // The qualifier reaches the free function; the plain name would find this member instead.
    if (!plat::encodePng(toImage(), out, error)) {
        logError("texture: cannot encode PNG: " + error);
        return false;
    }
    return true;
}

Image Texture::toImage() const {
    Image image;
    image.width = width_;
    image.height = height_;
    image.channels = channels();
    image.pixels = pixels_;
    return image;
}

// Blends the four pixels around the point by distance. With width 4 and u = 0.25, fx is 0.5, so
// columns 0 and 1 count half each. Readability is checked here as well so that a refusal is logged
// once, not once per sample.
ColorF Texture::getPixelBilinear(float u, float v) const {
    if (!checkReadable("getPixelBilinear") || width_ == 0 || height_ == 0)
        return {0, 0, 0, 0};
    // Texel centres sit at half-pixel positions, so u = 0.5 / width hits pixel 0 exactly.
    float fx = u * width_ - 0.5f, fy = v * height_ - 0.5f;
    // floor, not a plain cast, which rounds towards zero: at u = 0, fx is -0.5 and must give
    // column -1 with tx 0.5. getPixel clamps both columns to 0, so the result is the edge colour.
    int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    float tx = fx - x0, ty = fy - y0;
    auto sample = [&](int x, int y) { return toColorF(getPixel(x, y)); };
    ColorF c00 = sample(x0, y0), c10 = sample(x0 + 1, y0), c01 = sample(x0, y0 + 1),
           c11 = sample(x0 + 1, y0 + 1);
    auto mix = [&](float a, float b, float c, float d) {
        return (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty;
    };
    return {mix(c00.r, c10.r, c01.r, c11.r), mix(c00.g, c10.g, c01.g, c11.g), mix(c00.b, c10.b, c01.b, c11.b),
            mix(c00.a, c10.a, c01.a, c11.a)};
}

// Clipping keeps the dirty rectangle inside the pixel buffer, which gpuTexture() depends on when
// it computes the upload's start address.
void Texture::markDirty(PixelRect r) {
    dirty_ = unite(dirty_, clipTo(r, width_, height_));
}

void Texture::apply() {
    markDirty({0, 0, width_, height_});
}

void Texture::apply(PixelRect changed) {
    markDirty(changed);
}

bool Texture::readScreen(Renderer& renderer, PixelRect screen, int destX, int destY) {
    Image shot;
    if (!renderer.readPixels(screen, shot))
        return false;
    // readPixels drops what lies outside the target; find where the kept part started.
    int skipX = std::max(0, -screen.x), skipY = std::max(0, -screen.y);
    const int ch = channels();
    for (int y = 0; y < shot.height; ++y) {
        int ty = destY + skipY + y;
        if (ty < 0 || ty >= height_)
            continue;
        for (int x = 0; x < shot.width; ++x) {
            int tx = destX + skipX + x;
            if (tx < 0 || tx >= width_)
                continue;
            const uint8_t* s = &shot.pixels[(static_cast<size_t>(y) * shot.width + x) * 4];
            uint8_t* d = &pixels_[(static_cast<size_t>(ty) * width_ + tx) * ch];
            // The source has 4 bytes per pixel; copying only ch of them drops alpha for an RGB24
            // texture.
            std::memcpy(d, s, ch);
        }
    }
    apply({destX + skipX, destY + skipY, shot.width, shot.height});
    return true;
}

// The texture has the full requested size, so any part of the rectangle outside the target stays
// zero.
std::shared_ptr<Texture> Texture::captureScreen(Renderer& renderer, PixelRect screen, TextureFormat format) {
    if (screen.empty()) {
        logError("texture: capture of an empty screen rectangle");
        return nullptr;
    }
    auto texture = std::make_shared<Texture>(screen.width, screen.height, format);
    if (!texture->readScreen(renderer, screen))
        return nullptr;
    return texture;
}

std::shared_ptr<Texture> Texture::captureScreen(PixelRect screen, TextureFormat format) {
    Renderer* r = Renderer::current();
    if (!r) {
        logError("texture: screen capture without a renderer");
        return nullptr;
    }
    return captureScreen(*r, screen, format);
}

// Creates the SDL texture on first use and uploads pending changes on each call, so callers should
// ask for it whenever they draw. Returns null for a zero-sized texture or when creation fails.
SDL_Texture* Texture::gpuTexture(Renderer& renderer) {
    if (width_ == 0 || height_ == 0)
        return nullptr;
    // An SDL texture works only with the renderer that made it, so a different renderer needs its
    // own.
    if (gpu_ && owner_ != &renderer)
        releaseGpu();
    if (!gpu_) {
        Uint32 sdlFormat = format_ == TextureFormat::RGBA32 ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24;
        gpu_ =
            SDL_CreateTexture(renderer.sdlRenderer(), sdlFormat, SDL_TEXTUREACCESS_STATIC, width_, height_);
        if (!gpu_) {
            logError(std::string("texture: cannot create GPU texture: ") + SDL_GetError());
            return nullptr;
        }
        SDL_SetTextureBlendMode(gpu_, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(gpu_, bilinear_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        owner_ = &renderer;
        // Paired with forgetTexture() in releaseGpu().
        renderer.adoptTexture(this);
        // A new SDL texture has no defined contents, so everything must go up, whatever was marked
        // before.
        dirty_ = {0, 0, width_, height_};
    }
    if (!dirty_.empty()) {
        // Rows go up as they are held (bottom first): the GPU copy is upside down in SDL's terms,
        // and the renderer maps v (from the bottom) straight onto SDL's t, so no flip is needed.
        const int pitch = width_ * channels();
        SDL_Rect rect{dirty_.x, dirty_.y, dirty_.width, dirty_.height};
        // The pitch spans a full row of the texture, letting SDL step over pixels beside the
        // rectangle. For an 8 pixel wide RGBA32 texture and dirty {2, 1, 3, 2}, the pitch is 32
        // and the start is 32 + 8 = 40.
        const uint8_t* first = &pixels_[static_cast<size_t>(dirty_.y) * pitch + dirty_.x * channels()];
        if (SDL_UpdateTexture(gpu_, &rect, first, pitch) != 0)
            logError(std::string("texture: upload failed: ") + SDL_GetError());
        dirty_ = {};
    }
    return gpu_;
}

void Texture::releaseGpu() {
    if (gpu_) {
        SDL_DestroyTexture(gpu_);
        gpu_ = nullptr;
    }
    if (owner_) {
        owner_->forgetTexture(this);
        owner_ = nullptr;
    }
    // Pending marks can go, since the next creation marks the whole texture.
    dirty_ = {};
}

} // namespace plat
