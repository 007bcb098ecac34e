/*
 * Turns the bytes of an image file into a square canvas of Lab colours. probeImage recognises the
 * format and reads the size from the headers alone; decodeImage produces 8-bit RGB; fitToCanvas
 * scales that in linear light, centres it and converts it to Lab. The single-colour conversions
 * use the same curves and white point as the canvas. forRows spreads the heavy passes over
 * threads, and each pass writes only the rows it was given, so no locking is needed.
 */
#include "import/Stages.h"
#include "tools/pack/Artwork.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

namespace imp {

namespace {

// PNG stores numbers high byte first, WebP low byte first: the bytes 00 00 04 00 are 1024 here and
// 262144 in le32.
uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

bool probePng(std::span<const uint8_t> b, ImageHeader& out, std::string& error) {
    // 33 bytes are the 8-byte signature and the whole IHDR chunk: length, type at 12, width at 16,
    // height at 20, three fields more and a checksum.
    if (b.size() < 33 || std::memcmp(b.data() + 12, "IHDR", 4) != 0) {
        error = "the PNG file is truncated (no image header)";
        return false;
    }
    // Capped while still unsigned, since a larger value could turn negative as an int.
    out.width = int(std::min<uint32_t>(be32(b.data() + 16), 1u << 30));
    out.height = int(std::min<uint32_t>(be32(b.data() + 20), 1u << 30));
    // The last chunk of a whole file is IEND, 12 bytes long.
    out.complete = b.size() >= 45 && std::memcmp(b.data() + b.size() - 8, "IEND", 4) == 0;
    return true;
}

bool probeJpeg(std::span<const uint8_t> b, ImageHeader& out, std::string& error) {
    // Walks the segments from just after the two-byte start marker, which probeImage has checked.
    // Each begins with 0xFF, a marker and a two-byte length.
    size_t p = 2;
    while (p + 4 <= b.size()) {
        if (b[p] != 0xFF) {
            error = "the JPEG file is damaged (no marker where one belongs)";
            return false;
        }
        const uint8_t marker = b[p + 1];
        if (marker == 0xFF) { // fill byte
            ++p;
            continue;
        }
        const size_t length = size_t(b[p + 2]) << 8 | b[p + 3];
        // C0 to CF are frame headers, which hold the size, except C4 (Huffman tables), C8
        // (reserved) and CC (arithmetic coding conditions).
        const bool sof =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            // The size ends 9 bytes in: marker 2, length 2, precision 1, height 2, width 2. A
            // shorter rest counts as truncated.
            if (p + 9 > b.size())
                break;
            out.height = int(b[p + 5]) << 8 | b[p + 6];
            out.width = int(b[p + 7]) << 8 | b[p + 8];
            // Entropy-coded data follows; a whole file ends with the end-of-image marker
            // (some writers pad after it).
            const size_t tail = b.size() > 64 ? b.size() - 64 : 0;
            for (size_t q = b.size() - 1; q > tail; --q) {
                if (b[q - 1] == 0xFF && b[q] == 0xD9) {
                    out.complete = true;
                    break;
                }
            }
            // A missing end marker only leaves complete false; the size is still reported as
            // found.
            return true;
        }
        // The length counts its own two bytes, so a smaller value cannot be right.
        if (length < 2) {
            error = "the JPEG file is damaged (a segment of length " + std::to_string(length) + ")";
            return false;
        }
        p += 2 + length;
    }
    error = "the JPEG file is truncated (no frame header)";
    return false;
}

bool probeWebp(std::span<const uint8_t> b, ImageHeader& out, std::string& error) {
    // The furthest byte read below is c[17], which is byte 29 of the file.
    if (b.size() < 30) {
        error = "the WebP file is truncated (no image header)";
        return false;
    }
    const uint8_t* c = b.data() + 12;
    // Lossy form: after the chunk header and a 3-byte frame tag come the start code and two 14-bit
    // sizes, whose upper two bits are scaling hints and are masked off.
    if (std::memcmp(c, "VP8 ", 4) == 0 && c[11] == 0x9d && c[12] == 0x01 && c[13] == 0x2a) {
        out.width = (c[14] | c[15] << 8) & 0x3fff;
        out.height = (c[16] | c[17] << 8) & 0x3fff;
    } else if (std::memcmp(c, "VP8L", 4) == 0 && c[8] == 0x2f) {
        // Lossless form: width and height are packed as 14 bits each, less one, so 800 is stored
        // as 799.
        const uint32_t bits = le32(c + 9);
        out.width = int(bits & 0x3fff) + 1;
        out.height = int((bits >> 14) & 0x3fff) + 1;
    } else if (std::memcmp(c, "VP8X", 4) == 0) {
        // Extended form: the canvas size as two 24-bit numbers, also less one.
        out.width = int(c[12] | c[13] << 8 | c[14] << 16) + 1;
        out.height = int(c[15] | c[16] << 8 | c[17] << 16) + 1;
    } else {
        error = "the WebP file has no image chunk it can be read from";
        return false;
    }
    // The RIFF size leaves out the first 8 bytes. Extra bytes after the image are accepted.
    out.complete = size_t(le32(b.data() + 4)) + 8 <= b.size();
    return true;
}

} // namespace

