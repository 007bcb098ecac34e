/*
 * Checks how JsonParserManager::ParseTextureInfo turns a JSON text into a TextureInfo, and what it
 * refuses. Texts come from a fixture file, from oneRegion, from a generated picture or from
 * literals in the tables. A good text gives a non-null pointer whose regions still hold only
 * encoded masks, and ParseParts then decodes them into pixel lists. A bad text gives null, with
 * the reason in the optional error string and, as the rejection table checks, an Error line in the
 * log. For the grammar itself the expected verdict is taken from nlohmann::json.
 */
#include "app/services/JsonParserManager.h"
#include "platform/log.h"
#include "tests/unit/model/RasterPictureFixture.h"

#include "platform/limits.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

using Tintora1::JsonParserManager;
using Tintora1::Part;
using Tintora1::TextureInfo;
using Tintora1::Vec2;

namespace {

// Opened in binary so that line ends reach the parser unchanged. A file that cannot be opened
// gives an empty string rather than an error here, so a wrong path shows up later as a refused
// document.
std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(TINTORA_TEST_DATA_DIR) + "/model/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One region inside a 4 x 4 picture; `extra` adds or overrides members.
std::string oneRegion(const std::string& extra) {
    // The text of `extra` goes in after Base64Str, still inside the region, so it must start with
    // a comma. Repeating a member overrides it because the last duplicate wins. The mask Dw== is
    // the single byte 0x0F: four set bits, one for each pixel of the 2 x 2 box.
    return R"({"TexWidth":4,"TexHeight":4,"PartsList":[{"PartId":1,"PartStartPoint":{"x":0,"y":0},
        "PartWidth":2,"PartHeight":2,"Base64Str":"Dw==")" +
           extra + "}]}";
}

} // namespace

TEST(RasterTextureInfo, ReadsEveryMemberOfTheDocument) {
    // The checks run in two stages: first what reading alone yields, then what ParseParts adds to
    // the same object.
    const std::shared_ptr<TextureInfo> info =
        JsonParserManager::ParseTextureInfo(readFixture("raster_small.json"));
    // ASSERT is used where later lines dereference the result, since a failed EXPECT would carry
    // on into a null pointer. The same split is kept for optional members and list sizes below.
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
    // Reading must not decode the masks: PixelsVectors stays empty until ParseParts is called.
    for (const Part& part : info->PartsList) {
        EXPECT_FALSE(part.PixelsVectors) << part.PartId;
    }

    // `first` was bound before this call and is read after it, so ParseParts has to fill the
    // regions in place. Replacing PartsList or its elements would leave the reference dangling.
    ASSERT_TRUE(info->ParseParts());
    EXPECT_EQ(*first.PixelsVectors, (std::vector<Vec2>{{0, 0}, {1, 1}}));
    EXPECT_EQ(info->PartsList[1].PixelsVectors->size(), 8u);
}

TEST(RasterTextureInfo, AClaimOfDecodedPixelsIsNotBelieved) {
    // The mask AQ== is the byte 0x01, one set bit for a 1 x 1 box. If the reader copied
    // IsParseParts from the text, ParseParts would take the regions as already decoded and leave
    // PixelsVectors empty.
    const auto info = JsonParserManager::ParseTextureInfo(R"({"TexWidth":4,"TexHeight":4,"IsParseParts":true,
        "PartsList":[{"PartWidth":1,"PartHeight":1,"Base64Str":"AQ=="}]})");
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->IsParseParts);
    ASSERT_TRUE(info->ParseParts());
    EXPECT_EQ(info->PartsList[0].PixelsVectors->size(), 1u);
}

TEST(RasterTextureInfo, NullsAreAcceptedForTextsListsAndObjects) {
    // This region gives no box size, and a null mask is accepted for it. The same null in the 2 x
    // 2 region of oneRegion is refused as "no pixel mask" in the rejection table.
    const auto info = JsonParserManager::ParseTextureInfo(
        R"({"Name":null,"SVGStr":null,"PartsList":[{"CenterPoint":null,"PartColor":null,"Base64Str":null}]})");
    ASSERT_TRUE(info);
    // A null Name reads as an empty string, while a null SVGStr or Base64Str reads as an absent
    // value; callers have to test those two before use.
    EXPECT_EQ(info->Name, "");
    EXPECT_FALSE(info->SVGStr);
    ASSERT_EQ(info->PartsList.size(), 1u);
    EXPECT_FALSE(info->PartsList[0].Base64Str);
    EXPECT_TRUE(JsonParserManager::ParseTextureInfo(R"({"PartsList":null})"));
}

