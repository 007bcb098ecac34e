/*
 * Checks how translated texts get from a CSV table to the app. The first tests feed literal text
 * to the parser and read it back by row key and column. The fixture then writes a small table to
 * disk and lets a manager choose one of its columns at Init, from the phone's locale or from a
 * desktop language set beforehand. That bridge and desktop language are process-wide settings that
 * must be in place before Init. The last test reads the built table itself and checks that its
 * texts are complete.
 */
#include "app/CsvTable.h"
#include "app/LocalizationManager.h"
#include "app_fixture.h"
#include "platform/ui.h"

#include <algorithm>
#include <sstream>

namespace {

using Tintora1::CsvRow;
using Tintora1::CsvTable;
using Tintora1::LocalizationManager;

TEST(CsvTableTest, ParsesKeysTextsAndLineEndings) {
    struct Case {
        const char* name;
        const char* text;
    };
    // Four spellings of one two-row table must parse alike, so a single set of expectations serves
    // them all. The last two cases leave out the final line break, so the row count is checked
    // with and without one.
    const Case cases[] = {
        {"LF", "key,zh-CN,en-US\nhello, 你好 ,Hi\nbye,再见,Bye\n"},
        {"CRLF", "key,zh-CN,en-US\r\nhello, 你好 ,Hi\r\nbye,再见,Bye\r\n"},
        {"CR", "key,zh-CN,en-US\rhello, 你好 ,Hi\rbye,再见,Bye"},
        {"BOM and key spaces", "\xEF\xBB\xBFkey,zh-CN,en-US\n  hello\t, 你好 ,Hi\nbye,再见,Bye,extra,fields"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::LogCapture log;
        CsvTable table = CsvTable::CreateCsvTable("Localization", c.text);
        EXPECT_EQ(table.TableName(), "Localization");
        // The key column counts as a column of its own. In the BOM case this also proves that the
        // three mark bytes are gone, or the first name would not equal "key".
        EXPECT_EQ(table.AllKeys(), (std::vector<std::string>{"key", "zh-CN", "en-US"}));
        EXPECT_EQ(table.RowCount(), 2u) << "a final line break adds no row";
        const CsvRow* hello = table.Get("hello");
        ASSERT_TRUE(hello);
        EXPECT_EQ(hello->PrimaryKey(), "hello");
        EXPECT_EQ(hello->Get("zh-CN"), " 你好 ") << "texts keep their white space";
        EXPECT_EQ(hello->Get("en-US"), "Hi");
        ASSERT_TRUE(table.Get("bye"));
        EXPECT_EQ(table.Get("bye")->Get("en-US"), "Bye");
        // Only the last case has surplus fields. They lie beyond the header's three columns, so
        // they belong to no column and are dropped, and the empty log below shows that this
        // happens silently.
        EXPECT_FALSE(table.Get("bye")->Has("extra"));
        EXPECT_TRUE(log.lines().empty());
    }
}

TEST(CsvTableTest, MissingKeysShortRowsAndDuplicatesAreLogged) {
    plat::LogCapture log;
    // Row "short" has one text for two columns, and the second "a" repeats a key. Both are
    // accepted with a log line instead of failing the whole table.
    CsvTable table = CsvTable::CreateCsvTable("T", "key,zh-CN,en-US\na,甲,A\nshort,短\na,乙,B\n");
    EXPECT_TRUE(log.contains("该表中已经包含有相同主键CsvRow对象"));
    EXPECT_EQ(table.Get("a")->Get("zh-CN"), "甲") << "the first row with a key wins";

    EXPECT_EQ(table.Get("short")->Get("en-US"), "");
    EXPECT_TRUE(log.contains("该CsvRow对象不包含该属性：en-US"));

    EXPECT_EQ(table.Get("nothing"), nullptr);
    EXPECT_TRUE(log.contains("该表中没有查找到与给定主键匹配的CsvRow对象,rowPrimaryKey=[nothing]"));

    // The key "other" differs from the row's own key "b", so the row is refused and the count
    // stays at the two rows "a" and "short".
    table.Set("other", CsvRow("b", {{"zh-CN", "丙"}}));
    EXPECT_TRUE(log.contains("给定的主键与CsvRow对象的主键不一致"));
    EXPECT_EQ(table.RowCount(), 2u);

    CsvRow row("r", {{"zh-CN", "x"}});
    row.Set("zh-CN", "y");
    row.Set("ja-JP", "z");
    EXPECT_EQ(row.Get("zh-CN"), "y");
    EXPECT_FALSE(row.Has("ja-JP")) << "setting a missing column adds nothing";
}

// The table is written before the engine starts. Its last column, "ja-", is the tag that a
// language without a country produces.
class LocalizationTest : public apptest::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        ownFolder("Localization");
        writeFile("Localization/Localization.csv", "key,zh-CN,en-US,ja-\nhello,你好,Hello,こんにちは\n");
        startEngine();
    }

