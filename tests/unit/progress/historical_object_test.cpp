/*
 * Checks a progress record from both sides: the values it starts with and the JSON it writes, then
 * how that text and malformed variants of it are read back. Parsing goes through
 * ParseHistoricalObject, which yields null for a document it refuses. Refusals are judged by the
 * error text and the captured log, so the log capture has to exist before the parse it watches.
 */
#include "app/services/JsonParserManager.h"
#include "platform/datetime.h"
#include "platform/limits.h"
#include "platform/log.h"
#include "progress/HistoricalObject.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using Tintora1::HistoricalObject;
using Tintora1::JsonParserManager;

namespace {

// A file that cannot be opened gives an empty string rather than an error, so a missing fixture
// only shows up in the caller's check of the parsed record.
std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(TINTORA_TEST_DATA_DIR) + "/progress/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Passes no error string, so it suits documents expected to parse; callers assert the pointer
// before using it.
std::shared_ptr<HistoricalObject> parse(const std::string& json) {
    return JsonParserManager::ParseHistoricalObject(json);
}

} // namespace

TEST(HistoricalObject, FreshRecordHasThreeHintsAndNothingColoured) {
    const HistoricalObject record("精选", "cat01", "Album3", true, false);
    EXPECT_EQ(record.AlbumName, "精选");
    EXPECT_EQ(record.TextureInfoName, "cat01");
    EXPECT_EQ(record.TextureInfoFolderName, "Album3");
    EXPECT_FALSE(record.ColoringProgress);
    EXPECT_EQ(record.NumberOfPrompts, 3);
    EXPECT_FALSE(record.StorageTime);
    EXPECT_TRUE(record.List_HistoricalColoring.empty());
    EXPECT_TRUE(record.IsPureVector);
    EXPECT_FALSE(record.IsLoad);
    // The default constructor grants no hints; the starting 3 belongs to the five-argument
    // constructor.
    EXPECT_EQ(HistoricalObject().NumberOfPrompts, 0);
}

TEST(HistoricalObject, NegativeHintCountsBecomeZero) {
    const struct { int32_t given, kept; } cases[] = {{-2, 0}, {-1, 0}, {0, 0}, {5, 5}};
    for (const auto& c : cases) {
        HistoricalObject record;
        record.SetNumberOfPrompts(c.given);
        EXPECT_EQ(record.NumberOfPrompts, c.kept) << c.given;
    }
}

TEST(HistoricalObject, StorageTimeReadsBackAsADate) {
    HistoricalObject record;
    record.UpdateStorageTime();
    ASSERT_TRUE(record.StorageTime);
    const std::optional<plat::DateTime> parsed = plat::DateTime::parse(*record.StorageTime);
    ASSERT_TRUE(parsed) << *record.StorageTime;
    EXPECT_EQ(parsed->toText(), *record.StorageTime) << "seconds survive the round trip";
}

TEST(HistoricalObject, WritesCompactJsonInFieldOrderWithEscapedNonAscii) {
    // The quote inside the texture name exercises ASCII escaping as well, and the two flags differ
    // so that swapping them would show.
    HistoricalObject record("精选", "cat\"01", "Album3", false, true);
    record.SetColoringProgress("57%");
    record.StorageTime = "2026-12-22 21:05:09";
    record.List_HistoricalColoring = {4, 0, 17};
    // An exact text comparison: an added space, another key order or lower-case hex digits in the
    // escapes would fail it.
    EXPECT_EQ(record.ToJson(),
              R"({"AlbumName":"\u7CBE\u9009","TextureInfoName":"cat\"01","TextureInfoFolderName":"Album3",)"
              R"("ColoringProgress":"57%","NumberOfPrompts":3,"StorageTime":"2026-12-22 21:05:09",)"
              R"("List_HistoricalColoring":[4,0,17],"IsPureVector":false,"IsLoad":true})");
    // Unset optionals are written as null and an empty list as [], so all nine keys appear even in
    // a fresh record.
    EXPECT_EQ(
        HistoricalObject("a", "b", "c", false, false).ToJson(),
        R"({"AlbumName":"a","TextureInfoName":"b","TextureInfoFolderName":"c","ColoringProgress":null,)"
        R"("NumberOfPrompts":3,"StorageTime":null,"List_HistoricalColoring":[],"IsPureVector":false,"IsLoad":false})");
}