TEST(RasterTextureInfo, BadDocumentsAreRejectedWithTheReason) {
    // Each reason is a fragment that must occur in the error text, so a row fails if the document
    // is refused for some other cause. Worked numbers: a 3 x 3 box needs 9 bits and the one mask
    // byte holds 8; a box starting at x = 3 with width 2 ends at 5 in a picture 4 wide; with a
    // single region ColorId may only be 0 or 1, so 2 is refused.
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
        // A fresh capture and a fresh error string for each row keep the messages of one case from
        // satisfying the checks of the next.
        plat::LogCapture log;
        std::string error;
        EXPECT_FALSE(JsonParserManager::ParseTextureInfo(c.json, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(log.contains(plat::LogLevel::Error, "ParseTextureInfo: texture info rejected")) << c.what;
    }
    // Many rows differ from this text only in `extra`. If the base were refused itself, those rows
    // would no longer show that the added member is the cause.
    EXPECT_TRUE(JsonParserManager::ParseTextureInfo(oneRegion(""))) << "the base case of the table must read";
}

TEST(RasterTextureInfo, RegionCountAtTheLimitReadsAndOneMoreIsRefused) {
    // Builds n regions with ids 0 to n - 1, each a 1 x 1 box with the same mask and no start
    // point. The boxes therefore lie on top of each other, which the reader accepts, so the count
    // is the only thing that differs between the two calls.
    const auto regions = [](size_t n) {
        std::string json = R"({"TexWidth":4,"TexHeight":4,"PartsList":[)";
        for (size_t i = 0; i < n; ++i)
            json += std::string(i ? "," : "") + R"({"PartId":)" + std::to_string(i) +
                    R"(,"ColorId":1,"PartWidth":1,"PartHeight":1,"Base64Str":"AQ=="})";
        return json + "]}";
    };
    // The limit is inclusive: exactly plat::limits::regions regions still read.
    EXPECT_TRUE(JsonParserManager::ParseTextureInfo(regions(plat::limits::regions)));
    plat::LogCapture log;
    std::string error;
    EXPECT_FALSE(JsonParserManager::ParseTextureInfo(regions(plat::limits::regions + 1), &error));
    // The number is spelled out here while the documents are built from the constant, so a changed
    // limit needs this text changed too.
    EXPECT_NE(error.find("more than the limit of 20000"), std::string::npos) << error;
}

TEST(RasterTextureInfo, GeneratedMegapixelPictureRoundTrips) {
    // The generator returns the JSON together with the pixel lists it was made from, so the
    // decoded result is compared with the source and not with a second decoder.
    const tintora_test::GeneratedRaster picture = tintora_test::makeRasterPicture(1024, 16, 12);
    const std::shared_ptr<TextureInfo> info = JsonParserManager::ParseTextureInfo(picture.json);
    ASSERT_TRUE(info);
    ASSERT_TRUE(info->ParseParts());
    ASSERT_EQ(info->PartsList.size(), picture.regions.size());
    size_t total = 0;
    for (size_t i = 0; i < picture.regions.size(); ++i) {
        const Part& part = info->PartsList[i];
        ASSERT_TRUE(part.PixelsVectors) << i;
        // Vectors compare element by element, so ParseParts must give the pixels in the
        // generator's order and not just the same set.
        ASSERT_EQ(*part.PixelsVectors, picture.regions[i].pixels) << "region " << i;
        total += part.PixelsVectors->size();
    }
    // 1024 x 1024 is 1,048,576 pixels, and the region sizes have to add up to exactly that.
    EXPECT_EQ(total, size_t{1024} * 1024) << "every pixel belongs to exactly one region";
}

// The reader reads the text itself: it must accept and refuse exactly the JSON texts a
// conforming parser does, and decode strings the same way.
TEST(RasterTextureInfo, AcceptsExactlyWellFormedJson) {
    // The first eight rows, up to the duplicate member, are well formed and the rest are not. In
    // the duplicate row the first width, 2000, would exceed the 1024 pixel canvas, so acceptance
    // shows that only the last value, 4, counts. Among the bad UTF-8 rows, C0 AF spells a slash in
    // two bytes, ED A0 80 encodes the surrogate U+D800, and F4 90 80 80 works out to U+110000, one
    // past the last code point.
    const struct {
        const char* what;
        std::string json;
    } cases[] = {
        {"white space everywhere", " \t\r\n{ \"TexWidth\" : 4 ,\n\"PartsList\" : [ ] }\n "},
        {"a byte-order mark", "\xEF\xBB\xBF{\"TexWidth\":4}"},
        {"unknown members of every kind", R"({"a":[1,-2.5e3,{"b":[[],{}]},"x\"y",true,false,null],"c":{}})"},
        {"a deeply nested unknown member",
         "{\"deep\":" + std::string(2000, '[') + std::string(2000, ']') + "}"},
        {"escapes in a name", R"({"Name":"\u732B \ud83d\ude00 \" \\ \/ \b\f\n\r\t"})"},
        {"raw UTF-8", "{\"Name\":\"\xE7\x8C\xAB \xF0\x9F\x98\x80\"}"},
        {"minus zero", R"({"TexWidth":-0})"},
        {"a duplicate member: the last wins", R"({"TexWidth":2000,"TexWidth":4})"},
        {"a trailing comma in an object", R"({"TexWidth":4,})"},
        {"a trailing comma in an array", R"({"PartsList":[],"x":[1,]})"},
        {"a leading zero", R"({"x":01})"},
        {"a bare decimal point", R"({"x":1.})"},
        {"an exponent without digits", R"({"x":1e})"},
        {"a plus sign", R"({"x":+1})"},
        {"single quotes", R"({'x':1})"},
        {"a bad escape", R"({"Name":"\x41"})"},
        {"a short unicode escape", R"({"Name":"\u12"})"},
        {"a lone high surrogate", R"({"Name":"\ud83d x"})"},
        {"a lone low surrogate", R"({"Name":"\ude00"})"},
        {"a raw control character", "{\"Name\":\"a\tb\"}"},
        {"a stray continuation byte", "{\"Name\":\"\x80\"}"},
        {"an overlong encoding", "{\"Name\":\"\xC0\xAF\"}"},
        {"an encoded surrogate", "{\"Name\":\"\xED\xA0\x80\"}"},
        {"a truncated sequence", "{\"Name\":\"\xE7\x8C\"}"},
        {"a code point past U+10FFFF", "{\"Name\":\"\xF4\x90\x80\x80\"}"},
        {"an unterminated string", R"({"Name":"abc)"},
        {"text after the document", R"({"TexWidth":4} x)"},
        {"two documents", R"({}{})"},
        {"a misspelt literal", R"({"x":nul})"},
        {"a missing colon", R"({"x" 1})"},
        {"a missing comma", R"({"x":1 "y":2})"},
        {"an unclosed object", R"({"x":[1,2])"},
        {"a member name that is no string", R"({x:1})"},
        {"an empty text", ""},
    };
    for (const auto& c : cases) {
        // The verdict comes from a conforming parser instead of a column in the table. A
        // well-formed row must then also be a valid texture document, because the reader is
        // expected to accept it; a row with, say, a text for TexWidth would fail here.
        const bool wellFormed = nlohmann::json::accept(c.json);
        plat::LogCapture log;
        std::string error;
        const std::shared_ptr<TextureInfo> info = JsonParserManager::ParseTextureInfo(c.json, &error);
        EXPECT_EQ(info != nullptr, wellFormed) << c.what << ": " << error;
        if (!wellFormed) {
            // Malformed texts must be reported as such, not as a wrong member, even where the
            // damage lies inside a known member such as Name.
            EXPECT_NE(error.find("not JSON"), std::string::npos) << c.what << ": " << error;
        }
        if (info && c.json.find("Name") != std::string::npos) {
            EXPECT_EQ(info->Name, nlohmann::json::parse(c.json)["Name"].get<std::string>()) << c.what;
        }
    }
}

