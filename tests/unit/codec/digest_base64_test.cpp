/*
 * Checks the MD5 and Base64 functions against known pairs and against malformed text. decodeBase64
 * and checkBase64 are run side by side on the same input, since the second must accept the same
 * texts, give the same size and report the same errors without handing out the bytes.
 */
#include "platform/codec.h"

#include <gtest/gtest.h>

namespace {

TEST(Md5Hex, MatchesKnownDigestsOfUtf8Bytes) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"精选", "2d17cf301e61011294bafd3c189f43ab"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
    };
    for (const auto& [text, digest] : cases) {
        EXPECT_EQ(plat::md5Hex(text), digest) << text;
    }
}

TEST(Base64, DecodesStandardAlphabetWithPadding) {
    // Covers both padding lengths and none. "+/8=" uses the last two characters of the alphabet:
    // 62, 63 and 60 give the bits of 0xfb and 0xff, with two zero bits left over.
    const std::pair<const char*, std::string> cases[] = {
        {"", ""},
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9v", "foo"},
        {"Zm9vYmFy", "foobar"},
        {"+/8=", "\xfb\xff"},
        {"57K+6YCJ", "精选"},
    };
    for (const auto& [text, bytes] : cases) {
        std::vector<uint8_t> out;
        std::string error;
        ASSERT_TRUE(plat::decodeBase64(text, out, error)) << text << ": " << error;
        EXPECT_EQ(std::string(out.begin(), out.end()), bytes) << text;
        // Encoding the result must give the very same text, padding included.
        EXPECT_EQ(plat::encodeBase64(out), text);
        // Starts at a wrong value so that the empty text, whose size is 0, shows whether the
        // function writes the size at all.
        size_t size = 99;
        EXPECT_TRUE(plat::checkBase64(text, size, error)) << text;
        EXPECT_EQ(size, bytes.size()) << text;
    }
}

TEST(Base64, RejectsAnythingElse) {
    const char* cases[] = {
        "Zg",       // length not a multiple of four
        "Zg=",      // short padding
        "Z===",     // too much padding
        "Zg==Zm8=", // padding in the middle
        "Zm=v",     // data after padding
        "Zm9v\n",   // white space
        "Zm9-",     // URL-safe alphabet
        "Zm 9",     // space inside
    };
    for (const char* text : cases) {
        // Filled beforehand to show that a failed decode empties the vector instead of leaving old
        // bytes in it.
        std::vector<uint8_t> out{1, 2, 3};
        std::string error;
        EXPECT_FALSE(plat::decodeBase64(text, out, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_TRUE(out.empty()) << text;
        std::string checkError;
        size_t size = 0;
        EXPECT_FALSE(plat::checkBase64(text, size, checkError)) << text;
        EXPECT_EQ(checkError, error) << text;
    }
}

TEST(Base64, LongTextsDecodeWholeAndNameTheOffsetOfWhatIsWrong) {
    // 3001 is 1000 groups of three and one byte over, so the text has 4004 characters and ends in
    // two padding signs.
    std::vector<uint8_t> bytes(3001);
    // Adding i / 256 shifts each block of 256 by one: byte 0 is 0 and byte 256 is 1. A block
    // decoded into the wrong place would therefore show.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 256);
    const std::string text = plat::encodeBase64(bytes);
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(plat::decodeBase64(text, out, error)) << error;
    EXPECT_EQ(out, bytes);
    size_t size = 0;
    EXPECT_TRUE(plat::checkBase64(text, size, error));
    EXPECT_EQ(size, bytes.size());

    // A wrong character early, in the middle and in the last group; padding before the end.
    for (size_t at : {size_t{1}, text.size() / 2, text.size() - 3}) {
        for (char bad : {'-', '=', '\n'}) {
            std::string broken = text;
            broken[at] = bad;
            out = {1, 2, 3};
            EXPECT_FALSE(plat::decodeBase64(broken, out, error)) << at << " " << bad;
            EXPECT_EQ(error, "invalid Base64 character at offset " + std::to_string(at)) << at << " " << bad;
            EXPECT_TRUE(out.empty());
            size_t size = 0;
            EXPECT_FALSE(plat::checkBase64(broken, size, error)) << at << " " << bad;
        }
    }
}

} // namespace
