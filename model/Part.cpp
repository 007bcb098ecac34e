/*
 * Checks a region's Base64 bit mask against its box and turns it into texture pixels. One internal
 * decoder serves both the plain check and the real decoding, so both refuse the same masks.
 * NextMaskBit then searches the bytes a word at a time; the header's ForEachMaskRun calls it
 * alternately for set and clear bits to find runs, and ParsePixelsVectors expands those into
 * points.
 */
#include "model/Part.h"

#include "platform/codec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

namespace Tintora1 {

namespace {

// Bits the box needs; 0 for an empty box. 64 bits: a 50000 x 50000 box must not wrap.
int64_t boxBits(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    return int64_t{width} * int64_t{height};
}

// The mask's bytes into `bytes`, or (null) only whether it is whole.
bool decodeMask(const Part& part, std::vector<uint8_t>* bytes, std::string& error) {
    const int64_t needed = boxBits(part.PartWidth, part.PartHeight);
    // Run ends are 32-bit sums of start and offset, so the far corner must fit before a run is
    // reported: start 2147483000 with width 1000 is refused.
    if (needed > 0 && (int64_t{part.PartStartPoint.x} + part.PartWidth > INT32_MAX ||
                       int64_t{part.PartStartPoint.y} + part.PartHeight > INT32_MAX)) {
        error = "region " + std::to_string(part.PartId) + ": box runs past the largest pixel position";
        return false;
    }
    if (!part.Base64Str) {
        if (needed == 0) {
            return true;
        }
        error = "region " + std::to_string(part.PartId) + " has no pixel mask";
        return false;
    }
    std::string decodeError;
    size_t size = 0;
    const bool decoded = bytes ? plat::decodeBase64(*part.Base64Str, *bytes, decodeError)
                               : plat::checkBase64(*part.Base64Str, size, decodeError);
    if (!decoded) {
        error = "region " + std::to_string(part.PartId) + ": pixel mask is not Base64 (" + decodeError + ")";
        return false;
    }
    if (bytes)
        size = bytes->size();
    // Spare bits at the end are accepted: a 10 x 3 box needs 30 bits, so 4 bytes (32 bits) pass
    // and 3 bytes (24 bits) fail.
    if (static_cast<int64_t>(size) * 8 < needed) {
        error = "region " + std::to_string(part.PartId) + ": pixel mask holds " + std::to_string(size * 8) +
                " bits, its " + std::to_string(part.PartWidth) + " x " + std::to_string(part.PartHeight) +
                " box needs " + std::to_string(needed);
        return false;
    }
    return true;
}

} // namespace

// File rows count downwards, so ymax is the bottom edge; flipped, it gives the lower corner in
// upward rows. PosYMin and PosYMax keep the file's direction.
Part::Part(int32_t partid, Vec2 centerPoint, plat::Color32 colorIndex, plat::Color32 partColor,
           int32_t numberSize, int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax)
    : PartId(partid), MaxR(numberSize), CenterPoint(centerPoint), PartColor(partColor),
      PartStartPoint(xmin, plat::Board::flipY(ymax)), PartWidth(xmax - xmin), PartHeight(ymax - ymin),
      PosXMin(xmin), PosXMax(xmax), PosYMin(ymin), PosYMax(ymax), ColorIndex(colorIndex) {}

void Part::SetGeometry(plat::SvgGeometryPtr geom, int32_t index) {
    Geom = std::move(geom);
    GeomIndex = index;
}

bool Part::CheckMask(std::string& error) const {
    return decodeMask(*this, nullptr, error);
}

bool Part::DecodeMask(std::vector<uint8_t>& bytes, std::string& error) const {
    bytes.clear();
    return decodeMask(*this, &bytes, error);
}

int32_t Part::NextMaskBit(std::span<const uint8_t> mask, int64_t rowStart, int32_t from, int32_t width,
                          bool set) {
    int32_t j = from;
    while (j < width) {
        // The next 64 bits from bit rowStart + j (bits past the mask read as clear).
        const int64_t bit = rowStart + j;
        const size_t byte = static_cast<size_t>(bit >> 3);
        uint64_t low = 0;
        uint8_t high = 0;
        // An unaligned 64-bit window touches nine bytes: from bit 13 it starts in byte 1 at shift
        // 5 and ends in byte 9.
        if (byte + 9 <= mask.size()) {
            std::memcpy(&low, mask.data() + byte, 8);
            high = mask[byte + 8];
        } else {
            // Near the end of the mask: what is left, zeros after it.
            uint8_t buffer[9] = {};
            if (byte < mask.size())
                std::memcpy(buffer, mask.data() + byte, mask.size() - byte);
            std::memcpy(&low, buffer, 8);
            high = buffer[8];
        }
        const unsigned shift = static_cast<unsigned>(bit & 7);
        // At shift 5, low supplies 59 bits and high the last 5. Shift 0 is separate because
        // shifting a 64-bit value by 64 is undefined.
        uint64_t word = shift ? (low >> shift) | (uint64_t{high} << (64 - shift)) : low;
        if (!set)
            word = ~word;
        const int32_t span = std::min<int32_t>(64, width - j);
        // Cuts off bits beyond the row, which belong to the next row or, once inverted, are ones
        // made from the padding. With width 70 and j at 64, six bits remain. A full span skips
        // this, again to avoid a shift by 64.
        if (span < 64)
            word &= (uint64_t{1} << span) - 1;
        if (word != 0)
            return j + std::countr_zero(word);
        j += span;
    }
    return width;
}

bool Part::ParsePixelsVectors(std::string* error) {
    PixelsVectors.reset();
    std::vector<Vec2> pixels;
    // Runs first: the list is then allocated once, and written without a test per pixel.
    std::vector<std::array<int32_t, 3>> runs;
    size_t count = 0;
    std::string why;
    const bool ok = ForEachMaskRun(
        [&](int32_t y, int32_t x0, int32_t x1) {
            runs.push_back({y, x0, x1});
            count += static_cast<size_t>(x1 - x0);
        },
        why);
    if (!ok) {
        if (error) {
            *error = why;
        }
        return false;
    }
    pixels.reserve(count);
    for (const auto& [y, x0, x1] : runs) {
        for (int32_t x = x0; x < x1; ++x) {
            pixels.emplace_back(x, y);
        }
    }
    // An empty box or an all-clear mask also ends here, with an empty list; that counts as
    // decoded, unlike none.
    PixelsVectors = std::move(pixels);
    return true;
}

void Part::ClearPixelsVectors() {
    if (PixelsVectors) {
        PixelsVectors->clear();
        PixelsVectors.reset();
    }
}

} // namespace Tintora1