    // The bridge is installed before the manager is built, so construction and Init both see it. A
    // null bridge means running off Android.
    std::string languageWith(std::shared_ptr<plat::RecordingAndroidBridge> bridge) {
        plat::setAndroidBridge(bridge);
        LocalizationManager manager(nullptr);
        manager.Init();
        return manager.SystemLanguage();
    }

    // The two answers are joined with a hyphen, so "en" and "US" give the column name "en-US".
    static std::shared_ptr<plat::RecordingAndroidBridge> phone(const std::string& language,
                                                               const std::string& country) {
        auto bridge = std::make_shared<plat::RecordingAndroidBridge>();
        bridge->answer("java.util.Locale", "getLanguage", language);
        bridge->answer("java.util.Locale", "getCountry", country);
        return bridge;
    }
};

TEST_F(LocalizationTest, TheLanguageComesFromThePhoneWithEnglishAsFallback) {
    EXPECT_EQ(languageWith(nullptr), "zh-CN") << "off Android";
    EXPECT_EQ(languageWith(phone("en", "US")), "en-US");
    // No column is called de-DE, so English is chosen, yet the log line checked below still names
    // the tag the phone reported.
    EXPECT_EQ(languageWith(phone("de", "DE")), "en-US");
    EXPECT_EQ(languageWith(phone("ja", "")), "ja-") << "a locale without country";
    EXPECT_TRUE(app().log().contains("systemLanguage: de-DE"));

    // This bridge is kept in a variable so that the calls it recorded can be read after the
    // manager is gone.
    auto bridge = phone("zh", "CN");
    EXPECT_EQ(languageWith(bridge), "zh-CN");
    EXPECT_EQ(bridge->callLines().front(), "static java.util.Locale.getDefault()");
}

