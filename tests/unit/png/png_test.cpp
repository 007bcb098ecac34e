/*
 * Checks the platform's PNG encoder and decoder against each other and against libspng used
 * directly. Images in memory hold their bottom row first while a PNG file stores the top row
 * first, so tests compare pixels in both orders. Inputs come from a computed pattern, from files
 * written by libspng, or from valid files whose bytes are then cut or altered. Failure cases check
 * the error text as well as the result, which shows that the intended check did the refusing.
 */
#include "platform/png.h"

#include <gtest/gtest.h>
#include <spng.h>

namespace {

// Each byte depends on column, row and channel, so swapped rows, columns or channels change the
// data. Sums above 255 wrap in the cast: x = 4, y = 2, c = 3 gives 354, stored as 98.
plat::Image pattern(int width, int height, int channels) {
    plat::Image image{width, height, channels, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                image.pixels.push_back(static_cast<uint8_t>(x * 40 + y * 7 + c * 60));
            }
        }
    }
    return image;
}

TEST(Png, RoundTripKeepsPixelsAndRowOrder) {
    for (const int channels : {3, 4}) {
        const plat::Image original = pattern(5, 3, channels);
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(plat::encodePng(original, file, error)) << error;
        plat::Image decoded;
        ASSERT_TRUE(plat::decodePng(file, decoded, error)) << error;
        ASSERT_EQ(decoded.width, 5);
        ASSERT_EQ(decoded.height, 3);
        // The decoder hands back four channels even for a three-channel file, hence the different
        // strides for the two images below.
        EXPECT_EQ(decoded.channels, 4);
        for (int i = 0; i < 5 * 3; ++i) {
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(decoded.pixels[i * 4 + c], original.pixels[i * channels + c]) << "pixel " << i;
            }
            // A file without alpha decodes as fully opaque.
            EXPECT_EQ(decoded.pixels[i * 4 + 3], channels == 4 ? original.pixels[i * 4 + 3] : 255);
        }
    }
}

// A PNG of an RGBA pattern written by libspng directly, top row first, optionally interlaced.
std::vector<uint8_t> spngFile(const plat::Image& bottomUp, bool interlaced) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr header{};
    header.width = static_cast<uint32_t>(bottomUp.width);
    header.height = static_cast<uint32_t>(bottomUp.height);
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    header.interlace_method = interlaced ? SPNG_INTERLACE_ADAM7 : SPNG_INTERLACE_NONE;
    spng_set_ihdr(ctx, &header);
    const size_t row = static_cast<size_t>(bottomUp.width) * 4;
    // The image has its bottom row first and libspng expects file order, so the rows are copied in
    // reverse: with height 9, row 0 of the copy comes from row 8.
    std::vector<uint8_t> topDown(bottomUp.pixels.size());
    for (int y = 0; y < bottomUp.height; ++y)
        std::copy_n(&bottomUp.pixels[(bottomUp.height - 1 - y) * row], row, &topDown[y * row]);
    // Stays empty if encoding fails, which the caller can test for.
    std::vector<uint8_t> out;
    if (spng_encode_image(ctx, topDown.data(), topDown.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0) {
        size_t length = 0;
        int rc = 0;
        auto* buffer = static_cast<uint8_t*>(spng_get_png_buffer(ctx, &length, &rc));
        if (buffer)
            out.assign(buffer, buffer + length);
        // libspng passes ownership of the encoded buffer to the caller, and it comes from malloc
        // by default. Freeing null does nothing.
        free(buffer);
    }
    spng_ctx_free(ctx);
    return out;
}

