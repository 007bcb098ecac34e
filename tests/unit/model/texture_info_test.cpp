/*
 * Checks TextureInfo apart from the raster JSON reader: decoding and clearing of masks, lookup and
 * reset of regions, and building a pure-vector picture from its region array. Raster pictures are
 * put together in memory by region and rasterPicture, and ParseParts and ClearParts then move them
 * between encoded and decoded state, tracked by IsParseParts. Pure-vector pictures come from the
 * constructor, which throws on bad input, or from CreatePureVector, which returns null and reports
 * the reason. TempInfo::ParseColor, which reads colour texts, is checked by itself at the end.
 */
#include "model/TempInfo.h"
#include "model/TextureInfo.h"
#include "platform/codec.h"
#include "platform/log.h"

#include <gtest/gtest.h>

using Tintora1::Part;
using Tintora1::TextureInfo;
using Tintora1::Vec2;

namespace {

// The mask has one bit per pixel, lowest bit first. In the default 2 x 1 box 0x01 is the pixel
// (0,0), 0x02 is (1,0) and 0x03 is both.
Part region(int id, std::vector<uint8_t> mask, int width = 2, int height = 1) {
    Part part;
    part.PartId = id;
    part.PartWidth = width;
    part.PartHeight = height;
    part.Base64Str = plat::encodeBase64(mask);
    return part;
}

TextureInfo rasterPicture() {
    TextureInfo info;
    info.Name = "raster";
    // The ids skip 1 on purpose of the lookup: index 1 exists but id 1 does not, so a search that
    // mixes up the two is noticed.
    info.PartsList = {region(0, {0x01}), region(2, {0x02}), region(3, {0x03})};
    return info;
}

} // namespace

TEST(TextureInfo, ParsePartsDecodesOnceUntilCleared) {
    TextureInfo info = rasterPicture();
    ASSERT_TRUE(info.ParseParts());
    EXPECT_TRUE(info.IsParseParts);
    EXPECT_EQ(*info.PartsList[0].PixelsVectors, (std::vector<Vec2>{{0, 0}}));
    EXPECT_EQ(info.PartsList[2].PixelsVectors->size(), 2u);

    // A changed mask shows whether a second call decodes again.
    info.PartsList[0].Base64Str = plat::encodeBase64(std::vector<uint8_t>{0x02});
    // The call succeeds but keeps the old pixel: while IsParseParts is set, the masks are not read
    // again. Code that changes a Base64Str must call ClearParts before the next ParseParts to see
    // the change.
    ASSERT_TRUE(info.ParseParts());
    EXPECT_EQ(*info.PartsList[0].PixelsVectors, (std::vector<Vec2>{{0, 0}}));

    info.ClearParts();
    EXPECT_FALSE(info.IsParseParts);
    for (const Part& part : info.PartsList) {
        EXPECT_FALSE(part.PixelsVectors);
    }
    ASSERT_TRUE(info.ParseParts());
    // After clearing, the new mask 0x02 is decoded and gives (1,0) in place of (0,0).
    EXPECT_EQ(*info.PartsList[0].PixelsVectors, (std::vector<Vec2>{{1, 0}}));
}

TEST(TextureInfo, ParsePartsWithABadMaskLeavesNothingDecoded) {
    TextureInfo info = rasterPicture();
    // Only the last mask is bad, so the two before it can be decoded. Their pixels must still be
    // gone after the failure, which makes ParseParts all or nothing.
    info.PartsList[2].Base64Str = "not base64!";
    plat::LogCapture log;
    EXPECT_FALSE(info.ParseParts());
    EXPECT_FALSE(info.IsParseParts);
    for (const Part& part : info.PartsList) {
        EXPECT_FALSE(part.PixelsVectors) << part.PartId;
    }
    // The message names the region by its PartId, 3, and not by its index in the list, 2.
    EXPECT_TRUE(log.contains(plat::LogLevel::Error, "picture raster cannot be played: region 3"));
}

TEST(TextureInfo, ContainsPartIdAndClearHistoricalColored) {
    TextureInfo info = rasterPicture();
    EXPECT_TRUE(info.ContainsPartId(0));
    EXPECT_FALSE(info.ContainsPartId(1));
    EXPECT_TRUE(info.ContainsPartId(3));
    // An empty region list is a valid state for the lookup and gives false.
    EXPECT_FALSE(TextureInfo().ContainsPartId(0));

    info.PartsList[0].isColored = true;
    info.PartsList[2].isColored = true;
    info.ClearHistoricalColored();
    for (const Part& part : info.PartsList) {
        EXPECT_FALSE(part.isColored);
    }
}

