#include "game/RegionMask.h"

#include <algorithm>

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
    for (const Vec2& p : *part.PixelsVectors) {
        if (p.x < x0_ || p.y < y0_ || p.x >= x0_ + width_ || p.y >= y0_ + height_)
            continue;
        const size_t bit =
            static_cast<size_t>(p.y - y0_) * static_cast<size_t>(width_) + static_cast<size_t>(p.x - x0_);
        bits_[bit >> 6] |= uint64_t{1} << (bit & 63);
    }
}

} // namespace Tintora1
