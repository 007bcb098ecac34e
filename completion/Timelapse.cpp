// Timelapse: drawing the replay's frames on the CPU and encoding them with libwebp.
#include "completion/Timelapse.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include <webp/encode.h>
#include <webp/mux.h>

#include "model/Part.h"
#include "model/PartPixels.h"
#include "model/TextureInfo.h"
#include "platform/render.h"

namespace Tintora1 {

namespace {

// Pure-vector drawings are laid out on the 1024 x 1024 board.
constexpr float vectorExtent = plat::Board::size;
// Pure-vector shapes are rasterised at this many samples per output pixel and axis.
constexpr int vectorSupersample = 2;

// Channels run from 0 to 1. There is no alpha, because the canvases start as opaque white and stay
// opaque whatever is laid over them.
struct Rgb {
    float r, g, b;
};

// Plain alpha blending with straight (not premultiplied) colour: black with alpha 0.25 over white
// leaves 0.75 in each channel. Only alpha is clamped here; the channels are clamped in toByte.
Rgb over(Rgb under, plat::ColorF c) {
    const float a = std::clamp(c.a, 0.0f, 1.0f);
    return {under.r + (c.r - under.r) * a, under.g + (c.g - under.g) * a, under.b + (c.b - under.b) * a};
}

// Clamping comes before rounding so that the result fits a byte; 0.5 becomes 127.5 and rounds to
// 128.
uint8_t toByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Fills the triangles of one shape into a square RGB canvas (rows from the top) whose side
// covers `extent` scene units. A pixel belongs to a triangle when its centre does.
void rasterise(const plat::SvgGeometry& shape, plat::ColorF color, std::vector<Rgb>& canvas, int side,
               float extent) {
    const float scale = static_cast<float>(side) / extent;
    const auto& v = shape.vertices;
    // Stops before an incomplete last triple, so one or two indices left over are ignored.
    for (size_t i = 0; i + 2 < shape.indices.size(); i += 3) {
        const uint32_t ia = shape.indices[i], ib = shape.indices[i + 1], ic = shape.indices[i + 2];
        if (ia >= v.size() || ib >= v.size() || ic >= v.size())
            continue;
        const float ax = v[ia].x * scale, ay = v[ia].y * scale;
        const float bx = v[ib].x * scale, by = v[ib].y * scale;
        const float cx = v[ic].x * scale, cy = v[ic].y * scale;
        // Twice the signed area. Zero means a triangle without a surface, and NaN or infinity
        // means unusable coordinates, which must not reach the conversions to int below.
        const float area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
        if (area == 0 || !std::isfinite(area))
            continue;
        // The bounding box is cut to the canvas, which keeps the write below in range; a triangle
        // wholly outside gives an empty loop.
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({ax, bx, cx}))));
        const int x1 = std::min(side - 1, static_cast<int>(std::ceil(std::max({ax, bx, cx}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({ay, by, cy}))));
        const int y1 = std::min(side - 1, static_cast<int>(std::ceil(std::max({ay, by, cy}))));
        // Triangles may wind either way: the sign turns the three edge values positive on the
        // inside for both.
        const float sign = area > 0 ? 1.0f : -1.0f;
        for (int y = y0; y <= y1; ++y) {
            const float py = static_cast<float>(y) + 0.5f;
            for (int x = x0; x <= x1; ++x) {
                const float px = static_cast<float>(x) + 0.5f;
                const float w0 = sign * ((bx - ax) * (py - ay) - (by - ay) * (px - ax));
                const float w1 = sign * ((cx - bx) * (py - by) - (cy - by) * (px - bx));
                const float w2 = sign * ((ax - cx) * (py - cy) - (ay - cy) * (px - cx));
                // Zero counts as inside, so a centre lying exactly on an edge shared by two
                // triangles is not left out by both.
                if (w0 >= 0 && w1 >= 0 && w2 >= 0) {
                    Rgb& dst = canvas[static_cast<size_t>(x) + static_cast<size_t>(y) * side];
                    dst = over(dst, color);
                }
            }
        }
    }
}

} // namespace

// Divides rounding up. MaxPaintFrames is (6000 - 1000) / 100 = 50, so 120 regions give (120 + 49)
// / 50 = 3 per frame. No regions would give 0, but Create divides by the result, hence the minimum
// of 1.
int32_t Timelapse::RegionsPerFrame(size_t regions) {
    const size_t perFrame = (regions + MaxPaintFrames - 1) / MaxPaintFrames;
    return static_cast<int32_t>(std::max<size_t>(perFrame, 1));
}

