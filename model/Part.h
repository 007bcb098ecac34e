// Part.h — one numbered region of a picture.
//
// Raster regions carry a bit mask of their pixels (Base64Str) inside a bounding box;
// ParsePixelsVectors turns it into the list of texture pixels (rows counted upwards)
// that filling writes and hints read. Pure-vector regions carry instead their key
// colour (ColorIndex: the colour of the region in the recolour map and of its SVG
// shape) and, once the drawing is tessellated, that shape (Geom).
//
// Fields are public and named as in the content files. Box fields of raster regions
// are in the pixel coordinates of PixelsVectors; those of pure-vector regions are the
// file's values on the 1024-pixel canvas with rows counted downwards.
#pragma once

#include "model/Vec2.h"
#include "platform/geometry.h"
#include "platform/svg.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Tintora1 {

// Side of the canvas of pure-vector pictures, in pixels; turns file rows (downwards)
// into texture rows (upwards).
inline constexpr int32_t PureVectorCanvasSize = plat::Board::size;

class Part {
public:
    int32_t PartId = 0;  // unique in the picture
    int32_t MaxR = 0;    // size class of the number label
    Vec2 CenterPoint;    // number-label position (pure-vector: the record's X, Y as in the file)
    int32_t ColorId = 0; // palette number, from 1
    plat::Color32 PartColor{0, 0, 0, 0}; // the colour a correct fill paints
    Vec2 PartStartPoint;                 // lower-left corner of the box, texture pixels (rows up)
    int32_t PartWidth = 0;               // box size, pixels
    int32_t PartHeight = 0;
    int32_t PosXMin = 0; // inclusive box
    int32_t PosXMax = 0;
    int32_t PosYMin = 0;
    int32_t PosYMax = 0;
    std::optional<std::string> Base64Str;           // raster: the pixel mask
    std::optional<std::vector<Vec2>> PixelsVectors; // decoded mask; none until decoded
    bool isColored = false;                         // the player has filled this region
    int32_t NumberSize = 0;                         // carried by some raster files; nothing reads it
    plat::Color32 ColorIndex{0, 0, 0, 0};           // pure-vector: key colour
    plat::SvgGeometryPtr Geom;                      // pure-vector: the tessellated shape, null when none
    int32_t GeomIndex = 0;                          // pure-vector: position of Geom in the geometry list

    Part() = default;

    // A pure-vector region from a file record; the box is on the 1024-pixel canvas with
    // rows counted downwards. numberSize goes into MaxR; ColorId stays 0 until numbering.
    Part(int32_t partid, Vec2 centerPoint, plat::Color32 colorIndex, plat::Color32 partColor,
         int32_t numberSize, int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax);

    void SetColorId(int32_t id) { ColorId = id; }
    void SetGeometry(plat::SvgGeometryPtr geom, int32_t index);

    // Decodes Base64Str into PixelsVectors: row by row from the bottom of the box, each
    // row left to right, bit k of the mask being bit (k mod 8) of byte k / 8. False (with
    // an error text, PixelsVectors left none) when the text is not Base64 or holds fewer
    // than PartWidth * PartHeight bits; never reads past the mask.
    bool ParsePixelsVectors(std::string* error = nullptr);

    // Drops the decoded list (none afterwards).
    void ClearPixelsVectors();

    // Whether Base64Str is valid Base64 holding at least PartWidth * PartHeight bits;
    // the reason otherwise.
    bool CheckMask(std::string& error) const;

    // The mask as runs of set bits: run(y, x0, x1) for pixels x0 .. x1 - 1 of texture row y,
    // rows from the bottom of the box, each left to right, in the order of PixelsVectors.
    // A run never crosses a row. False with the reason (as CheckMask) and no call when the
    // mask is broken. Works a word at a time, not a pixel at a time.
    template <class Run> bool ForEachMaskRun(Run&& run, std::string& error) const {
        std::vector<uint8_t> bytes;
        if (!DecodeMask(bytes, error))
            return false;
        const std::span<const uint8_t> mask(bytes);
        int64_t rowStart = 0;
        for (int32_t i = 0; i < PartHeight && PartWidth > 0; ++i, rowStart += PartWidth) {
            const int32_t y = PartStartPoint.y + i;
            int32_t j = 0;
            while (j < PartWidth) {
                const int32_t start = NextMaskBit(mask, rowStart, j, PartWidth, true);
                if (start >= PartWidth)
                    break;
                j = NextMaskBit(mask, rowStart, start, PartWidth, false);
                run(y, PartStartPoint.x + start, PartStartPoint.x + j);
            }
        }
        return true;
    }

    // The checked mask bytes (empty for an empty box without a mask); false with the reason.
    bool DecodeMask(std::vector<uint8_t>& bytes, std::string& error) const;

    // The first column at or after `from` (below `width`, else `width`) of the row whose bits
    // start at bit `rowStart` of the mask whose bit is `set`.
    static int32_t NextMaskBit(std::span<const uint8_t> mask, int64_t rowStart, int32_t from, int32_t width,
                               bool set);
};

} // namespace Tintora1