TEST(PureVectorTextureInfo, SkipsEmptyRecordsAndNumbersColoursByFirstAppearance) {
    // The second record is empty and is skipped before its colour text "bad" could cause an error,
    // yet it still uses up a position, so the ids are 0, 2 and 3.
    const std::string json = R"([
        {"X": 10, "Y": 20, "color": "#0A0B0C", "colorFamily": "#FF0000", "numberSize": 2,
         "XMin": 100, "XMax": 150, "YMin": 200, "YMax": 260},
        {"X": 0, "Y": 0, "color": "bad", "colorFamily": "", "numberSize": 0,
         "XMin": 0, "XMax": 0, "YMin": 0, "YMax": 0},
        {"X": 30, "Y": 40, "color": "#0a0b0d", "colorFamily": "#00FF00", "numberSize": 1,
         "XMin": 1, "XMax": 2, "YMin": 3, "YMax": 4},
        {"X": 50, "Y": 60, "color": "#0A0B0E", "colorFamily": "#ff0000", "numberSize": 3,
         "XMin": 5, "XMax": 9, "YMin": 0, "YMax": 1024}
    ])";
    const std::vector<uint8_t> recolor{0x89, 'P', 'N', 'G'};
    const TextureInfo info("cat01", json, "<svg/>", recolor, true);
    EXPECT_EQ(info.Name, "cat01");
    ASSERT_EQ(info.PartsList.size(), 3u);
    // `key` comes from color and `fill` from colorFamily. ColorId numbers the fills from 1 as they
    // first appear, ignoring letter case: #FF0000 is 1, #00FF00 is 2 and #ff0000 is 1 again. The
    // start point takes XMin, but y is flipped to 1024 - YMax: 260 gives 764, 4 gives 1020 and
    // 1024 gives 0.
    const struct {
        int partId, colorId, maxR;
        plat::Color32 key, fill;
        Vec2 center, start;
    } expected[] = {
        {0, 1, 2, {10, 11, 12, 255}, {255, 0, 0, 255}, {10, 20}, {100, 764}},
        {2, 2, 1, {10, 11, 13, 255}, {0, 255, 0, 255}, {30, 40}, {1, 1020}},
        {3, 1, 3, {10, 11, 14, 255}, {255, 0, 0, 255}, {50, 60}, {5, 0}},
    };
    for (size_t i = 0; i < 3; ++i) {
        const Part& part = info.PartsList[i];
        EXPECT_EQ(part.PartId, expected[i].partId) << i;
        EXPECT_EQ(part.ColorId, expected[i].colorId) << i;
        EXPECT_EQ(part.MaxR, expected[i].maxR) << i;
        EXPECT_EQ(part.ColorIndex, expected[i].key) << i;
        EXPECT_EQ(part.PartColor, expected[i].fill) << i;
        EXPECT_EQ(part.CenterPoint, expected[i].center) << i;
        EXPECT_EQ(part.PartStartPoint, expected[i].start) << i;
        // Pure-vector regions have no mask; they get a shape later through SetSVGGeometry.
        EXPECT_FALSE(part.Base64Str) << i;
    }
    EXPECT_EQ(info.SVGStr, "<svg/>");
    EXPECT_EQ(info.RecolorPng, recolor);
    EXPECT_TRUE(info.IsPureVector);
    // The picture sizes stay 0, so the 1024 used to flip y does not come from them.
    EXPECT_EQ(info.TexWidth, 0);
    EXPECT_EQ(info.SVGWidth, 0);
    EXPECT_FALSE(info.IsParseParts);
    EXPECT_FALSE(info.SVGGeometry);
    EXPECT_FALSE(info.List_PureVectorGeometrys);
}

TEST(PureVectorTextureInfo, MalformedRegionArraysAreRejected) {
    // The valid number members without the colours, so that each colour row can add its own pair
    // and fail for that reason only.
    const std::string good = R"("X":1,"Y":2,"numberSize":1,"XMin":0,"XMax":1,"YMin":0,"YMax":1)";
    const struct {
        const char* what;
        std::string json;
        const char* reason;
    } cases[] = {
        {"not JSON", "[{", "not JSON"},
        {"an object", R"({"X":1})", "expected an array"},
        {"an element that is no record", "[3]", "region array[0]"},
        {"text for a number", R"([{"X":"1","color":"#000000","colorFamily":"#000000","numberSize":1}])",
         "region array[0].X"},
        {"a fraction", R"([{"numberSize":1.5}])", "numberSize"},
        {"a short colour", "[{" + good + R"(,"color":"#FFF","colorFamily":"#000000"}])", "#FFF"},
        {"a non-hex colour", "[{" + good + R"(,"color":"#GG0000","colorFamily":"#000000"}])", "#GG0000"},
        {"a short fill colour", "[{" + good + R"(,"color":"#000000","colorFamily":"#12345"}])", "#12345"},
        {"a null colour", "[{" + good + R"(,"color":null,"colorFamily":"#000000"}])", "shorter"},
        {"a missing colour", "[{" + good + R"(,"colorFamily":"#000000"}])", "shorter"},
    };
    for (const auto& c : cases) {
        // Each row goes through both entry points. The constructor has no result to return and
        // throws TextureInfoError; CreatePureVector must turn the same failure into null, an error
        // text and a log line that names the picture.
        EXPECT_THROW(TextureInfo("p", c.json, "", {}, true), Tintora1::TextureInfoError) << c.what;
        plat::LogCapture log;
        std::string error;
        EXPECT_FALSE(TextureInfo::CreatePureVector("p", c.json, "", {}, true, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(log.contains(plat::LogLevel::Error, "pure-vector picture p rejected")) << c.what;
    }
}

TEST(PureVectorTextureInfo, ColourTextsReadInEitherCase) {
    // Exactly six hex digits are read, starting at the second character. The first character is
    // not checked, so "x" does as well as "#", and text after the digits is ignored. Alpha comes
    // out as 255.
    const struct {
        const char* text;
        plat::Color32 colour;
    } cases[] = {
        {"#0A0B0C", {10, 11, 12, 255}},
        {"#ff0000", {255, 0, 0, 255}},
        {"#FF0000", {255, 0, 0, 255}},
        {"xaBcDeF", {0xAB, 0xCD, 0xEF, 255}},
        {"#123456 and more", {0x12, 0x34, 0x56, 255}},
    };
    for (const auto& c : cases) {
        plat::Color32 colour;
        std::string error;
        ASSERT_TRUE(Tintora1::TempInfo::ParseColor(c.text, colour, error)) << c.text;
        EXPECT_EQ(colour, c.colour) << c.text;
    }
}
