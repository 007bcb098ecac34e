// Timelapse.h — the colouring replay as an animated WebP, drawn off screen.
//
// The picture is drawn on the CPU at Size x Size, one frame at a time, in the order the
// player coloured the regions, and each frame goes through libwebp's animation encoder
// (lossless: flat colours compress well and the last frame is exactly the finished
// picture). However many regions there are, the animation lasts at most MaxMs: the
// regions are grouped so that at most MaxPaintFrames frames paint, the first frame is the
// blank drawing and the last one, the finished picture, is held for HoldMs.
//
// Encoding one frame costs a few tens of milliseconds, so the caller advances it one frame
// per app frame (the completed screen shows a progress bar) and can drop it at any point;
// nothing is written until Finish() hands back the whole file's bytes.
//
// Raster pictures: white, then the coloured regions, then the line drawing (alpha over),
// box-filtered down from the picture's own size. Pure-vector pictures: the shapes in
// order, unpainted regions white, rasterised at twice the size and filtered down.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/svg.h"

struct WebPAnimEncoder;

namespace plat {
class Texture;
}

namespace Tintora1 {

class Part;
class TextureInfo;

class Timelapse {
public:
    static constexpr int Size = 512;
    static constexpr int FrameMs = 100;
    static constexpr int HoldMs = 1000;
    static constexpr int MaxMs = 6000;
    // The blank frame and the painting frames before the last share MaxMs - HoldMs.
    static constexpr int MaxPaintFrames = (MaxMs - HoldMs) / FrameMs;

    // Regions painted per frame so that `regions` take at most MaxPaintFrames frames (≥ 1).
    static int32_t RegionsPerFrame(size_t regions);

    // A timelapse of `history` (region ids in colouring order; ids the picture lacks are
    // skipped, repeats count once) over the picture. Raster pictures need their pixel
    // lists decoded and take the line drawing when there is one; pure-vector pictures need
    // their shapes bound. Null with an error text when the picture cannot be drawn.
    static std::unique_ptr<Timelapse> Create(const TextureInfo& info, const std::vector<int32_t>& history,
                                             const plat::Texture* lineDraft, std::string& error);
    ~Timelapse();
    Timelapse(const Timelapse&) = delete;
    Timelapse& operator=(const Timelapse&) = delete;

    // Frames in all: the blank drawing plus the painting frames.
    int32_t FrameCount() const { return frameCount_; }
    int32_t FramesDone() const { return framesDone_; }
    bool AllFramesAdded() const { return framesDone_ >= frameCount_; }
    float Progress() const { return frameCount_ ? static_cast<float>(framesDone_) / frameCount_ : 1.0f; }

    // Draws and encodes the next frame; false with an error text when libwebp refuses it.
    bool AddNextFrame(std::string& error);
    // After the last frame: the animated WebP file's bytes.
    bool Finish(std::vector<uint8_t>& webp, std::string& error);

    // The picture with the first `painted` regions of the order coloured: Size x Size RGBA,
    // rows from the top (as WebP stores them).
    std::vector<uint8_t> Draw(size_t painted);

private:
    Timelapse() = default;
    void DrawRaster(size_t painted, std::vector<uint8_t>& out);
    void DrawPureVector(size_t painted, std::vector<uint8_t>& out);

    const TextureInfo* info_ = nullptr;
    std::vector<const Part*> order_;
    std::vector<uint8_t> lineDraft_; // raster: RGBA, the picture's size, rows from the bottom
    int lineW_ = 0, lineH_ = 0;
    std::vector<plat::SvgGeometryPtr> shapes_; // pure-vector: every shape in drawing order
    int32_t regionsPerFrame_ = 1;
    int32_t frameCount_ = 0;
    int32_t framesDone_ = 0;
    WebPAnimEncoder* encoder_ = nullptr;
};

} // namespace Tintora1