bool probeImage(std::span<const uint8_t> bytes, ImageHeader& out, std::string& error) {
    // Clears what an earlier probe left, so complete is false unless this one proves otherwise.
    out = ImageHeader{};
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), png, 8) == 0) {
        out.format = ImageHeader::Format::Png;
        return probePng(bytes, out, error);
    }
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
        out.format = ImageHeader::Format::Jpeg;
        return probeJpeg(bytes, out, error);
    }
    if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
        std::memcmp(bytes.data() + 8, "WEBP", 4) == 0) {
        out.format = ImageHeader::Format::Webp;
        return probeWebp(bytes, out, error);
    }
    error = "not an image: only PNG, JPEG and WebP files can become pictures";
    return false;
}

bool decodeImage(std::span<const uint8_t> bytes, RgbImage& out, std::string& error) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    // The 1 makes SDL_image close the stream, also when loading fails.
    SDL_Surface* loaded = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!loaded) {
        error = std::string("the image cannot be decoded: ") + IMG_GetError();
        return false;
    }
    // RGBA32 means the byte order R, G, B, A in memory on any machine, which the offsets below
    // rely on.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        error = std::string("the image cannot be converted: ") + SDL_GetError();
        return false;
    }
    out.width = rgba->w;
    out.height = rgba->h;
    out.rgb.resize(size_t(out.width) * out.height * 3);
    for (int y = 0; y < out.height; ++y) {
        // Rows are stepped by pitch because SDL may pad them beyond four bytes per pixel.
        const uint8_t* row = static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * rgba->pitch;
        uint8_t* dst = out.rgb.data() + size_t(y) * out.width * 3;
        for (int x = 0; x < out.width; ++x) {
            const unsigned a = row[x * 4 + 3];
            // The 127 rounds to nearest: black at alpha 128 gives 32512 / 255 = 127, and an opaque
            // channel comes out unchanged.
            for (int c = 0; c < 3; ++c) // over white: c·a + 255·(1 − a)
                dst[x * 3 + c] = uint8_t((row[x * 4 + c] * a + 255 * (255 - a) + 127) / 255);
        }
    }
    SDL_FreeSurface(rgba);
    return true;
}

// Calls body with half-open row ranges that together cover 0 to rows once, and returns when all
// are done. Zero threads count as one, and there are never more threads than rows.
void forRows(int rows, unsigned threads, const std::function<void(int, int)>& body) {
    threads = std::max(1u, std::min<unsigned>(threads, unsigned(std::max(rows, 1))));
    if (threads == 1) {
        body(0, rows);
        return;
    }
    std::vector<std::thread> pool;
    // Rounded up, so the bands may be fewer than the threads: 5 rows on 4 threads give 0-2, 2-4
    // and 4-5.
    const int step = (rows + int(threads) - 1) / int(threads);
    for (int begin = 0; begin < rows; begin += step)
        pool.emplace_back(body, begin, std::min(rows, begin + step));
    // The bodies passed in this file capture locals by reference, and each pass reads what the one
    // before wrote, so all bands must finish first.
    for (std::thread& t : pool)
        t.join();
}

