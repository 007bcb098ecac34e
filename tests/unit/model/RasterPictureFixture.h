// RasterPictureFixture.h — generated raster pictures for tests and benchmarks.
//
// A size x size picture cut into tilesX x tilesY regions with wavy borders (so boxes
// overlap their neighbours and masks have holes), written as a raster texture-info
// document together with every region's expected pixel list.
#pragma once

#include "model/Vec2.h"
#include "platform/codec.h"
#include "platform/json.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace tintora_test {

// The box starts inside out, with minima at INT_MAX and maxima at -1, so the first pixel sets all
// four edges.
struct GeneratedRegion {
    int minX = INT_MAX, minY = INT_MAX, maxX = -1, maxY = -1;
    std::vector<Tintora1::Vec2> pixels; // rows from the bottom of the box, left to right
};

struct GeneratedRaster {
    int size = 0;
    std::string json;
    std::vector<GeneratedRegion> regions;
};

// Shifts the tile borders by amounts that repeat along the other axis: dx runs from -5 to 5 with
// y, dy from -6 to 6 with x. With size 100 and 4 tiles across, x = 24 falls in column 0 at y = 0
// (19 * 4 / 100) but in column 1 at y = 1 (26 * 4 / 100). The clamp keeps shifted points at the
// edges inside the picture.
inline int generatedLabel(int x, int y, int size, int tilesX, int tilesY) {
    const int dx = (y * 7) % 11 - 5, dy = (x * 5) % 13 - 6;
    const int tx = std::clamp((x + dx) * tilesX / size, 0, tilesX - 1);
    const int ty = std::clamp((y + dy) * tilesY / size, 0, tilesY - 1);
    return ty * tilesX + tx;
}

// Works in two passes, because a mask bit's position depends on the box width, which is known only
// after all pixels have been seen. Tiles must be large enough for each region to receive a pixel.
inline GeneratedRaster makeRasterPicture(int size, int tilesX, int tilesY) {
    GeneratedRaster picture;
    picture.size = size;
    picture.regions.resize(static_cast<size_t>(tilesX * tilesY));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            GeneratedRegion& r = picture.regions[generatedLabel(x, y, size, tilesX, tilesY)];
            r.minX = std::min(r.minX, x), r.maxX = std::max(r.maxX, x);
            r.minY = std::min(r.minY, y), r.maxY = std::max(r.maxY, y);
        }
    }
    plat::JsonWriter w;
    w.beginObject().member("Name", "generated").member("TexWidth", size).member("TexHeight", size);
    w.key("SVGStr").nullValue();
    w.member("IsPureVector", false)
        .member("SVGWidth", 0)
        .member("SVGHeight", 0)
        .key("PartsList")
        .beginArray();
    for (size_t id = 0; id < picture.regions.size(); ++id) {
        GeneratedRegion& r = picture.regions[id];
        const int width = r.maxX - r.minX + 1, height = r.maxY - r.minY + 1;
        // Adding 7 rounds up to whole bytes: a 9 x 2 box has 18 bits and takes 3 bytes.
        std::vector<uint8_t> mask((static_cast<size_t>(width) * height + 7) / 8);
        for (int y = r.minY; y <= r.maxY; ++y) {
            for (int x = r.minX; x <= r.maxX; ++x) {
                // Boxes overlap, so a pixel in this box may belong to a neighbour; its bit stays
                // 0.
                if (generatedLabel(x, y, size, tilesX, tilesY) == static_cast<int>(id)) {
                    const size_t bit = static_cast<size_t>(y - r.minY) * width + (x - r.minX);
                    // Bits run on from row to row without padding, lowest bit first. In a box 9
                    // wide, the first pixel of the second row is bit 9, which is bit 1 of byte 1.
                    mask[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
                    r.pixels.emplace_back(x, y);
                }
            }
        }
        // Colours repeat after 24 regions, so regions 0 and 24 share ColorId 1. The limit also
        // keeps the channels in range: red reaches 230 and green falls to 25.
        const int colour = static_cast<int>(id % 24);
        w.beginObject()
            .member("PartId", static_cast<int>(id))
            .member("MaxR", 2)
            .key("CenterPoint")
            .beginObject()
            .member("x", (r.minX + r.maxX) / 2)
            .member("y", (r.minY + r.maxY) / 2)
            .endObject()
            .member("ColorId", colour + 1)
            .key("PartColor")
            .beginObject()
            .member("r", colour * 10)
            .member("g", 255 - colour * 10)
            .member("b", 7)
            .member("a", 255)
            .endObject()
            .key("PartStartPoint")
            .beginObject()
            .member("x", r.minX)
            .member("y", r.minY)
            .endObject()
            .member("PartWidth", width)
            .member("PartHeight", height)
            .member("PosXMin", r.minX)
            .member("PosXMax", r.maxX)
            .member("PosYMin", r.minY)
            .member("PosYMax", r.maxY)
            .member("Base64Str", plat::encodeBase64(mask))
            .member("isColored", false)
            .endObject();
    }
    w.endArray().endObject();
    picture.json = w.text();
    return picture;
}

} // namespace tintora_test
