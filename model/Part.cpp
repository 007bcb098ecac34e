#include "model/Part.h"

#include "platform/codec.h"

#include <bit>
#include <cstdint>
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

bool decodeMask(const Part& part, std::vector<uint8_t>& bytes, std::string& error) {
    const int64_t needed = boxBits(part.PartWidth, part.PartHeight);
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
    if (!plat::decodeBase64(*part.Base64Str, bytes, decodeError)) {
        error = "region " + std::to_string(part.PartId) + ": pixel mask is not Base64 (" + decodeError + ")";
        return false;
    }
    if (static_cast<int64_t>(bytes.size()) * 8 < needed) {
        error = "region " + std::to_string(part.PartId) + ": pixel mask holds " +
                std::to_string(bytes.size() * 8) + " bits, its " + std::to_string(part.PartWidth) + " x " +
                std::to_string(part.PartHeight) + " box needs " + std::to_string(needed);
        return false;
    }
    return true;
}

} // namespace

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
    std::vector<uint8_t> bytes;
    return decodeMask(*this, bytes, error);
}

bool Part::ParsePixelsVectors(std::string* error) {
    PixelsVectors.reset();
    std::vector<uint8_t> bytes;
    std::string why;
    if (!decodeMask(*this, bytes, why)) {
        if (error) {
            *error = why;
        }
        return false;
    }
    std::vector<Vec2> pixels;
    const int64_t needed = boxBits(PartWidth, PartHeight);
    if (needed > 0) {
        // Count first so the list is allocated once; bits past the box do not count.
        const size_t fullBytes = static_cast<size_t>(needed / 8);
        size_t count = 0;
        for (size_t i = 0; i < fullBytes; ++i) {
            count += static_cast<size_t>(std::popcount(bytes[i]));
        }
        if (const int rest = static_cast<int>(needed % 8)) {
            count += static_cast<size_t>(
                std::popcount(static_cast<uint8_t>(bytes[fullBytes] & ((1u << rest) - 1))));
        }
        pixels.reserve(count);
        int64_t bit = 0;
        for (int32_t i = 0; i < PartHeight; ++i) {
            const int32_t row = PartStartPoint.y + i;
            for (int32_t j = 0; j < PartWidth; ++j, ++bit) {
                const uint8_t byte = bytes[static_cast<size_t>(bit >> 3)];
                if (byte == 0 && (bit & 7) == 0 && j + 8 <= PartWidth) {
                    // A zero byte starting on a byte boundary: skip its eight pixels at once.
                    j += 7;
                    bit += 7;
                    continue;
                }
                if ((byte >> (bit & 7)) & 1u) {
                    pixels.emplace_back(PartStartPoint.x + j, row);
                }
            }
        }
    }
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
