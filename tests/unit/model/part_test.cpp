/*
 * Checks how a region turns its Base64 mask into a list of picture pixels, refuses masks that do
 * not fit its box, and drops the list again. Also covers the default values and the vertical flip
 * made by the vector constructor.
 */
#include "model/Part.h"
#include "platform/codec.h"

#include <gtest/gtest.h>

#include <vector>

using Tintora1::Part;
using Tintora1::Vec2;

namespace {

// Takes the mask as raw bytes and encodes it here, so the cases can be read as bits.
Part rasterPart(Vec2 start, int width, int height, std::vector<uint8_t> mask) {
    Part part;
    part.PartStartPoint = start;
    part.PartWidth = width;
    part.PartHeight = height;
    part.Base64Str = plat::encodeBase64(mask);
    return part;
}

} // namespace

TEST(Part, DefaultIsEmpty) {
    const Part part;
    EXPECT_EQ(part.PartId, 0);
    EXPECT_EQ(part.ColorId, 0);
    EXPECT_EQ(part.PartColor, (plat::Color32{0, 0, 0, 0}));
    EXPECT_EQ(part.ColorIndex, (plat::Color32{0, 0, 0, 0}));
    EXPECT_FALSE(part.Base64Str);
    EXPECT_FALSE(part.PixelsVectors);
    EXPECT_FALSE(part.Geom);
    EXPECT_FALSE(part.isColored);
}

TEST(Part, PureVectorConstructorTurnsTheBoxUpsideDown) {
    const plat::Color32 key{1, 2, 3, 255}, fill{200, 100, 50, 255};
    const Part part(4, Vec2(120, 230), key, fill, 3, 100, 150, 200, 260);
    EXPECT_EQ(part.PartId, 4);
    EXPECT_EQ(part.CenterPoint, Vec2(120, 230));
    EXPECT_EQ(part.ColorIndex, key);
    EXPECT_EQ(part.PartColor, fill);
    EXPECT_EQ(part.MaxR, 3);
    EXPECT_EQ(part.NumberSize, 0);
    EXPECT_EQ(part.ColorId, 0);
    // The start point is counted from the other end of the 1024 canvas: 1024 - 260 = 764. The PosY
    // fields below keep the values as they were passed in.
    EXPECT_EQ(part.PartStartPoint, Vec2(100, 764));
    EXPECT_EQ(part.PartWidth, 50);
    EXPECT_EQ(part.PartHeight, 60);
    EXPECT_EQ(part.PosXMin, 100);
    EXPECT_EQ(part.PosXMax, 150);
    EXPECT_EQ(part.PosYMin, 200);
    EXPECT_EQ(part.PosYMax, 260);
    EXPECT_FALSE(part.Base64Str);
}

// Bit i stands for column i % width and row i / width, offset by the start point. In the 9 x 2
// case bits 8, 9 and 17 are set: bit 8 ends the first row at (13, 6), bit 9 opens the next at (5,
// 7) and bit 17 ends it at (13, 7).
TEST(Part, MaskDecodesRowByRowFromTheBottom) {
    const struct {
        const char* what;
        Vec2 start;
        int width, height;
        std::vector<uint8_t> mask;
        std::vector<Vec2> pixels;
    } cases[] = {
        {"bits 0 and 3 of a 2x2 box", {10, 20}, 2, 2, {0x09}, {{10, 20}, {11, 21}}},
        {"bits past the box are ignored", {0, 0}, 3, 1, {0xFF, 0xFF}, {{0, 0}, {1, 0}, {2, 0}}},
        {"a row wider than a byte", {5, 6}, 9, 2, {0x00, 0x03, 0x02}, {{13, 6}, {5, 7}, {13, 7}}},
        {"an empty byte across a row end", {0, 0}, 5, 3, {0x00, 0x40}, {{4, 2}}},
        {"row order before column order", {0, 0}, 2, 2, {0x06}, {{1, 0}, {0, 1}}},
        {"zero width", {0, 0}, 0, 4, {0xFF}, {}},
        {"zero height", {0, 0}, 4, 0, {0xFF}, {}},
        {"negative width", {0, 0}, -3, 2, {0xFF}, {}},
    };
    for (const auto& c : cases) {
        Part part = rasterPart(c.start, c.width, c.height, c.mask);
        std::string error;
        ASSERT_TRUE(part.ParsePixelsVectors(&error)) << c.what << ": " << error;
        // A box without area still succeeds, with an empty list rather than an unset one.
        ASSERT_TRUE(part.PixelsVectors) << c.what;
        EXPECT_EQ(*part.PixelsVectors, c.pixels) << c.what;
    }
}

TEST(Part, MalformedMaskIsRefusedWithoutReadingPastIt) {
    const struct {
        const char* what;
        int width, height;
        std::optional<std::string> base64;
        const char* reason;
    } cases[] = {
        {"not Base64", 2, 2, "@@@@", "not Base64"},
        {"padding in the middle", 2, 2, "A=A=", "not Base64"},
        {"one byte for a 3x3 box", 3, 3, "AQ==", "needs 9"},
        {"empty mask for a 1x1 box", 1, 1, "", "needs 1"},
        {"no mask at all", 2, 1, std::nullopt, "no pixel mask"},
    };
    for (const auto& c : cases) {
        Part part;
        // A recognisable id, so the check below can tell that the message names the region.
        part.PartId = 17;
        part.PartWidth = c.width;
        part.PartHeight = c.height;
        part.Base64Str = c.base64;
        std::string error;
        EXPECT_FALSE(part.ParsePixelsVectors(&error)) << c.what;
        EXPECT_FALSE(part.PixelsVectors) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find("region 17"), std::string::npos) << c.what << ": " << error;
    }
}

TEST(Part, HugeBoxWithShortMaskIsRefused) {
    // 60000 x 60000 overflows 32 bits; the check must not wrap to a small number.
    Part part = rasterPart({0, 0}, 60000, 60000, {0xFF});
    std::string error;
    EXPECT_FALSE(part.ParsePixelsVectors(&error));
    // The message must show the full product, which is beyond the signed 32-bit maximum of
    // 2147483647; the mask supplies only 8 bits.
    EXPECT_NE(error.find("3600000000"), std::string::npos) << error;
}

TEST(Part, ClearPixelsVectorsDropsTheList) {
    Part neverDecoded = rasterPart({0, 0}, 1, 1, {0x01});
    // Clearing a list that was never made must do no harm.
    neverDecoded.ClearPixelsVectors();
    EXPECT_FALSE(neverDecoded.PixelsVectors);

    Part decoded = rasterPart({0, 0}, 1, 1, {0x01});
    // The error argument may be left out.
    ASSERT_TRUE(decoded.ParsePixelsVectors());
    ASSERT_EQ(decoded.PixelsVectors->size(), 1u);
    decoded.ClearPixelsVectors();
    EXPECT_FALSE(decoded.PixelsVectors);
    EXPECT_TRUE(decoded.Base64Str) << "the mask stays for the next decode";
}
