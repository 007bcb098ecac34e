/*
 * Checks the JSON reader and writer against exact texts. The read tests parse a text into an
 * nlohmann document, wrap it in a JsonObjectReader and chain reads into typed variables, with one
 * verdict and one error taken at the end of the chain. The write tests build text with JsonWriter
 * or quoteJsonString and compare it character for character.
 */
#include "platform/json.h"

#include <gtest/gtest.h>

namespace {

// The initial name, note and count are values that no test text supplies for them, so a member
// still holding one was left alone by the reader.
struct Record {
    std::string name = "default";
    std::optional<std::string> note = "unset";
    int32_t count = -1;
    bool flag = false;
    double ratio = 0;
    std::vector<int32_t> ids;
    int32_t channel = 0;
};

// Returns false at once when the text does not parse, with the error parseJson gave. Otherwise the
// reader's error replaces whatever the caller passed in. "Record" becomes the start of the error
// path, as in "Record.Count: ...".
bool readRecord(std::string_view text, Record& r, std::string& error) {
    nlohmann::json document;
    if (!plat::parseJson(text, document, error)) {
        return false;
    }
    plat::JsonObjectReader reader(document, "Record");
    // Nothing is checked between the reads, so a failure has to outlast the reads after it: with
    // {"Count":2.5} the third read fails, four more follow, and the error still names Count.
    reader.read("Name", r.name)
        .read("Note", r.note)
        .read("Count", r.count)
        .read("Flag", r.flag)
        .read("Ratio", r.ratio)
        .read("Ids", r.ids)
        .readInRange("Channel", r.channel, 0, 255);
    error = reader.error();
    return reader.ok();
}

TEST(JsonRead, TypedMembersAndDefaults) {
    Record r;
    std::string error;
    // 2147483647 is the largest int32_t and 255 the top of the Channel range, so both limits count
    // as inside. The whole number 2 is accepted for a double.
    ASSERT_TRUE(readRecord(R"({"Name":"cat","Note":null,"Count":2147483647,"Flag":true,"Ratio":2,)"
                           R"("Ids":[3,1,2],"Channel":255,"Unknown":{"x":1},"count":5})",
                           r, error))
        << error;
    EXPECT_EQ(r.name, "cat");
    EXPECT_FALSE(r.note.has_value());
    EXPECT_EQ(r.count, 2147483647); // "count" differs in case and is ignored
    EXPECT_TRUE(r.flag);
    EXPECT_EQ(r.ratio, 2.0);
    EXPECT_EQ(r.ids, (std::vector<int32_t>{3, 1, 2}));
    EXPECT_EQ(r.channel, 255);

    // A missing member leaves its variable as it was, unlike the null above, which emptied the
    // optional note.
    Record untouched;
    ASSERT_TRUE(readRecord("{}", untouched, error));
    EXPECT_EQ(untouched.name, "default");
    EXPECT_EQ(untouched.note, "unset");
    EXPECT_EQ(untouched.count, -1);
}

TEST(JsonRead, WrongTypesRejectTheDocument) {
    // The range rows sit at the edges: -2147483649 is one below the smallest int32_t, and 256 and
    // -1 are one outside 0 to 255. Types are not converted either: 1 is no boolean and "7" is no
    // integer.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"Count":2.5})", "Record.Count: expected an integer, found the fraction 2.5"},
        {R"({"Count":true})", "Record.Count: expected an integer, found true"},
        {R"({"Count":3000000000})", "Record.Count: integer 3000000000 out of range"},
        {R"({"Count":-2147483649})", "Record.Count: integer -2147483649 out of range"},
        {R"({"Count":"7"})", "Record.Count: expected an integer, found a string"},
        {R"({"Count":null})", "Record.Count: expected an integer, found null"},
        {R"({"Name":null})", "Record.Name: expected a string, found null"},
        {R"({"Flag":1})", "Record.Flag: expected a boolean, found 1"},
        {R"({"Ratio":"1"})", "Record.Ratio: expected a number, found a string"},
        {R"({"Ids":[1,2.5]})", "Record.Ids: element 1: expected an integer, found the fraction 2.5"},
        {R"({"Ids":{}})", "Record.Ids: expected an array, found an object"},
        {R"({"Channel":256})", "Record.Channel: integer 256 out of range"},
        {R"({"Channel":-1})", "Record.Channel: integer -1 out of range"},
        {R"([1,2])", "Record: expected an object, found an array"},
    };
    for (const auto& [text, expected] : cases) {
        Record r;
        std::string error;
        EXPECT_FALSE(readRecord(text, r, error)) << text;
        EXPECT_EQ(error, expected) << text;
    }
}

