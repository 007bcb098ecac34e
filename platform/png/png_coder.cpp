/*
 * Turns PNG bytes into bottom-up pixel buffers and back through libspng. The three readers start
 * with openDecoder, which sets the limits and reads the header; decodePng and decodePngInto then
 * size or check the buffer and hand the open context to decodeOpened. Encoding validates the
 * image, flips it into a temporary buffer and lets libspng build the file in memory. A unique_ptr
 * owns the context, so early returns free it too.
 */
#include "platform/geometry.h"
#include "platform/png.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <spng.h>

namespace plat {

namespace {

struct ContextDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

// Ancillary chunks (text, ICC profiles) are not used; the cap keeps a hostile file from
// making the decoder hold many megabytes of them.
constexpr size_t chunkSizeLimit = 8u << 20;
// 8 MiB for a single chunk, 16 MiB for all the chunks one decoder keeps.
constexpr size_t chunkCacheLimit = 16u << 20;

std::string spngError(const char* what, int code) {
    return std::string(what) + ": " + spng_strerror(code);
}

// Serves both directions, since turning the rows over twice restores their order. The buffers must
// not overlap, as memcpy copies the rows, and each must hold rowBytes * height bytes.
void copyFlipped(const uint8_t* from, uint8_t* to, size_t rowBytes, int height) {
    for (int y = 0; y < height; ++y) {
        std::memcpy(to + static_cast<size_t>(flipRow(y, height)) * rowBytes,
                    from + static_cast<size_t>(y) * rowBytes, rowBytes);
    }
}

// A decoder positioned after the header, or null with error set. A side over maxSide is
// refused from the header, before any pixel is decoded.
Context openDecoder(std::span<const uint8_t> data, spng_ihdr& header, std::string& error,
                    int maxSide = maxPngSide) {
    // A caller can only tighten the limit: 20000 becomes 8192, and 0 or less becomes 1.
    maxSide = std::clamp(maxSide, 1, maxPngSide);
    Context ctx(spng_ctx_new(0));
    if (!ctx) {
        error = "PNG decode: out of memory";
        return nullptr;
    }
    // The limits have to be in place before spng_get_ihdr, which checks the header against them
    // and reports SPNG_EUSER_WIDTH or SPNG_EUSER_HEIGHT.
    spng_set_image_limits(ctx.get(), static_cast<uint32_t>(maxSide), static_cast<uint32_t>(maxSide));
    spng_set_chunk_limits(ctx.get(), chunkSizeLimit, chunkCacheLimit);
    // libspng reads from these bytes without copying them, so data must outlive the returned
    // context.
    int rc = spng_set_png_buffer(ctx.get(), data.data(), data.size());
    if (rc == 0)
        rc = spng_get_ihdr(ctx.get(), &header);
    if (rc != 0) {
        error = rc == SPNG_EUSER_WIDTH || rc == SPNG_EUSER_HEIGHT
                    ? "PNG decode: image larger than " + std::to_string(maxSide) + " pixels on a side"
                    : spngError("PNG decode", rc);
        return nullptr;
    }
    return ctx;
}

// Decodes an opened PNG into rgba (its exact RGBA8 size), bottom row first.
bool decodeOpened(spng_ctx* ctx, const spng_ihdr& header, std::span<uint8_t> rgba, std::string& error) {
    // rgba must already hold rowBytes * height bytes: the row loop below writes by offset without
    // checking.
    const size_t rowBytes = static_cast<size_t>(header.width) * 4;
    const int height = static_cast<int>(header.height);
    if (header.interlace_method != SPNG_INTERLACE_NONE) {
        // Interlaced rows arrive in passes: decode whole, then turn the rows over.
        std::vector<uint8_t> topDown(rgba.size());
        int rc = spng_decode_image(ctx, topDown.data(), topDown.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
        if (rc != 0) {
            error = spngError("PNG decode", rc);
            return false;
        }
        copyFlipped(topDown.data(), rgba.data(), rowBytes, height);
        return true;
    }
    // Row by row, each written straight to its place counted from the bottom.
    int rc = spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE);
    for (int y = 0; rc == 0 && y < height; ++y)
        rc = spng_decode_row(ctx, rgba.data() + static_cast<size_t>(flipRow(y, height)) * rowBytes, rowBytes);
    // The last row comes back as SPNG_EOI rather than 0, so that code is the normal end and not an
    // error.
    if (rc != 0 && rc != SPNG_EOI) {
        error = spngError("PNG decode", rc);
        return false;
    }
    return true;
}

} // namespace

bool readPngSize(std::span<const uint8_t> data, int& width, int& height, std::string& error) {
    spng_ihdr header{};
    // Only the header is needed, so the context is freed as soon as the condition is evaluated;
    // width and height stay untouched on failure.
    if (!openDecoder(data, header, error))
        return false;
    width = static_cast<int>(header.width);
    height = static_cast<int>(header.height);
    return true;
}

bool decodePngInto(std::span<const uint8_t> data, std::span<uint8_t> rgba, int width, int height,
                   std::string& error) {
    spng_ihdr header{};
    Context ctx = openDecoder(data, header, error);
    if (!ctx)
        return false;
    // Sides are compared first, so the product is only formed from sizes the header check let
    // through. A 100x50 image needs exactly 20000 bytes.
    if (static_cast<int>(header.width) != width || static_cast<int>(header.height) != height ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        error = "PNG decode: a " + std::to_string(header.width) + "x" + std::to_string(header.height) +
                " image does not fit a buffer for " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    return decodeOpened(ctx.get(), header, rgba, error);
}

bool decodePng(std::span<const uint8_t> data, Image& out, std::string& error, int maxSide) {
    spng_ihdr header{};
    Context ctx = openDecoder(data, header, error, maxSide);
    if (!ctx)
        return false;
    const size_t size = static_cast<size_t>(header.width) * header.height * 4;
    out.pixels.resize(size);
    if (!decodeOpened(ctx.get(), header, out.pixels, error)) {
        // The pixels may be half overwritten by now, so the image is emptied; a refusal from the
        // header above leaves out as it was.
        out = Image{};
        return false;
    }
    out.width = static_cast<int>(header.width);
    out.height = static_cast<int>(header.height);
    out.channels = 4;
    return true;
}

bool encodePng(const Image& image, std::vector<uint8_t>& out, std::string& error) {
    if (image.channels != 3 && image.channels != 4) {
        error = "PNG encode: " + std::to_string(image.channels) + " channels (3 or 4 expected)";
        return false;
    }
    if (image.width <= 0 || image.height <= 0 || image.width > maxPngSide || image.height > maxPngSide) {
        error = "PNG encode: size " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                " outside 1.." + std::to_string(maxPngSide);
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(image.width) * image.channels;
    // copyFlipped reads rowBytes * height bytes, so a shorter buffer would be read past its end. A
    // 100x50 RGB image has rows of 300 bytes and must hold 15000.
    if (image.pixels.size() != rowBytes * image.height) {
        error = "PNG encode: " + std::to_string(image.pixels.size()) + " pixel bytes for a " +
                std::to_string(image.width) + "x" + std::to_string(image.height) + " image";
        return false;
    }
    Context ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) {
        error = "PNG encode: out of memory";
        return false;
    }
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    // Saves run on the main thread: the "up" filter with fast deflate encodes a 1024² board
    // about four times faster than adaptive filtering at the default level, for files
    // roughly a quarter larger.
    spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_UP);
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 1);
    spng_ihdr header{};
    header.width = static_cast<uint32_t>(image.width);
    header.height = static_cast<uint32_t>(image.height);
    header.bit_depth = 8;
    header.color_type = image.channels == 4 ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;
    int rc = spng_set_ihdr(ctx.get(), &header);
    std::vector<uint8_t> topDown(image.pixels.size());
    copyFlipped(image.pixels.data(), topDown.data(), rowBytes, image.height);
    if (rc == 0) {
        // SPNG_FMT_PNG says the pixels are already in the header's format, so RGB and RGBA go in
        // unconverted; SPNG_ENCODE_FINALIZE also writes the closing chunk.
        rc = spng_encode_image(ctx.get(), topDown.data(), topDown.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    }
    if (rc != 0) {
        error = spngError("PNG encode", rc);
        return false;
    }
    size_t length = 0;
    void* buffer = spng_get_png_buffer(ctx.get(), &length, &rc);
    if (!buffer) {
        error = spngError("PNG encode", rc);
        return false;
    }
    // libspng hands over ownership of the buffer, which came from malloc, so it is copied out and
    // released with free rather than delete.
    out.assign(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + length);
    std::free(buffer);
    return true;
}

} // namespace plat