// The new object keeps pointers to info and to elements of its PartsList, so info must outlive it
// and the list must not be reallocated meanwhile. The line drawing is copied and may go away
// afterwards.
std::unique_ptr<Timelapse> Timelapse::Create(const TextureInfo& info, const std::vector<int32_t>& history,
                                             const plat::Texture* lineDraft, std::string& error) {
    std::unique_ptr<Timelapse> t(new Timelapse);
    t->info_ = &info;
    std::unordered_set<int32_t> seen;
    for (int32_t id : history) {
        // The first occurrence decides a region's place: history 5, 3, 5, 9 in a picture without
        // region 9 gives the order 5, 3.
        if (!seen.insert(id).second)
            continue;
        auto part = std::find_if(info.PartsList.begin(), info.PartsList.end(),
                                 [id](const Part& p) { return p.PartId == id; });
        if (part != info.PartsList.end())
            t->order_.push_back(&*part);
    }
    if (info.IsPureVector) {
        if (!info.List_PureVectorGeometrys) {
            error = "the shapes of " + info.Name + " are not bound";
            return nullptr;
        }
        // The groups are flattened in their order, which DrawPureVector keeps: later shapes cover
        // earlier ones.
        for (const auto& group : *info.List_PureVectorGeometrys)
            t->shapes_.insert(t->shapes_.end(), group.begin(), group.end());
    } else {
        // DrawRaster sizes its buffer by these values and divides by them, so neither may be zero
        // or negative.
        if (info.TexWidth <= 0 || info.TexHeight <= 0) {
            error = "raster picture " + info.Name + " has no size";
            return nullptr;
        }
        // Only regions in the replay need their pixels, since no others are painted.
        for (const Part* part : t->order_)
            if (!part->PixelsVectors) {
                error = "the regions of " + info.Name + " are not decoded";
                return nullptr;
            }
        // The line drawing is optional: when it is missing or unreadable, lineDraft_ stays empty
        // and DrawRaster leaves that layer out.
        if (lineDraft && lineDraft->readable() && lineDraft->width() > 0 && lineDraft->height() > 0) {
            const std::vector<plat::Color32> pixels = lineDraft->getPixels();
            t->lineW_ = lineDraft->width();
            t->lineH_ = lineDraft->height();
            t->lineDraft_.resize(pixels.size() * 4);
            for (size_t i = 0; i < pixels.size(); ++i) {
                t->lineDraft_[i * 4 + 0] = pixels[i].r;
                t->lineDraft_[i * 4 + 1] = pixels[i].g;
                t->lineDraft_[i * 4 + 2] = pixels[i].b;
                t->lineDraft_[i * 4 + 3] = pixels[i].a;
            }
        }
    }
    t->regionsPerFrame_ = RegionsPerFrame(t->order_.size());
    // Rounds up again, so a last, partly filled group gets its own frame. 120 regions at 3 per
    // frame make 40 painting frames and, with the blank one, 41. An empty history leaves just the
    // blank frame.
    const size_t paintFrames = (t->order_.size() + t->regionsPerFrame_ - 1) / t->regionsPerFrame_;
    t->frameCount_ = static_cast<int32_t>(paintFrames) + 1;

    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options)) {
        error = "libwebp's animation encoder does not match its headers";
        return nullptr;
    }
    // To libwebp a loop count of 0 means repeating without end.
    options.anim_params.loop_count = 0;
    options.anim_params.bgcolor = 0xFFFFFFFF;
    t->encoder_ = WebPAnimEncoderNew(Size, Size, &options);
    if (!t->encoder_) {
        error = "libwebp's animation encoder cannot be made";
        return nullptr;
    }
    return t;
}

// The encoder is null when Create gave up before making it.
Timelapse::~Timelapse() {
    if (encoder_)
        WebPAnimEncoderDelete(encoder_);
}

// Redraws the picture from scratch and touches neither the encoder nor framesDone_, so it can be
// called at any time and for any count.
std::vector<uint8_t> Timelapse::Draw(size_t painted) {
    std::vector<uint8_t> out(static_cast<size_t>(Size) * Size * 4, 255);
    // The last group may be short: 121 regions at 3 per frame ask for 41 * 3 = 123 on the last
    // frame, which is cut to 121.
    painted = std::min(painted, order_.size());
    if (info_->IsPureVector)
        DrawPureVector(painted, out);
    else
        DrawRaster(painted, out);
    return out;
}

