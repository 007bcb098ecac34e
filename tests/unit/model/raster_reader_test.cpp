#include "app/services/JsonParserManager.h"
#include "platform/log.h"
#include "tests/unit/model/RasterPictureFixture.h"

#include "platform/limits.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using Tintora1::JsonParserManager;
using Tintora1::Part;
using Tintora1::TextureInfo;
using Tintora1::Vec2;

namespace {

std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(TINTORA_TEST_DATA_DIR) + "/model/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One region inside a 4 x 4 picture; `extra` adds or overrides members.
std::string oneRegion(const std::string& extra) {
    return R"({"TexWidth":4,"TexHeight":4,"PartsList":[{"PartId":1,"PartStartPoint":{"x":0,"y":0},
        "PartWidth":2,"PartHeight":2,"Base64Str":"Dw==")" +
           extra + "}]}";
}

} // namespace

TEST(RasterTextureInfo, ReadsEveryMemberOfTheDocument) {
    const std::shared_ptr<TextureInfo> info =
        JsonParserManager::ParseTextureInfo(readFixture("raster_small.json"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->Name, "猫 cat01");
    EXPECT_EQ(info->TexWidth, 4);
    EXPECT_EQ(info->TexHeight, 4);
    ASSERT_TRUE(info->SVGStr);
    EXPECT_NE(info->SVGStr->find("<svg"), std::string::npos);
    EXPECT_FALSE(info->IsPureVector);
    EXPECT_EQ(info->SVGWidth, 4);
    EXPECT_EQ(info->SVGHeight, 4);
    EXPECT_FALSE(info->RecolorPng);
    EXPECT_FALSE(info->IsParseParts) << "the document has no IsParseParts";
    ASSERT_EQ(info->PartsList.size(), 2u);

    const Part& first = info->PartsList[0];
    EXPECT_EQ(first.PartId, 0);
    EXPECT_EQ(first.MaxR, 3);
    EXPECT_EQ(first.CenterPoint, Vec2(1, 1));
    EXPECT_EQ(first.ColorId, 1);
    EXPECT_EQ(first.PartColor, (plat::Color32{200, 100, 50, 255}));
    EXPECT_EQ(first.PartStartPoint, Vec2(0, 0));
    EXPECT_EQ(first.PosXMax, 1);
    EXPECT_EQ(first.NumberSize, 7);
    EXPECT_EQ(first.ColorIndex, (plat::Color32{1, 2, 3, 4}));
    EXPECT_EQ(first.GeomIndex, 9);
    EXPECT_EQ(info->PartsList[1].PartColor, (plat::Color32{0, 0, 255, 128}));
    for (const Part& part : info->PartsList) {
        EXPECT_FALSE(part.PixelsVectors) << part.PartId;
    }

    ASSERT_TRUE(info->ParseParts());
    EXPECT_EQ(*first.PixelsVectors, (std::vector<Vec2>{{0, 0}, {1, 1}}));
    EXPECT_EQ(info->PartsList[1].PixelsVectors->size(), 8u);
}

TEST(RasterTextureInfo, AClaimOfDecodedPixelsIsNotBelieved) {
    const auto info = JsonParserManager::ParseTextureInfo(R"({"TexWidth":4,"TexHeight":4,"IsParseParts":true,
        "PartsList":[{"PartWidth":1,"PartHeight":1,"Base64Str":"AQ=="}]})");
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->IsParseParts);
    ASSERT_TRUE(info->ParseParts());
    EXPECT_EQ(info->PartsList[0].PixelsVectors->size(), 1u);
}

TEST(RasterTextureInfo, NullsAreAcceptedForTextsListsAndObjects) {
    const auto info = JsonParserManager::ParseTextureInfo(
        R"({"Name":null,"SVGStr":null,"PartsList":[{"CenterPoint":null,"PartColor":null,"Base64Str":null}]})");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->Name, "");
    EXPECT_FALSE(info->SVGStr);
    ASSERT_EQ(info->PartsList.size(), 1u);
    EXPECT_FALSE(info->PartsList[0].Base64Str);
    EXPECT_TRUE(JsonParserManager::ParseTextureInfo(R"({"PartsList":null})"));
}

