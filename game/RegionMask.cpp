#include "game/RegionMask.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Tintora1 {

RegionMask::RegionMask(const Part& part, int32_t limit) {
    const int32_t x0 = std::max(part.PosXMin, 0), x1 = std::min(part.PosXMax, limit);
    const int32_t y0 = std::max(part.PosYMin, 0), y1 = std::min(part.PosYMax, limit);
    if (x1 < x0 || y1 < y0)
        return;
    // The runs first: the bits are then set a run at a time. A region still carrying its mask
    // gives them straight from the mask's words, without going through a list of pixels.
    std::string error;
    if (part.Base64Str) {
        const int32_t edge = limit + 1;
        const bool decoded = part.ForEachMaskRun(
            [&](int32_t y, int32_t from, int32_t to) {
                from = std::max(from, 0);
                to = std::min(to, edge);
                if (y < 0 || y >= edge || to <= from)
                    return;
                spans_.push_back({y, from, to});
            },
            error);
        if (!decoded)
            spans_.clear();
    } else if (part.PixelsVectors) {
        spans_ = SpansOf(part, limit + 1);
    }
    if (spans_.empty())
        return;
    x0_ = x0;
    y0_ = y0;
    width_ = x1 - x0 + 1;
    height_ = y1 - y0 + 1;
    bits_.assign((static_cast<size_t>(width_) * static_cast<size_t>(height_) + 63) / 64, 0);
    for (const PixelSpan& s : spans_) {
        if (s.y < y0_ || s.y >= y0_ + height_)
            continue;
        const int32_t from = std::max(s.x0, x0_), to = std::min(s.x1, x0_ + width_);
        const size_t row = static_cast<size_t>(s.y - y0_) * static_cast<size_t>(width_);
        if (to <= from)
            continue;
        // Whole words where the run covers them, masked words at its ends.
        size_t bit = row + static_cast<size_t>(from - x0_);
        const size_t end = row + static_cast<size_t>(to - x0_);
        while (bit < end) {
            const size_t word = bit >> 6, offset = bit & 63;
            const size_t count = std::min<size_t>(64 - offset, end - bit);
            const uint64_t ones = count == 64 ? ~uint64_t{0} : ((uint64_t{1} << count) - 1) << offset;
            bits_[word] |= ones;
            bit += count;
        }
    }
}

} // namespace Tintora1