void Timelapse::DrawRaster(size_t painted, std::vector<uint8_t>& out) {
    const int w = info_->TexWidth, h = info_->TexHeight;
    // The picture at its own size, rows from the bottom: white, the coloured regions, then
    // the line drawing over them as the completed screen layers them.
    std::vector<Rgb> picture(static_cast<size_t>(w) * h, Rgb{1, 1, 1});
    for (size_t i = 0; i < painted; ++i) {
        const Part& part = *order_[i];
        const plat::ColorF c = plat::toColorF(part.PartColor);
        // The colour is blended with white and not with what the picture holds, so where regions
        // overlap the later one replaces the earlier.
        const Rgb painted = over(Rgb{1, 1, 1}, c);
        // The write has no range check of its own: x and y must come within w and h.
        ForEachPartPixel(part, w, h, [&](int32_t x, int32_t y) {
            picture[static_cast<size_t>(x) + static_cast<size_t>(y) * w] = painted;
        });
    }
    if (!lineDraft_.empty()) {
        for (int y = 0; y < h; ++y) {
            // The line drawing may differ in size from the picture, so the nearest lower row is
            // taken: row 300 of 1000 reads row 600 of 2000. The product is 64-bit to keep it from
            // overflowing. Both images count rows from the bottom, so nothing is flipped here.
            const int ly = static_cast<int>(static_cast<int64_t>(y) * lineH_ / h);
            for (int x = 0; x < w; ++x) {
                const int lx = static_cast<int>(static_cast<int64_t>(x) * lineW_ / w);
                const uint8_t* l =
                    &lineDraft_[(static_cast<size_t>(lx) + static_cast<size_t>(ly) * lineW_) * 4];
                if (l[3] == 0)
                    continue;
                Rgb& dst = picture[static_cast<size_t>(x) + static_cast<size_t>(y) * w];
                dst = over(dst, plat::ColorF{l[0] / 255.0f, l[1] / 255.0f, l[2] / 255.0f, l[3] / 255.0f});
            }
        }
    }
    // Box filter down (or nearest pixel up) to Size x Size, rows from the top.
    for (int oy = 0; oy < Size; ++oy) {
        // Source rows t0 up to t1 feed one output row: a height of 2048 gives four each. With a
        // height of 300, output rows 0 and 1 both read source row 0; the maximum guarantees at
        // least one row, so n below is never zero.
        const int t0 = oy * h / Size, t1 = std::max(t0 + 1, (oy + 1) * h / Size);
        for (int ox = 0; ox < Size; ++ox) {
            const int s0 = ox * w / Size, s1 = std::max(s0 + 1, (ox + 1) * w / Size);
            Rgb sum{0, 0, 0};
            for (int t = t0; t < t1; ++t) {
                const int y = plat::flipRow(t, h);
                for (int s = s0; s < s1; ++s) {
                    const Rgb& p = picture[static_cast<size_t>(s) + static_cast<size_t>(y) * w];
                    sum.r += p.r;
                    sum.g += p.g;
                    sum.b += p.b;
                }
            }
            const float n = static_cast<float>((t1 - t0) * (s1 - s0));
            uint8_t* o = &out[(static_cast<size_t>(ox) + static_cast<size_t>(oy) * Size) * 4];
            o[0] = toByte(sum.r / n);
            o[1] = toByte(sum.g / n);
            o[2] = toByte(sum.b / n);
            o[3] = 255;
        }
    }
}

