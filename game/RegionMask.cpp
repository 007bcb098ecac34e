#include "game/RegionMask.h"

#include <algorithm>
#include <cstring>

namespace Tintora1 {

RegionMask::RegionMask(const Part& part, int32_t limit) {
    const int32_t x0 = std::max(part.PosXMin, 0), x1 = std::min(part.PosXMax, limit);
    const int32_t y0 = std::max(part.PosYMin, 0), y1 = std::min(part.PosYMax, limit);
    if (x1 < x0 || y1 < y0 || !part.PixelsVectors)
        return;
    x0_ = x0;
    y0_ = y0;
    width_ = x1 - x0 + 1;
    height_ = y1 - y0 + 1;
    bits_.assign((static_cast<size_t>(width_) * static_cast<size_t>(height_) + 63) / 64, 0);
    // The runs first: the bits are then set a run at a time, one pass over the pixel list.
    spans_ = SpansOf(part, limit + 1);
    for (const PixelSpan& s : spans_) {
        if (s.y < y0_ || s.y >= y0_ + height_)
            continue;
        const int32_t from = std::max(s.x0, x0_), to = std::min(s.x1, x0_ + width_);
        const size_t row = static_cast<size_t>(s.y - y0_) * static_cast<size_t>(width_);
        for (int32_t x = from; x < to; ++x) {
            const size_t bit = row + static_cast<size_t>(x - x0_);
            bits_[bit >> 6] |= uint64_t{1} << (bit & 63);
        }
    }
}

} // namespace Tintora1