TEST(RasterTextureInfo, BadDocumentsAreRejectedWithTheReason) {
    const struct {
        const char* what;
        std::string json;
        const char* reason;
    } cases[] = {
        {"not JSON", "{\"TexWidth\": 4", "not JSON"},
        {"an array", "[]", "expected an object"},
        {"text for a number", R"({"TexWidth":"1024"})", "TexWidth"},
        {"a fraction", R"({"TexHeight":2.5})", "TexHeight"},
        {"null for a number", R"({"SVGWidth":null})", "SVGWidth"},
        {"null for a boolean", R"({"IsPureVector":null})", "IsPureVector"},
        {"a number past 32 bits", R"({"TexWidth":3000000000})", "out of range"},
        {"a number for a text", R"({"Name":5})", "Name"},
        {"a list that is text", R"({"PartsList":"none"})", "PartsList"},
        {"recolour bytes in a raster file", R"({"RecolorPng":"iVBO"})", "RecolorPng"},
        {"a region that is no object", R"({"PartsList":[1]})", "PartsList[0]"},
        {"a boolean id", oneRegion(R"(,"PartId":true)"), "PartId"},
        {"a channel over 255", oneRegion(R"(,"PartColor":{"r":256,"g":0,"b":0,"a":255})"), "PartColor"},
        {"a negative channel", oneRegion(R"(,"ColorIndex":{"r":0,"g":-1,"b":0,"a":255})"), "ColorIndex"},
        {"a text position", oneRegion(R"(,"CenterPoint":{"x":"1","y":1})"), "CenterPoint"},
        {"a number mask", oneRegion(R"(,"Base64Str":15)"), "Base64Str"},
        {"decoded pixels in the file", oneRegion(R"(,"PixelsVectors":[])"), "PixelsVectors"},
        {"a mask that is not Base64", oneRegion(R"(,"Base64Str":"D$==")"), "not Base64"},
        {"a mask too short for its box", oneRegion(R"(,"PartWidth":3,"PartHeight":3)"), "needs 9"},
        {"a region without a mask", oneRegion(R"(,"Base64Str":null)"), "no pixel mask"},
        {"a box past the right edge", oneRegion(R"(,"PartStartPoint":{"x":3,"y":0})"),
         "outside the 4 x 4 picture"},
        {"a box below the picture", oneRegion(R"(,"PartStartPoint":{"x":0,"y":-1})"), "outside"},
        {"a negative palette number", oneRegion(R"(,"ColorId":-5)"), "ColorId -5 outside 0..1"},
        {"a palette number past the regions", oneRegion(R"(,"ColorId":2)"), "ColorId 2 outside 0..1"},
        {"a picture larger than the canvas", R"({"TexWidth":1025,"TexHeight":4})",
         "larger than the 1024 pixel canvas"},
    };
    for (const auto& c : cases) {
        plat::LogCapture log;
        std::string error;
        EXPECT_FALSE(JsonParserManager::ParseTextureInfo(c.json, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(log.contains(plat::LogLevel::Error, "ParseTextureInfo: texture info rejected")) << c.what;
    }
    EXPECT_TRUE(JsonParserManager::ParseTextureInfo(oneRegion(""))) << "the base case of the table must read";
}

TEST(RasterTextureInfo, RegionCountAtTheLimitReadsAndOneMoreIsRefused) {
    const auto regions = [](size_t n) {
        std::string json = R"({"TexWidth":4,"TexHeight":4,"PartsList":[)";
        for (size_t i = 0; i < n; ++i)
            json += std::string(i ? "," : "") + R"({"PartId":)" + std::to_string(i) +
                    R"(,"ColorId":1,"PartWidth":1,"PartHeight":1,"Base64Str":"AQ=="})";
        return json + "]}";
    };
    EXPECT_TRUE(JsonParserManager::ParseTextureInfo(regions(plat::limits::regions)));
    plat::LogCapture log;
    std::string error;
    EXPECT_FALSE(JsonParserManager::ParseTextureInfo(regions(plat::limits::regions + 1), &error));
    EXPECT_NE(error.find("more than the limit of 20000"), std::string::npos) << error;
}

TEST(RasterTextureInfo, GeneratedMegapixelPictureRoundTrips) {
    const tintora_test::GeneratedRaster picture = tintora_test::makeRasterPicture(1024, 16, 12);
    const std::shared_ptr<TextureInfo> info = JsonParserManager::ParseTextureInfo(picture.json);
    ASSERT_TRUE(info);
    ASSERT_TRUE(info->ParseParts());
    ASSERT_EQ(info->PartsList.size(), picture.regions.size());
    size_t total = 0;
    for (size_t i = 0; i < picture.regions.size(); ++i) {
        const Part& part = info->PartsList[i];
        ASSERT_TRUE(part.PixelsVectors) << i;
        ASSERT_EQ(*part.PixelsVectors, picture.regions[i].pixels) << "region " << i;
        total += part.PixelsVectors->size();
    }
    EXPECT_EQ(total, size_t{1024} * 1024) << "every pixel belongs to exactly one region";
}