TEST_F(LocalizationTest, OffAndroidTheGivenLanguageOrTheTablesFirstIsShown) {
    struct Case {
        const char* asked;
        const char* shown;
        const char* hello;
    } cases[] = {{"", "zh-CN", "你好"},
                 {"en-US", "en-US", "Hello"},
                 {"zh-CN", "zh-CN", "你好"},
                 {"fr-FR", "zh-CN", "你好"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        // The setting is static and outlives each manager, so every case sets its own before
        // building one.
        LocalizationManager::SetDesktopLanguage(c.asked);
        EXPECT_EQ(plat::Sprite::variant(), std::string(c.asked) == "fr-FR" ? "fr-FR" : c.asked);
        LocalizationManager manager(nullptr);
        manager.Init();
        EXPECT_EQ(manager.SystemLanguage(), c.shown);
        EXPECT_EQ(manager.GetLocalizationContent("hello"), c.hello);
        // The sprite variant was set to fr-FR before any table was read. Init finds no such
        // column, shows the first one and clears the variant, so that drawings and texts do not
        // disagree.
        if (std::string(c.asked) == "fr-FR") {
            EXPECT_EQ(plat::Sprite::variant(), "") << "no drawings for a language without texts";
        }
    }
    // Puts the static setting back, or tests that run later in this process would inherit the last
    // language.
    LocalizationManager::SetDesktopLanguage("");
}

// The arguments rank as all, messages, lang. Null and empty both count as unset, and the first one
// set decides alone: "C" before "en_US.UTF-8" gives no language at all. Region is ignored for the
// two known languages, so en_GB gives en-US and zh_TW gives zh-CN.
TEST(LocaleTest, TheFirstLocaleVariableSetNamesTheLanguage) {
    struct Case {
        const char *all, *messages, *lang, *want;
    } cases[] = {
        {nullptr, nullptr, "en_US.UTF-8", "en-US"},
        {nullptr, nullptr, "en_GB", "en-US"},
        {nullptr, nullptr, "zh_CN.UTF-8", "zh-CN"},
        {nullptr, nullptr, "zh_TW.UTF-8", "zh-CN"},
        {nullptr, nullptr, "C.UTF-8", ""},
        {nullptr, nullptr, "de_DE.UTF-8", ""},
        {"", "", "en_US.UTF-8", "en-US"},
        {"zh_CN.UTF-8", nullptr, "en_US.UTF-8", "zh-CN"},
        {nullptr, "en_US.UTF-8", "zh_CN", "en-US"},
        {"C", nullptr, "en_US.UTF-8", ""},
        {nullptr, nullptr, nullptr, ""},
        {nullptr, nullptr, "english", ""},
    };
    // The dashes replace null pointers in the failure message, because streaming a null char
    // pointer is undefined.
    for (const Case& c : cases)
        EXPECT_EQ(LocalizationManager::LanguageFromLocale(c.all, c.messages, c.lang), c.want)
            << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " "
            << (c.lang ? c.lang : "-");
}

TEST_F(LocalizationTest, LineBreaksInTextsAreWrittenAsBackslashN) {
    // The doubled backslashes put a backslash and an n into the file, not a line break, so the row
    // stays on one line. The look-up has to turn each pair into a real break.
    writeFile("Localization/Localization.csv", "key,zh-CN,en-US\nhelp,一\\n二,One\\n\\nTwo\n");
    LocalizationManager::SetDesktopLanguage("en-US");
    LocalizationManager manager(nullptr);
    manager.Init();
    // Resetting here is early enough to protect other tests and does not disturb the look-up
    // below, since the manager keeps the column it chose at Init.
    LocalizationManager::SetDesktopLanguage("");
    EXPECT_EQ(manager.GetLocalizationContent("help"), "One\n\nTwo");
}

TEST_F(LocalizationTest, LookUpsAnswerTheChosenColumnOrEmpty) {
    plat::setAndroidBridge(phone("en", "GB"));
    LocalizationManager manager(nullptr);
    manager.Init();
    EXPECT_EQ(manager.GetLocalizationContent("hello"), "Hello");
    EXPECT_EQ(manager.GetLocalizationContent("missing"), "");
}

TEST_F(LocalizationTest, AMissingTableGivesEmptyTextsAndALogLine) {
    // The file goes before Init, so the load fails there and the manager must still answer
    // look-ups.
    std::filesystem::remove(resRoot() / "Localization/Localization.csv");
    LocalizationManager manager(nullptr);
    manager.Init();
    EXPECT_EQ(manager.GetLocalizationContent("hello"), "");
    EXPECT_TRUE(app().log().contains(plat::LogLevel::Error, "Localization/Localization"));
}

// The shipped table: every text the app looks up exists in both languages.
TEST(ShippedLocalizationTest, EveryKeyHasChineseAndEnglish) {
    const char* built = std::getenv("TINTORA_RESOURCES");
    ASSERT_TRUE(built);
    plat::Resources::setRoot(built);
    auto text = plat::Resources::loadText(LocalizationManager::tablePath);
    ASSERT_TRUE(text);
    CsvTable table = CsvTable::CreateCsvTable("Localization", *text);
    ASSERT_EQ(table.AllKeys(), (std::vector<std::string>{"key", "zh-CN", "en-US"}));
    // These keys are named one by one because the loop further down walks the rows that exist and
    // could not notice a missing one.
    for (const char* key :
         {"completedpanel_text_message_saving", "completedpanel_text_message_successfullysaved",
          "completedpanel_text_message_savefailed", "completedpanel_text_message_waitingtoshare"}) {
        const CsvRow* row = table.Get(key);
        ASSERT_TRUE(row) << key;
        EXPECT_FALSE(row->Get("zh-CN").empty()) << key;
        EXPECT_FALSE(row->Get("en-US").empty()) << key;
    }
    // Capturing starts here, so the final check proves that none of the look-ups in the loop
    // logged a missing row or column.
    plat::LogCapture log;
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(*text);
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::string key = line.substr(0, line.find(','));
        // Two commas separate three columns. The parser drops surplus fields, so a row "k,一,a,b"
        // would silently show "a" as its English text.
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), 2) << "a text holds a comma: " << line;
        ASSERT_TRUE(table.Get(key));
        EXPECT_FALSE(table.Get(key)->Get("en-US").empty()) << key;
    }
    EXPECT_TRUE(log.lines().empty());
}

} // namespace
