/*
 * Checks how ResourceLoaderManager unpacks a downloaded archive and how it names cache files. The
 * first test feeds zip fixtures to ExtractArchive and compares the result and the error text. The
 * second redirects the data root to a temporary folder and checks that a cache path is the cache
 * folder followed by the MD5 of the address.
 */
#include "content/ResourceLoaderManager.h"
#include "platform/fs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using Tintora1::ResourceLoaderManager;

namespace {

// Reports nothing itself when the file is missing; the vector is then empty, which the caller has
// to check.
std::vector<uint8_t> zipFixture(const std::string& name) {
    std::ifstream file(std::string(TINTORA_TEST_DATA_DIR) + "/zip/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(ArchiveExtraction, FirstEntryOrTheUnzipErrorTexts) {
    struct Case {
        const char* file;
        const char* error; // empty: extracted
        bool fullText;     // the error is exactly `error`, not a prefix
    };
    // An archive with nothing to extract gives the sentence ending in a full stop. Damage gives
    // the same words with a colon, followed by the reader's own text.
    const Case cases[] = {
        {"two-entries.zip", "", true},
        {"stored.zip", "", true},
        {"directory-first.zip", "Unzip the zip file failed.", true},
        {"empty-first.zip", "Unzip the zip file failed.", true},
        {"truncated.zip", "Unzip the zip file failed:", false},
        {"bad-crc.zip", "Unzip the zip file failed:", false},
        {"bad-deflate.zip", "Unzip the zip file failed:", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> archive = zipFixture(c.file);
        // Without this check a missing fixture could pass for directory-first.zip, since empty
        // input gives the very same error, as the end of this test shows.
        ASSERT_FALSE(archive.empty());
        std::string text, error;
        const bool ok = ResourceLoaderManager::ExtractArchive(archive, text, error);
        EXPECT_EQ(ok, *c.error == '\0');
        if (c.fullText) {
            EXPECT_EQ(error, c.error);
        } else {
            // rfind with position 0 can match only at the start, which makes this a prefix test.
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
            EXPECT_GT(error.size(), std::string(c.error).size()) << "the reader's text follows";
        }
    }
    std::string text, error;
    ASSERT_TRUE(ResourceLoaderManager::ExtractArchive(zipFixture("two-entries.zip"), text, error));
    EXPECT_EQ(text, "{\"name\":\"精选\"}");
    EXPECT_FALSE(ResourceLoaderManager::ExtractArchive({}, text, error));
    EXPECT_EQ(error, "Unzip the zip file failed.");
}

TEST(CacheKeys, Md5OfTheWholeAddress) {
    EXPECT_EQ(ResourceLoaderManager::GetMd5String("精选"), "2d17cf301e61011294bafd3c189f43ab");
    EXPECT_EQ(ResourceLoaderManager::GetMd5String(""), "d41d8cd98f00b204e9800998ecf8427e");
    // mkdtemp overwrites the X characters in place, so this must be a writable array, copied to
    // `root` only after the call.
    char pattern[] = "/tmp/tintora-cache-key-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const std::string root = pattern;
    // Has to come before the path checks, which expect the cache under this root.
    plat::fs::setDataRoot(root);
    EXPECT_EQ(ResourceLoaderManager::CacheFolder(), root + "/Cache/");
    // The same picture name in two album folders has two cache files.
    const std::string a = ResourceLoaderManager::CacheFilePath("https://t/Testing/Album1/Json/p12.zip");
    const std::string b = ResourceLoaderManager::CacheFilePath("https://t/Testing/Album3/Json/p12.zip");
    EXPECT_NE(a, b);
    EXPECT_EQ(a, root + "/Cache/" +
                     ResourceLoaderManager::GetMd5String("https://t/Testing/Album1/Json/p12.zip"));
    std::filesystem::remove_all(root);
}

} // namespace
