/*
 * Checks the web, file and built-in addresses of the game's content. ObjectsFullName holds three
 * server bases and the address patterns built on them; ContentAddress picks a pattern by package
 * identifier and fills in the album folder and picture name. The bases are shared static state, so
 * the fixture sets them before each of its tests and resets them afterwards. The tests go from
 * patterns to the choice of server, then to the treatment of odd names, the override of the bases
 * and the paths of imported pictures.
 */
#include "content/ContentAddress.h"
#include "content/ObjectsFullName.h"
#include "platform/fs.h"
#include "platform/log.h"

#include <gtest/gtest.h>

#include <string>

using Tintora1::ContentAddress;
using Tintora1::ObjectsFullName;

namespace {

// Three different hosts, so an entry built on the wrong base shows up in the comparison.
constexpr const char* domestic = "https://dom.example/";
constexpr const char* overseas = "https://sea.example/";
constexpr const char* test = "https://test.example/";

// A test may replace the bases in its body; the reset in TearDown also undoes that, so a later
// test does not inherit them.
class Addresses : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ObjectsFullName::SetContentBases(domestic, overseas, test)); }
    void TearDown() override { ObjectsFullName::ResetContentBases(); }
};

// The entries come back with {0} and {1} still in place; filling them in is a separate step. Two
// overseas entries, the SVG and the recolour picture, are expected on the domestic server, not on
// the overseas one.
TEST_F(Addresses, ServerEntriesFollowTheirBase) {
    struct Case {
        std::string value;
        const char* expected;
    };
    // The table is built inside the test, after SetUp, because the entries take the bases that are
    // set when they are asked for.
    const Case cases[] = {
        {ObjectsFullName::serverAlbumFolder(), "https://dom.example/Quorvane/"},
        {ObjectsFullName::serverClearCacheDate(), "https://dom.example/ClearCacheDate.txt"},
        {ObjectsFullName::newServerAlbumFolder(), "https://test.example/Testing/"},
        {ObjectsFullName::formatPath_AdsState(), "https://test.example/Testing/configads.json"},
        {ObjectsFullName::newServerAlbumConfig(), "https://test.example/Testing/album_config.json"},
        {ObjectsFullName::formatPath_NewServerImagesJson(), "https://test.example/Testing/{0}/images.json"},
        {ObjectsFullName::formatPath_NewServerTextureInfoJson(),
         "https://test.example/Testing/{0}/Json/{1}.zip"},
        {ObjectsFullName::formatPath_NewServerTextureInfoLineDraft(),
         "https://test.example/Testing/{0}/LineDraft/{1}.png"},
        {ObjectsFullName::formatPath_NewServerTextureInfoRecolorPng(),
         "https://test.example/Testing/{0}/Recolor/{1}.png"},
        {ObjectsFullName::formatPath_ServerTextureInfoSVG(),
         "https://dom.example/Quorvane/TextureInfoFolder_v4/{0}/SVG/{1}.zip"},
        {ObjectsFullName::formatPath_ServerTextureInfoRecolorPng(),
         "https://dom.example/Quorvane/TextureInfoFolder_v4/{0}/Recolor/{1}.png"},
        {ObjectsFullName::haiwai_serverAlbumFolder(), "https://sea.example/"},
        {ObjectsFullName::haiwai_serverClearCacheDate(), "https://sea.example/ClearCacheDate.txt"},
        {ObjectsFullName::haiwai_serverAlbumConfig(), "https://sea.example/album_config.json"},
        {ObjectsFullName::haiwai_formatPath_ServerImagesJson(),
         "https://sea.example/TextureInfoFolder_v4/{0}/images.json"},
        {ObjectsFullName::haiwai_formatPath_ServerTextureInfoJson(),
         "https://sea.example/TextureInfoFolder_v4/{0}/Json/{1}.zip"},
        {ObjectsFullName::haiwai_formatPath_ServerTextureInfoSVG(),
         "https://dom.example/Quorvane/TextureInfoFolder_v4/{0}/SVG/{1}.zip"},
        {ObjectsFullName::haiwai_formatPath_ServerTextureInfoRecolorPng(),
         "https://dom.example/Quorvane/TextureInfoFolder_v4/{0}/Recolor/{1}.png"},
        {ObjectsFullName::haiwai_formatPath_ServerTextureInfoLineDraft(),
         "https://sea.example/TextureInfoFolder_v4/{0}/LineDraft/{1}.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value, c.expected);
    }
}

// Runs three identifiers through each address function. The overseas builds read config, texture
// info, line draft and image list from the overseas server, but the recolour picture from the
// domestic one. The plain build reads all five from the test server and only its clear-cache date
// from the domestic one.
TEST_F(Addresses, ChoiceOfServerPerPackageIdentifier) {
    const std::string official = "com.quorvane.tintora.haiwai";
    // Extends the official identifier by a suffix, to separate the rule that needs an exact match
    // from those that do not.
    const std::string otherOverseas = "com.quorvane.tintora.haiwai.beta";
    const std::string plain = "com.quorvane.tintora";
    struct Case {
        std::string packageId;
        const char* albumConfig;
        const char* textureInfo;
        const char* lineDraft;
        const char* recolor;
        const char* images;
        const char* clearCacheDate;
    };
    const Case cases[] = {
        {official, "https://sea.example/album_config.json",
         "https://sea.example/TextureInfoFolder_v4/Album3/Json/p12.zip",
         "https://sea.example/TextureInfoFolder_v4/Album3/LineDraft/p12.png",
         "https://dom.example/Quorvane/TextureInfoFolder_v4/Album3/Recolor/p12.png",
         "https://sea.example/TextureInfoFolder_v4/Album3/images.json",
         "https://sea.example/ClearCacheDate.txt"},
        // Overseas everywhere except the date, which only the exact identifier reads overseas.
        {otherOverseas, "https://sea.example/album_config.json",
         "https://sea.example/TextureInfoFolder_v4/Album3/Json/p12.zip",
         "https://sea.example/TextureInfoFolder_v4/Album3/LineDraft/p12.png",
         "https://dom.example/Quorvane/TextureInfoFolder_v4/Album3/Recolor/p12.png",
         "https://sea.example/TextureInfoFolder_v4/Album3/images.json",
         "https://dom.example/ClearCacheDate.txt"},
        {plain, "https://test.example/Testing/album_config.json",
         "https://test.example/Testing/Album3/Json/p12.zip",
         "https://test.example/Testing/Album3/LineDraft/p12.png",
         "https://test.example/Testing/Album3/Recolor/p12.png",
         "https://test.example/Testing/Album3/images.json", "https://dom.example/ClearCacheDate.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packageId);
        EXPECT_EQ(ContentAddress::AlbumConfig(c.packageId), c.albumConfig);
        EXPECT_EQ(ContentAddress::TextureInfoJson("Album3", "p12", c.packageId), c.textureInfo);
        EXPECT_EQ(ContentAddress::LineDraft("Album3", "p12", c.packageId), c.lineDraft);
        EXPECT_EQ(ContentAddress::TextureInfoRecolor("Album3", "p12", c.packageId), c.recolor);
        EXPECT_EQ(ContentAddress::ImagesJson("Album3", c.packageId), c.images);
        EXPECT_EQ(ContentAddress::ClearCacheDate(c.packageId), c.clearCacheDate);
        // The same in every build.
        EXPECT_EQ(ContentAddress::TextureInfoSvg("Album3", "p12", c.packageId),
                  "https://dom.example/Quorvane/TextureInfoFolder_v4/Album3/SVG/p12.zip");
        // Takes no package identifier, so even an overseas build gets the test server's address
        // here.
        EXPECT_EQ(ContentAddress::CompleteTexture("Album3", "p12"),
                  "https://test.example/Testing/Album3/Recolor/p12.png");
        EXPECT_EQ(ContentAddress::AdsState(), "https://test.example/Testing/configads.json");
    }
}

// In web addresses each name is percent-encoded as one path segment, so it can't add a folder, a
// query or a fragment. Names made only of dots are the exception and are refused.
TEST_F(Addresses, NamesStayInsideTheirPlaceInWebAddresses) {
    const std::string templ = ObjectsFullName::formatPath_NewServerTextureInfoJson();
    struct Case {
        const char* folder;
        const char* name;
        const char* expected; // empty: refused
    };
    // Letters, digits and - . _ ~ stay as they are; other characters are encoded byte by byte in
    // UTF-8, so 精 becomes %E7%B2%BE. A slash turns into %2F and stays inside its segment. Encoding
    // the braces of "{1}" keeps the folder from being taken for the placeholder of the name. Since
    // dots are not encoded, "." and ".." would keep their meaning as path steps, hence the empty
    // results.
    const Case cases[] = {
        {"Album3", "p12", "https://test.example/Testing/Album3/Json/p12.zip"},
        {"Al-b_u.m~3", "p.12", "https://test.example/Testing/Al-b_u.m~3/Json/p.12.zip"},
        {"精选", "p 1", "https://test.example/Testing/%E7%B2%BE%E9%80%89/Json/p%201.zip"},
        {"../../etc", "p12", "https://test.example/Testing/..%2F..%2Fetc/Json/p12.zip"},
        {"Album3", "x?y=1#z", "https://test.example/Testing/Album3/Json/x%3Fy%3D1%23z.zip"},
        {"Album3", "100%", "https://test.example/Testing/Album3/Json/100%25.zip"},
        {"{1}", "p12", "https://test.example/Testing/%7B1%7D/Json/p12.zip"},
        {"..", "p12", ""},
        {"Album3", ".", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " / " + c.name);
        // A new capture for each row, so an error logged for one name can't be counted for the
        // next.
        plat::LogCapture log;
        EXPECT_EQ(ObjectsFullName::FillUrl(templ, c.folder, c.name), c.expected);
        // Checks both directions: a refused name must log an error and an accepted one must not.
        EXPECT_EQ(log.contains(plat::LogLevel::Error, "refused"), *c.expected == '\0');
    }
}

TEST_F(Addresses, LiteralPathsRefuseNamesWithSeparators) {
    // One call replaces the bases that SetUp gave. The missing slash at the end is added, as the
    // expected addresses show.
    ASSERT_TRUE(ObjectsFullName::SetContentBase("file:///srv/pack"));
    struct Case {
        const char* folder;
        const char* name;
        const char* url;      // file:/// server address; empty: refused
        const char* resource; // built-in path; empty: refused
    };
    const Case cases[] = {
        {"Album3", "p12", "file:///srv/pack/Testing/Album3/Json/p12.zip", "Album/Album3/Json/p12"},
        {"精选 x", "p%20", "file:///srv/pack/Testing/精选 x/Json/p%20.zip", "Album/精选 x/Json/p%20"},
        {"../Album3", "p12", "", ""},
        {"Album3", "a\\b", "", ""},
        {"Album3", "..", "", ""},
        {".", "p12", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " / " + c.name);
        // The plain identifier leads to the test base, which is why "Testing/" follows the pack
        // folder.
        EXPECT_EQ(ContentAddress::TextureInfoJson(c.folder, c.name, "com.quorvane.tintora"), c.url);
        EXPECT_EQ(ContentAddress::LocalTextureInfoJson(c.folder, c.name), c.resource);
    }
    // Built-in paths carry no file extension, unlike the server addresses of the same content.
    EXPECT_EQ(ContentAddress::LocalLineDraft("A", "p"), "Album/A/LineDraft/p");
    EXPECT_EQ(ContentAddress::LocalCompleteTexture("A", "p"), "Album/A/Recolor/p");
    EXPECT_EQ(ContentAddress::LocalImagesJson("A"), "Album/A/images");
}

TEST_F(Addresses, ContentBaseOverride) {
    // A single base serves as all three. A port and a path are allowed, and a final slash is
    // added.
    EXPECT_TRUE(ObjectsFullName::SetContentBase("https://127.0.0.1:8443/pack"));
    EXPECT_EQ(ObjectsFullName::DomesticBase(), "https://127.0.0.1:8443/pack/");
    EXPECT_EQ(ObjectsFullName::OverseasBase(), "https://127.0.0.1:8443/pack/");
    EXPECT_EQ(ObjectsFullName::TestBase(), "https://127.0.0.1:8443/pack/");

    // In order: no text, a scheme that is not accepted, no host, a path without a scheme, a space,
    // and a query.
    for (const char* bad :
         {"", "ftp://host/", "https://", "/srv/pack", "https://host/a b/", "https://h/?q=1"}) {
        SCOPED_TRACE(bad);
        plat::LogCapture log;
        EXPECT_FALSE(ObjectsFullName::SetContentBase(bad));
        EXPECT_TRUE(log.contains(plat::LogLevel::Error, "content base"));
        EXPECT_EQ(ObjectsFullName::TestBase(), "https://127.0.0.1:8443/pack/")
            << "a refused base changes nothing";
    }
    EXPECT_FALSE(ObjectsFullName::SetContentBases("https://a/", "https://b/", "nope"));
    EXPECT_EQ(ObjectsFullName::DomesticBase(), "https://127.0.0.1:8443/pack/");

    // Resetting goes back to the values compiled in through the macros, not to the ones SetUp
    // passed.
    ObjectsFullName::ResetContentBases();
    EXPECT_EQ(ObjectsFullName::DomesticBase(), TINTORA_CONTENT_DOMESTIC);
    EXPECT_EQ(ObjectsFullName::OverseasBase(), TINTORA_CONTENT_OVERSEAS);
    EXPECT_EQ(ObjectsFullName::TestBase(), TINTORA_CONTENT_TEST);
}

// Needs no fixture, because these patterns are filled from a root folder or an album name and
// contain no server base.
TEST(ObjectsFullNameTable, FixedEntriesAndPathPatterns) {
    EXPECT_EQ(ObjectsFullName::FillPath(ObjectsFullName::formatPath_HistoricalObject, "/data", "abc"),
              "/data/Historical/Json/abc");
    EXPECT_EQ(ObjectsFullName::FillPath(ObjectsFullName::formatPath_HistoricalColoring, "/data", "abc"),
              "/data/Historical/Picture/abc");
    // This pattern names a folder, so it is filled with the root alone and ends in a slash.
    EXPECT_EQ(ObjectsFullName::FillPath(ObjectsFullName::formatPath_HistoricalJsonFolder, "/data"),
              "/data/Historical/Json/");
    EXPECT_EQ(ObjectsFullName::FillResourcePath(ObjectsFullName::formatPath_LocalImageCompleteJson, "A", "p"),
              "Album/A/Recolor/p");
}

// An imported picture's finished image is the file its import wrote, never a server's; only
// names an import gives become paths.
TEST(ImportedPictures, TheFinishedImageIsTheLocalFileAndOtherNamesAreRefused) {
    // The name is used twice, for the picture's folder and for the file in it. The expected text
    // is built from the current data root, so the test holds whatever root is set.
    EXPECT_EQ(ContentAddress::CompleteTexture("MyPictures", "my_photo_ab12cd34"),
              "file://" + plat::fs::dataRoot() +
                  "/MyPictures/my_photo_ab12cd34/my_photo_ab12cd34.finished.png");
    // Refused in turn for a step upwards, a step upwards behind a proper prefix, a missing "my_",
    // a separator, and length: the last name has 43 characters. The answer is empty and does not
    // fall back to a server address.
    for (const char* name : {"../prefs", "my_../../x", "photo", "my_a/b",
                             "my_"
                             "0123456789012345678901234567890123456789"})
        EXPECT_EQ(ContentAddress::CompleteTexture("MyPictures", name), "") << name;
    EXPECT_TRUE(ContentAddress::IsImportedPictureName("my_Cat2_0f0f0f0f"));
    // The result is relative, without the data root, and the suffix is passed with its dot.
    EXPECT_EQ(ContentAddress::ImportedPictureFile("my_a", ".svg"), "MyPictures/my_a/my_a.svg");
}

} // namespace
