/*
 * Paints a region in two steps: its decoded pixels are merged into row runs, then a prepared strip
 * of the colour is copied onto each run. PaintSpans also accepts runs from other callers, so it
 * clips them itself.
 */
#include "model/PartPixels.h"

#include <algorithm>
#include <cstring>

namespace Tintora1 {

std::vector<PixelSpan> SpansOf(const Part& part, int32_t limit) {
    std::vector<PixelSpan> spans;
    if (!part.PixelsVectors)
        return spans;
    for (const Vec2& p : *part.PixelsVectors) {
        if (p.x < 0 || p.y < 0 || p.x >= limit || p.y >= limit)
            continue;
        // Only the last run can grow, so merging relies on the list's left-to-right order: x 3, 4,
        // 6 on one row give runs 3..5 and 6..7, ends exclusive.
        if (!spans.empty() && spans.back().y == p.y && spans.back().x1 == p.x)
            ++spans.back().x1;
        else
            spans.push_back({p.y, p.x, p.x + 1});
    }
    return spans;
}

plat::PixelRect PaintSpans(std::span<const PixelSpan> spans, std::span<uint8_t> rgba, int32_t width,
                           int32_t height, plat::Color32 color) {
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return {};
    // One row of the colour, copied onto each run: memcpy moves it in wide stores.
    constexpr int32_t chunk = 1024;
    uint8_t pattern[chunk * 4];
    const uint8_t bytes[4] = {color.r, color.g, color.b, color.a};
    for (int32_t i = 0; i < chunk; ++i)
        std::memcpy(pattern + static_cast<size_t>(i) * 4, bytes, 4);
    // The bounds start inverted, so the first painted run sets them all, and x1 still below x0
    // means nothing was painted.
    int32_t x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (const PixelSpan& s : spans) {
        const int32_t from = std::max(s.x0, 0), to = std::min(s.x1, width);
        if (s.y < 0 || s.y >= height || to <= from)
            continue;
        uint8_t* row = rgba.data() + (static_cast<size_t>(s.y) * static_cast<size_t>(width) + from) * 4;
        // A run of 2500 pixels is copied as 1024, 1024 and 452.
        for (int32_t done = 0; done < to - from; done += chunk)
            std::memcpy(row + static_cast<size_t>(done) * 4, pattern,
                        static_cast<size_t>(std::min(chunk, to - from - done)) * 4);
        x0 = std::min(x0, from);
        x1 = std::max(x1, to - 1);
        y0 = std::min(y0, s.y);
        y1 = std::max(y1, s.y);
    }
    if (x1 < x0)
        return {};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

plat::PixelRect PaintPart(const Part& part, std::span<uint8_t> rgba, int32_t width, int32_t height,
                          plat::Color32 color) {
    // The larger side is the limit so that neither axis is cut short; in a 200 x 100 buffer, row
    // 150 passes here and PaintSpans drops it.
    return PaintSpans(SpansOf(part, std::max(width, height)), rgba, width, height, color);
}

} // namespace Tintora1