// Decoding into a caller's buffer: the exact pixels, rows from the bottom, for plain and
// interlaced files; a buffer of another size is refused untouched; a reused image buffer is
// overwritten whole.
TEST(Png, DecodesIntoTheCallersBuffer) {
    const plat::Image original = pattern(13, 9, 4);
    for (const bool interlaced : {false, true}) {
        const std::vector<uint8_t> file = spngFile(original, interlaced);
        ASSERT_FALSE(file.empty()) << "interlaced " << interlaced;
        std::string error;
        int w = 0, h = 0;
        ASSERT_TRUE(plat::readPngSize(file, w, h, error)) << error;
        EXPECT_EQ(w, 13);
        EXPECT_EQ(h, 9);
        std::vector<uint8_t> buffer(13 * 9 * 4, 0xAB);
        ASSERT_TRUE(plat::decodePngInto(file, buffer, 13, 9, error)) << error;
        EXPECT_EQ(buffer, original.pixels) << "interlaced " << interlaced;

        // One column too narrow. The error must name the file's real size, and the 0xAB filling
        // must survive, so the size is compared before any row is written.
        std::vector<uint8_t> small(12 * 9 * 4, 0xAB);
        EXPECT_FALSE(plat::decodePngInto(file, small, 12, 9, error));
        EXPECT_NE(error.find("13x9"), std::string::npos) << error;
        EXPECT_EQ(small, std::vector<uint8_t>(12 * 9 * 4, 0xAB));

        plat::Image reused{13, 9, 4, std::vector<uint8_t>(13 * 9 * 4, 0xCD)};
        ASSERT_TRUE(plat::decodePng(file, reused, error)) << error;
        EXPECT_EQ(reused.pixels, original.pixels);
    }
    // A file cut short fails cleanly and leaves no half image behind.
    std::vector<uint8_t> cut = spngFile(original, false);
    // The closing IEND chunk takes 12 bytes, so removing 20 also takes the checksum and last four
    // data bytes of the chunk before it.
    cut.resize(cut.size() - 20);
    // Starts out filled, so that finding it empty afterwards proves the failed decode cleared it.
    plat::Image image{13, 9, 4, std::vector<uint8_t>(13 * 9 * 4, 1)};
    std::string error;
    EXPECT_FALSE(plat::decodePng(cut, image, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(image.empty());
}

// A round trip alone would also pass if neither direction flipped the rows. Reading the file with
// libspng pins down the order in the file itself.
TEST(Png, FileStoresTheTopRowFirst) {
    // Bottom row red, top row blue; libspng itself hands rows out in file order (top first).
    plat::Image image{1, 2, 3, {255, 0, 0, 0, 0, 255}};
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(plat::encodePng(image, file, error)) << error;
    spng_ctx* ctx = spng_ctx_new(0);
    ASSERT_EQ(spng_set_png_buffer(ctx, file.data(), file.size()), 0);
    uint8_t rows[6] = {};
    ASSERT_EQ(spng_decode_image(ctx, rows, sizeof rows, SPNG_FMT_RGB8, 0), 0);
    spng_ctx_free(ctx);
    EXPECT_EQ(std::vector<uint8_t>(rows, rows + 6), (std::vector<uint8_t>{0, 0, 255, 255, 0, 0}));

    plat::Image decoded;
    ASSERT_TRUE(plat::decodePng(file, decoded, error));
    EXPECT_EQ(decoded.pixels, (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 255}));
}

TEST(Png, MalformedDataIsAnError) {
    plat::Image good = pattern(4, 4, 4);
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(plat::encodePng(good, file, error));

    std::vector<uint8_t> badSignature = file;
    badSignature[1] = 'X';
    std::vector<uint8_t> truncated(file.begin(), file.begin() + file.size() / 2);
    std::vector<uint8_t> badChecksum = file;
    badChecksum[30] ^= 0xFF; // inside the IHDR chunk, so its CRC no longer matches

    // Each input is paired with text its message must contain. Empty and truncated data need only
    // the general prefix.
    const std::pair<std::vector<uint8_t>, const char*> cases[] = {
        {{}, "PNG decode"},
        {badSignature, "signature"},
        {truncated, "PNG decode"},
        {badChecksum, "checksum"},
    };
    for (const auto& [bytes, part] : cases) {
        plat::Image out;
        std::string message;
        EXPECT_FALSE(plat::decodePng(bytes, out, message));
        EXPECT_NE(message.find(part), std::string::npos) << message;
    }
}

TEST(Png, SidesOverTheLimitAreRefused) {
    // A header claiming 8193 x 1: the decoder refuses it before reading pixels.
    plat::Image wide{plat::maxPngSide + 1, 1, 3, std::vector<uint8_t>((plat::maxPngSide + 1) * 3)};
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_FALSE(plat::encodePng(wide, file, error));
    EXPECT_NE(error.find("8193x1"), std::string::npos) << error;

    // The encoder refuses such a width, so a valid small file is made first and its header
    // altered.
    plat::Image small = pattern(2, 1, 3);
    ASSERT_TRUE(plat::encodePng(small, file, error));
    // Patch the IHDR width (bytes 16..19) and its CRC (bytes 29..32) to claim 8193 pixels.
    file[16] = 0, file[17] = 0, file[18] = 0x20, file[19] = 0x01;
    // The new width is big-endian: 0x2001 is 8193. The CRC covers the chunk type and data, bytes
    // 12 to 28, but not the length before them. Without a matching CRC the file could fail on its
    // checksum instead of its size.
    uint32_t crc = 0xFFFFFFFFu;
    for (int i = 12; i < 29; ++i) {
        crc ^= file[i];
        for (int k = 0; k < 8; ++k) {
            // The subtraction gives all ones when the low bit is set and zero otherwise, so the
            // polynomial is applied only for a set bit.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    crc ^= 0xFFFFFFFFu;
    file[29] = crc >> 24, file[30] = crc >> 16, file[31] = crc >> 8, file[32] = crc;
    plat::Image out;
    EXPECT_FALSE(plat::decodePng(file, out, error));
    EXPECT_NE(error.find("larger than 8192"), std::string::npos) << error;
}

TEST(Png, ACallersSideLimitIsCheckedBeforeDecoding) {
    // The canvas size a kind needs, and one pixel more, in either direction.
    const struct {
        int width, height;
        bool accepted;
    } cases[] = {{1024, 1, true}, {1, 1024, true}, {1025, 1, false}, {1, 1025, false}};
    for (const auto& c : cases) {
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(plat::encodePng(pattern(c.width, c.height, 4), file, error)) << error;
        plat::Image out;
        // The limit is inclusive: 1024 passes and 1025 fails, for width and height alike.
        EXPECT_EQ(plat::decodePng(file, out, error, 1024), c.accepted) << c.width << "x" << c.height;
        if (!c.accepted) {
            EXPECT_NE(error.find("larger than 1024 pixels on a side"), std::string::npos) << error;
            EXPECT_TRUE(out.pixels.empty()) << "nothing was decoded";
        }
        // The same file decodes without the argument, so the refusal came from the caller's limit
        // alone.
        EXPECT_TRUE(plat::decodePng(file, out, error)) << "the general limit stays " << plat::maxPngSide;
    }
}

TEST(Png, EncodeRejectsInconsistentImages) {
    // Each case breaks one rule only. The first needs 2 x 2 x 4 = 16 bytes and has 15; the other
    // two have the byte count their dimensions call for.
    const plat::Image cases[] = {
        {2, 2, 4, std::vector<uint8_t>(15)}, // one byte short
        {2, 2, 2, std::vector<uint8_t>(8)},  // two channels
        {0, 2, 4, {}},                       // no width
    };
    for (const auto& image : cases) {
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_FALSE(plat::encodePng(image, file, error));
        EXPECT_NE(error.find("PNG encode"), std::string::npos);
    }
}

} // namespace