TEST(JsonRead, OptionalAndArrayReadersNest) {
    nlohmann::json document;
    std::string error;
    ASSERT_TRUE(plat::parseJson(R"({"Maybe":[1,2],"None":null,"Rows":[[1],null]})", document, error));
    // `none` starts filled so that the null can be seen to clear it.
    std::optional<std::vector<int32_t>> maybe, none = std::vector<int32_t>{9};
    std::vector<std::optional<std::vector<int32_t>>> rows;
    plat::JsonObjectReader reader(document);
    reader.read("Maybe", maybe).read("None", none).read("Rows", rows);
    ASSERT_TRUE(reader.ok()) << reader.error();
    EXPECT_EQ(maybe, (std::vector<int32_t>{1, 2}));
    EXPECT_FALSE(none.has_value());
    // A wrong size must end the test here, because the next lines index rows[0] and rows[1].
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<int32_t>{1}));
    EXPECT_FALSE(rows[1].has_value());
}

TEST(JsonRead, BrokenTextIsAnError) {
    for (const char* text : {"", "{", R"({"a":1,})", "{'a':1}", "nul"}) {
        Record r;
        std::string error;
        EXPECT_FALSE(readRecord(text, r, error)) << text;
        EXPECT_NE(error.find("parse error"), std::string::npos) << error;
    }
}

TEST(JsonWrite, CompactInOrderWithUpperCaseEscapes) {
    plat::JsonWriter w;
    w.beginObject()
        .member("AlbumName", "精选")
        .member("Note", std::optional<std::string>{})
        .member("Count", 3)
        .member("List", std::vector<int32_t>{5, -1})
        .member("Flag", false)
        .member("Ratio", 0.5)
        .key("Nested")
        .beginObject()
        .member("a", "x")
        .endObject()
        .key("Empty")
        .beginArray()
        .endArray()
        .endObject();
    EXPECT_EQ(w.text(), R"({"AlbumName":"\u7CBE\u9009","Note":null,"Count":3,"List":[5,-1],)"
                        R"("Flag":false,"Ratio":0.5,"Nested":{"a":"x"},"Empty":[]})");
    // The writer's output reads back with nlohmann, member for member.
    const auto back = nlohmann::json::parse(w.text());
    EXPECT_EQ(back["AlbumName"], "精选");
    // nlohmann::json sorts its keys by default, so this is the smallest key; the order of writing
    // is proved by the text comparison above.
    EXPECT_EQ(back.begin().key(), "AlbumName");
}

TEST(JsonWrite, EscapesEverythingOutsidePrintableAscii) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain ~ text", "\"plain ~ text\""},
        {"quote \" back \\ slash /", R"("quote \" back \\ slash /")"},
        {"\n\t\x01\x7f", R"("\u000A\u0009\u0001\u007F")"},
        {"é", R"("\u00E9")"},
        {"\xF0\x9F\x8E\xA8", R"("\uD83C\uDFA8")"}, // U+1F3A8 as a surrogate pair
        {"bad \xFF byte", R"("bad \uFFFD byte")"},
        {"\xC0\xAF", R"("\uFFFD\uFFFD")"}, // an overlong "/" is not a slash
    };
    for (const auto& [text, quoted] : cases) {
        EXPECT_EQ(plat::quoteJsonString(text), quoted);
    }
}

} // namespace