namespace {

float srgbToLinear(float v) {
    v /= 255.0f;
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

// A cube root with a straight piece near zero, where the root would be infinitely steep. The
// pieces meet at 0.20689655, the cube root of the limit here, which labFInverse therefore tests.
float labF(float t) {
    return t > 0.008856452f ? std::cbrt(t) : t * 7.787037f + 16.0f / 116.0f;
}

float labFInverse(float t) {
    return t > 0.20689655f ? t * t * t : (t - 16.0f / 116.0f) / 7.787037f;
}

uint8_t linearToSrgb(float v) {
    // Lab can describe colours outside sRGB, which arrive below 0 or above 1; a negative one would
    // make pow return NaN.
    v = std::clamp(v, 0.0f, 1.0f);
    const float s = v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
    return uint8_t(std::lround(s * 255.0f));
}

// All 256 channel values worked out once, so that pow is not called for every sample.
struct LinearTable {
    float v[256];
    LinearTable() {
        for (int i = 0; i < 256; ++i)
            v[i] = srgbToLinear(float(i));
    }
};

// Takes linear light, not sRGB bytes. Dividing by the white point brings white to x = y = z = 1,
// which gives L 100 with a and b at 0.
void linearToLab(float r, float g, float b, float* lab) {
    const float x = (0.4124564f * r + 0.3575761f * g + 0.1804375f * b) / 0.95047f;
    const float y = 0.2126729f * r + 0.7151522f * g + 0.0721750f * b;
    const float z = (0.0193339f * r + 0.1191920f * g + 0.9503041f * b) / 1.08883f;
    const float fx = labF(x), fy = labF(y), fz = labF(z);
    lab[0] = 116 * fy - 16;
    lab[1] = 500 * (fx - fy);
    lab[2] = 200 * (fy - fz);
}

} // namespace

void rgbToLab(const uint8_t* rgb, float* lab) {
    static const LinearTable table;
    linearToLab(table.v[rgb[0]], table.v[rgb[1]], table.v[rgb[2]], lab);
}

// Undoes linearToLab step by step and then applies the sRGB curve. L 50 with a and b at 0 gives y
// of about 0.184 and the grey 119.
plat::Color32 labToColor(const float* lab) {
    const float fy = (lab[0] + 16) / 116, fx = fy + lab[1] / 500, fz = fy - lab[2] / 200;
    const float x = labFInverse(fx) * 0.95047f, y = labFInverse(fy), z = labFInverse(fz) * 1.08883f;
    const float r = 3.2404542f * x - 1.5371385f * y - 0.4985314f * z;
    const float g = -0.9692660f * x + 1.8760108f * y + 0.0415560f * z;
    const float b = 0.0556434f * x - 0.2040259f * y + 1.0572252f * z;
    return {linearToSrgb(r), linearToSrgb(g), linearToSrgb(b), 255};
}

namespace {

// Source samples and weights for each output position of one axis.
struct Taps {
    std::vector<int> first, count;
    std::vector<float> weight; // count[i] weights from offset[i]
    std::vector<int> offset;
};

// Works out once per axis which source samples make up each output position; the weights of a
// position add up to 1 apart from rounding.
Taps taps(int source, int target) {
    Taps t;
    t.first.resize(target);
    t.count.resize(target);
    t.offset.resize(target);
    const double scale = double(source) / target;
    for (int i = 0; i < target; ++i) {
        t.offset[i] = int(t.weight.size());
        // Shrinking 5 samples to 2 has scale 2.5: the first output takes samples 0, 1, 2 with
        // weights 0.4, 0.4, 0.2, the second takes 2, 3, 4 with 0.2, 0.4, 0.4.
        if (scale > 1) { // area average over [i·scale, (i+1)·scale)
            const double a = i * scale, b = (i + 1) * scale;
            const int s0 = int(std::floor(a)), s1 = std::min(source - 1, int(std::ceil(b)) - 1);
            t.first[i] = s0;
            for (int s = s0; s <= s1; ++s)
                t.weight.push_back(float((std::min(b, double(s + 1)) - std::max(a, double(s))) / scale));
            t.count[i] = s1 - s0 + 1;
        } else { // linear between the two nearest samples
            // Lines up sample centres and holds the ends: 2 samples enlarged to 4 are read at 0,
            // 0.25, 0.75 and 1.
            const double c = std::clamp((i + 0.5) * scale - 0.5, 0.0, double(source - 1));
            // Stops one short of the last sample so that s0 + 1 exists; the last sample itself is
            // reached with f = 1.
            const int s0 = std::min(int(c), std::max(0, source - 2));
            const float f = float(c - s0);
            t.first[i] = s0;
            if (source == 1) {
                t.weight.push_back(1);
                t.count[i] = 1;
            } else {
                t.weight.push_back(1 - f);
                t.weight.push_back(f);
                t.count[i] = 2;
            }
        }
    }
    return t;
}

} // namespace

Fitted fitToCanvas(const RgbImage& image, unsigned threads) {
    constexpr int N = pack::CanvasSize;
    Fitted f;
    // The longer side fills the canvas: 4000 by 1000 becomes N by N/4. The image must not be
    // empty, as this divides by its size.
    const double scale = double(N) / std::max(image.width, image.height);
    // The lower bound keeps a very thin image at least one pixel wide.
    f.w = std::clamp(int(std::lround(image.width * scale)), 1, N);
    f.h = std::clamp(int(std::lround(image.height * scale)), 1, N);
    // An odd remainder leaves the extra margin pixel on the right, or at the bottom for y0.
    f.x0 = (N - f.w) / 2;
    f.y0 = (N - f.h) / 2;
    const Taps tx = taps(image.width, f.w), ty = taps(image.height, f.h);

    // Horizontal pass into linear light, so averages do not darken edges.
    static const LinearTable table;
    // Already at the target width but still at the source height; the vertical pass then has fewer
    // columns to do when shrinking.
    std::vector<float> across(size_t(image.height) * f.w * 3);
    forRows(image.height, threads, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const uint8_t* src = image.rgb.data() + size_t(y) * image.width * 3;
            float* dst = across.data() + size_t(y) * f.w * 3;
            for (int x = 0; x < f.w; ++x) {
                float acc[3] = {0, 0, 0};
                for (int k = 0; k < tx.count[x]; ++k) {
                    const uint8_t* p = src + size_t(tx.first[x] + k) * 3;
                    const float w = tx.weight[tx.offset[x] + k];
                    for (int c = 0; c < 3; ++c)
                        acc[c] += table.v[p[c]] * w;
                }
                std::copy(acc, acc + 3, dst + x * 3);
            }
        }
    });
    // Must start at zero, because the pass below adds weighted rows into it.
    std::vector<float> fitted(size_t(f.w) * f.h * 3, 0.0f);
    forRows(f.h, threads, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            float* dst = fitted.data() + size_t(y) * f.w * 3;
            for (int k = 0; k < ty.count[y]; ++k) {
                const float* src = across.data() + size_t(ty.first[y] + k) * f.w * 3;
                const float w = ty.weight[ty.offset[y] + k];
                for (int i = 0; i < f.w * 3; ++i)
                    dst[i] += src[i] * w;
            }
        }
    });
    // Frees the intermediate rows before the canvas is allocated.
    across = {};

    // The margin takes the mean colour of the image's outermost pixels.
    double border[3] = {0, 0, 0};
    int64_t n = 0;
    for (int y = 0; y < f.h; ++y) {
        for (int x = 0; x < f.w; ++x) {
            // Keeps only the outer ring, counting corners once: 8 of the 9 pixels in a 3 by 3
            // image. There is at least one, so n is never zero.
            if (y != 0 && y != f.h - 1 && x != 0 && x != f.w - 1)
                continue;
            for (int c = 0; c < 3; ++c)
                border[c] += fitted[(size_t(y) * f.w + x) * 3 + c];
            ++n;
        }
    }
    float background[3];
    // The mean is taken in linear light like the scaling, and converted only once.
    linearToLab(float(border[0] / n), float(border[1] / n), float(border[2] / n), background);

    f.canvas.width = f.canvas.height = N;
    f.canvas.lab.resize(size_t(N) * N * 3);
    forRows(N, threads, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            for (int x = 0; x < N; ++x) {
                float* lab = f.canvas.lab.data() + (size_t(y) * N + x) * 3;
                // Position within the fitted image; outside its bounds lies the margin.
                const int ix = x - f.x0, iy = y - f.y0;
                if (ix < 0 || iy < 0 || ix >= f.w || iy >= f.h) {
                    std::copy(background, background + 3, lab);
                    continue;
                }
                const float* p = fitted.data() + (size_t(iy) * f.w + ix) * 3;
                linearToLab(p[0], p[1], p[2], lab);
            }
        }
    });
    return f;
}

} // namespace imp