TEST(HistoricalObject, ReadsKeysInAnyOrderAndRoundTrips) {
    const auto read = parse(readFixture("keys_in_another_order.json"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->AlbumName, "精选");
    EXPECT_EQ(read->TextureInfoName, "cat01");
    EXPECT_EQ(read->TextureInfoFolderName, "Album3");
    EXPECT_EQ(read->ColoringProgress, "12%");
    EXPECT_EQ(read->NumberOfPrompts, 1);
    EXPECT_EQ(read->StorageTime, "2026-12-22 21:05:09");
    EXPECT_EQ(read->List_HistoricalColoring, (std::vector<int32_t>{4, 0, 17}));
    EXPECT_FALSE(read->IsPureVector);
    EXPECT_TRUE(read->IsLoad);

    // Comparing the two texts covers all written fields at once.
    const auto again = parse(read->ToJson());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->ToJson(), read->ToJson());
}

TEST(HistoricalObject, MissingKeysAndNullsLeaveDefaults) {
    const auto empty = parse("{}");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->ToJson(), HistoricalObject().ToJson());

    // Null means different things by field: an empty string for the name, an unset optional for
    // the progress, an empty list for the regions. The unknown key is skipped whatever its value.
    const auto nulls =
        parse(R"({"AlbumName":null,"ColoringProgress":null,"List_HistoricalColoring":null,"Extra":[1]})");
    ASSERT_TRUE(nulls);
    EXPECT_EQ(nulls->AlbumName, "");
    EXPECT_FALSE(nulls->ColoringProgress);
    EXPECT_TRUE(nulls->List_HistoricalColoring.empty());
}

TEST(HistoricalObject, DocumentsOfTheWrongShapeAreRejected) {
    const struct {
        const char* what;
        const char* json;
        const char* reason;
    } cases[] = {
        {"not JSON", R"({"AlbumName":)", "not JSON"},
        {"an array", "[1,2]", "expected an object"},
        {"text hint count", R"({"NumberOfPrompts":"3"})", "NumberOfPrompts"},
        {"fractional region id", R"({"List_HistoricalColoring":[1,2.5]})", "List_HistoricalColoring"},
        {"text in the region list", R"({"List_HistoricalColoring":["1"]})", "List_HistoricalColoring"},
        {"number for a flag", R"({"IsLoad":1})", "IsLoad"},
        {"number for a name", R"({"TextureInfoName":7})", "TextureInfoName"},
        {"object for a progress text", R"({"ColoringProgress":{}})", "ColoringProgress"},
    };
    for (const auto& c : cases) {
        // Created anew for each case, so an entry logged for an earlier document cannot satisfy
        // the check.
        plat::LogCapture log;
        std::string error;
        EXPECT_FALSE(JsonParserManager::ParseHistoricalObject(c.json, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(log.contains(plat::LogLevel::Error, "ParseHistoricalObject")) << c.what;
    }
}

TEST(HistoricalObject, RepeatedRegionsAreDroppedAndAnOverlongListRefused) {
    plat::LogCapture log;
    std::string error;
    // Of 4,2,4,4,7,2 the first 4, 2 and 7 stay; the second and third 4 and the last 2 make the
    // three drops counted in the warning.
    auto record = JsonParserManager::ParseHistoricalObject(
        R"({"TextureInfoName":"cat01","List_HistoricalColoring":[4,2,4,4,7,2]})", &error);
    ASSERT_TRUE(record) << error;
    EXPECT_EQ(record->List_HistoricalColoring, (std::vector<int32_t>{4, 2, 7}))
        << "first colouring order kept";
    EXPECT_TRUE(log.contains(plat::LogLevel::Warning, "3 repeated regions in the record dropped"));

    std::string list = "[";
    // The inclusive bound produces one id more than the limit, and all ids differ, so dropping
    // repeats cannot bring the list back under it.
    for (size_t i = 0; i <= plat::limits::regions; ++i)
        list += (i ? "," : "") + std::to_string(i);
    EXPECT_FALSE(
        JsonParserManager::ParseHistoricalObject(R"({"List_HistoricalColoring":)" + list + "]}", &error));
    EXPECT_NE(error.find("more than any picture has regions"), std::string::npos) << error;
}
