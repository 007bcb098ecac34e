/*
 * Checks that readFirstZipEntry tells three outcomes apart: content, an archive with nothing to
 * read, and damage. The parameterised suite runs one test body over archives from the test data
 * folder, each paired with a status and a text. The remaining tests cover an empty buffer, the
 * size ceiling and bytes that are no archive.
 */
#include "platform/codec.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

// A file that cannot be opened is recorded as a failure, yet the function goes on and returns an
// empty vector. ASSERT_TRUE would not compile here, since it returns without a value.
std::vector<uint8_t> fixture(const std::string& name) {
    std::ifstream file(std::string(TINTORA_TEST_DATA_DIR) + "/zip/" + name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct ZipCase {
    const char* file;
    plat::ZipStatus status;
    const char* contentOrError; // the first entry's text when Ok, a part of the error otherwise
};

// Adds nothing to its base; TEST_P and the instantiation below need a class that carries the
// parameter type.
class FirstZipEntry : public ::testing::TestWithParam<ZipCase> {};

TEST_P(FirstZipEntry, TellsContentFromNothingFromDamage) {
    const ZipCase& c = GetParam();
    const plat::ZipEntry entry = plat::readFirstZipEntry(fixture(c.file));
    EXPECT_EQ(entry.status, c.status) << entry.error;
    if (c.status == plat::ZipStatus::Ok) {
        EXPECT_EQ(std::string(entry.bytes.begin(), entry.bytes.end()), c.contentOrError);
        EXPECT_TRUE(entry.error.empty());
    } else {
        // Only a part of the message is compared, so its other wording may change freely. A failed
        // read must also hand back no bytes.
        EXPECT_NE(entry.error.find(c.contentOrError), std::string::npos) << entry.error;
        EXPECT_TRUE(entry.bytes.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, FirstZipEntry,
    ::testing::Values(ZipCase{"two-entries.zip", plat::ZipStatus::Ok, "{\"name\":\"精选\"}"},
                      ZipCase{"directory-first.zip", plat::ZipStatus::NoEntry, "is a directory"},
                      ZipCase{"empty-first.zip", plat::ZipStatus::NoEntry, "is empty"},
                      ZipCase{"truncated.zip", plat::ZipStatus::Damaged, "Not a zip archive"},
                      ZipCase{"bad-crc.zip", plat::ZipStatus::Damaged, "CRC error"},
                      ZipCase{"bad-deflate.zip", plat::ZipStatus::Damaged, "Zlib error"},
                      ZipCase{"bomb.zip", plat::ZipStatus::Damaged, "over the limit"}));

// Uses a suite name of its own because GoogleTest wants all tests of one suite to share a fixture
// class.
TEST(FirstZipEntryLimits, EmptyBufferIsAnArchiveWithoutEntries) {
    const plat::ZipEntry entry = plat::readFirstZipEntry({});
    EXPECT_EQ(entry.status, plat::ZipStatus::NoEntry);
    EXPECT_NE(entry.error.find("0 bytes"), std::string::npos);
}

TEST(FirstZipEntryLimits, EntryLongerThanTheCeilingIsDamage) {
    const std::vector<uint8_t> stored = fixture("stored.zip");
    const plat::ZipEntry whole = plat::readFirstZipEntry(stored);
    // Must stop on failure: with no bytes, size() - 1 below would wrap round to the largest size_t
    // and set no real ceiling.
    ASSERT_EQ(whole.status, plat::ZipStatus::Ok);
    // The ceiling is inclusive: an entry of n bytes passes with a limit of n and is Damaged with n
    // - 1.
    EXPECT_EQ(plat::readFirstZipEntry(stored, whole.bytes.size()).status, plat::ZipStatus::Ok);
    EXPECT_EQ(plat::readFirstZipEntry(stored, whole.bytes.size() - 1).status, plat::ZipStatus::Damaged);
}

TEST(FirstZipEntryLimits, GarbageIsDamage) {
    const std::string text = "this is not an archive at all, just text long enough to look";
    const plat::ZipEntry entry =
        plat::readFirstZipEntry({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    EXPECT_EQ(entry.status, plat::ZipStatus::Damaged);
    EXPECT_FALSE(entry.error.empty());
}

} // namespace