// Numbers: an int32 member takes exactly the integers of its range, whatever their spelling.
TEST(RasterTextureInfo, IntegerMembersTakeExactlyTheirRange) {
    // `value` only counts where `ok` is true. The rows sit on both sides of the int32 limits, then
    // go past 64 bits: 18446744073709551616 is 2^64, and -9223372036854775809 is one below the
    // smallest int64, so a reader that wraps around would be caught. 1.0 and 1e2 are refused
    // although their values are whole.
    const struct {
        const char* text;
        bool ok;
        int32_t value;
    } cases[] = {
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"18446744073709551616", false, 0},
        {"-9223372036854775809", false, 0},
        {"1.0", false, 0},
        {"1e2", false, 0},
        {"true", false, 0},
        {"[]", false, 0},
        {"{}", false, 0},
    };
    for (const auto& c : cases) {
        plat::LogCapture log;
        std::string error;
        // The text is pasted in without quotes, so each row must be a complete JSON value by
        // itself.
        const auto info =
            JsonParserManager::ParseTextureInfo(std::string(R"({"SVGWidth":)") + c.text + "}", &error);
        ASSERT_EQ(info != nullptr, c.ok) << c.text << ": " << error;
        if (info)
            EXPECT_EQ(info->SVGWidth, c.value) << c.text;
        else
            EXPECT_NE(error.find("TextureInfo.SVGWidth"), std::string::npos) << c.text << ": " << error;
    }
    std::string error;
    plat::LogCapture log;
    // The error must give the full path to the member, with list index and coordinate, as well as
    // the value found. Here x is fine and only y is a fraction, so the path has to end in y.
    EXPECT_FALSE(JsonParserManager::ParseTextureInfo(oneRegion(R"(,"CenterPoint":{"x":1,"y":2.5})"), &error));
    EXPECT_NE(error.find("PartsList[0].CenterPoint.y: expected an integer, found the fraction 2.5"),
              std::string::npos)
        << error;
}