void Timelapse::DrawPureVector(size_t painted, std::vector<uint8_t>& out) {
    // Every region starts white and takes its colour once painted; shapes of no region
    // (the strokes of the drawing) keep their own colour.
    std::unordered_map<const plat::SvgGeometry*, plat::ColorF> regionColour;
    // Shapes are matched by address, so a region is recognised only if its Geom is the very object
    // held in shapes_.
    for (const Part& part : info_->PartsList)
        if (part.Geom)
            regionColour[part.Geom.get()] = plat::ColorF{1, 1, 1, 1};
    for (size_t i = 0; i < painted; ++i)
        if (order_[i]->Geom)
            regionColour[order_[i]->Geom.get()] = plat::toColorF(order_[i]->PartColor);

    // Twice Size is 1024 samples a side, which on the 1024-unit board makes one sample per scene
    // unit.
    constexpr int side = Size * vectorSupersample;
    std::vector<Rgb> canvas(static_cast<size_t>(side) * side, Rgb{1, 1, 1});
    for (const plat::SvgGeometryPtr& shape : shapes_) {
        if (!shape)
            continue;
        auto found = regionColour.find(shape.get());
        rasterise(*shape, found != regionColour.end() ? found->second : shape->color, canvas, side,
                  vectorExtent);
    }
    constexpr int k = vectorSupersample;
    for (int oy = 0; oy < Size; ++oy)
        for (int ox = 0; ox < Size; ++ox) {
            // Averages the 2 x 2 samples of one output pixel, which smooths the edges: three white
            // and one black give 0.75, stored as 191.
            Rgb sum{0, 0, 0};
            for (int dy = 0; dy < k; ++dy)
                for (int dx = 0; dx < k; ++dx) {
                    const Rgb& p =
                        canvas[static_cast<size_t>(ox * k + dx) + static_cast<size_t>(oy * k + dy) * side];
                    sum.r += p.r;
                    sum.g += p.g;
                    sum.b += p.b;
                }
            uint8_t* o = &out[(static_cast<size_t>(ox) + static_cast<size_t>(oy) * Size) * 4];
            o[0] = toByte(sum.r / (k * k));
            o[1] = toByte(sum.g / (k * k));
            o[2] = toByte(sum.b / (k * k));
            o[3] = 255;
        }
}

// framesDone_ is the index of the frame to draw and moves on only after libwebp has taken it, so a
// failed call leaves the count as it was. Once all frames are in, further calls do nothing and
// succeed.
bool Timelapse::AddNextFrame(std::string& error) {
    if (AllFramesAdded())
        return true;
    // Frame 0 paints no region and is the blank drawing; at 3 regions per frame, frame 2 shows the
    // first 6.
    const size_t painted = static_cast<size_t>(framesDone_) * static_cast<size_t>(regionsPerFrame_);
    const std::vector<uint8_t> rgba = Draw(painted);

    WebPConfig config;
    if (!WebPConfigInit(&config)) {
        error = "libwebp's encoder does not match its headers";
        return false;
    }
    // Lossless keeps the flat colours exact; the lowest effort is plenty for them.
    config.lossless = 1;
    config.method = 0;
    // In lossless mode quality sets how hard libwebp tries to compress, not how true the colours
    // are.
    config.quality = 25;
    WebPPicture picture;
    if (!WebPPictureInit(&picture)) {
        error = "libwebp's picture does not match its headers";
        return false;
    }
    // Must be set before the import, which would otherwise convert the pixels to YUV and lose
    // exactness.
    picture.use_argb = 1;
    picture.width = Size;
    picture.height = Size;
    if (!WebPPictureImportRGBA(&picture, rgba.data(), Size * 4)) {
        WebPPictureFree(&picture);
        error = "libwebp cannot take the frame (out of memory)";
        return false;
    }
    // The time at which the frame appears: 0, 100, 200 and so on.
    const int timestamp = framesDone_ * FrameMs;
    const bool added = WebPAnimEncoderAdd(encoder_, &picture, timestamp, &config) != 0;
    WebPPictureFree(&picture);
    if (!added) {
        error = std::string("libwebp refused a frame: ") + WebPAnimEncoderGetError(encoder_);
        return false;
    }
    ++framesDone_;
    return true;
}

// Call it after AddNextFrame has brought in the last frame; webp is written only on success.
bool Timelapse::Finish(std::vector<uint8_t>& webp, std::string& error) {
    if (!AllFramesAdded()) {
        error = "the timelapse has frames still to add";
        return false;
    }
    // The last frame, the finished picture, stays up for HoldMs.
    const int end = (frameCount_ - 1) * FrameMs + HoldMs;
    // A null frame adds no image but tells libwebp when the last one ends. With 41 frames that is
    // 40 * 100 + 1000 = 5000 ms; the largest count, 51, gives exactly MaxMs.
    if (!WebPAnimEncoderAdd(encoder_, nullptr, end, nullptr)) {
        error = std::string("libwebp cannot end the animation: ") + WebPAnimEncoderGetError(encoder_);
        return false;
    }
    WebPData data;
    WebPDataInit(&data);
    if (!WebPAnimEncoderAssemble(encoder_, &data)) {
        error = std::string("libwebp cannot assemble the animation: ") + WebPAnimEncoderGetError(encoder_);
        WebPDataClear(&data);
        return false;
    }
    // The bytes are copied out first because clearing data frees libwebp's buffer.
    webp.assign(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    return true;
}

} // namespace Tintora1
