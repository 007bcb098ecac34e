// RegionMask.h — constant-time "is this pixel in the region" for raster regions.
//
// A raster region's pixels come as a list; a tap asks the same question for up to 316
// points of the touch circle and every candidate region, which a scan of the list makes
// slow for large regions. The mask answers exactly what "the region's box contains the
// point and its pixel list holds it" answers, from one bit per pixel of the box. Board
// pixels: x from the left, y from the bottom.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "model/Part.h"
#include "model/PartPixels.h"

namespace Tintora1 {

class RegionMask {
public:
    RegionMask() = default;
    // The mask of a region from its box (PosXMin..PosXMax, PosYMin..PosYMax, inclusive)
    // and its pixels: those of its Base64 mask when it has one (empty when that is broken),
    // else its decoded pixel list. The box is cut to 0..limit on both axes: no touched pixel
    // lies beyond, and a broken box cannot make the mask huge.
    explicit RegionMask(const Part& part, int32_t limit = 1024);

    // The region's pixels as row runs (see SpansOf), for filling by rows.
    const std::vector<PixelSpan>& Spans() const { return spans_; }

    // Whether the region's box holds (x, y) and its pixel list contains it.
    bool Contains(int32_t x, int32_t y) const {
        if (x < x0_ || y < y0_ || x >= x0_ + width_ || y >= y0_ + height_)
            return false;
        const size_t bit =
            static_cast<size_t>(y - y0_) * static_cast<size_t>(width_) + static_cast<size_t>(x - x0_);
        return (bits_[bit >> 6] >> (bit & 63)) & 1u;
    }

private:
    int32_t x0_ = 0, y0_ = 0, width_ = 0, height_ = 0;
    std::vector<uint64_t> bits_;
    std::vector<PixelSpan> spans_;
};

} // namespace Tintora1
