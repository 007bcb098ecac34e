/*
 * Checks textures in main memory: pixel access in both formats, bulk loads, sampling, the region
 * waiting for upload and the trip through PNG. Two conventions run through the tests: rows count
 * from the bottom, and RGB24 reads back with alpha 255. Bad input is expected to leave the texture
 * as it was and to write to the log, which LogCapture collects from the point where it is
 * declared.
 */
#include "platform/log.h"
#include "platform/render.h"

#include <gtest/gtest.h>

using namespace plat;

namespace {

TEST(Texture, PixelsByFormatRowsFromTheBottom) {
    struct Case {
        TextureFormat format;
        Color32 written;
        Color32 read;
    };
    const Case cases[] = {
        {TextureFormat::RGBA32, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {TextureFormat::RGB24, {10, 20, 30, 40}, {10, 20, 30, 255}}, // no alpha to keep
    };
    for (const Case& c : cases) {
        Texture t(3, 2, c.format);
        t.setPixel(2, 1, c.written);
        EXPECT_EQ(t.getPixel(2, 1), c.read);
        // Row 1 is the second row in memory: rows go up from the bottom.
        const int ch = t.channels();
        // Pixel (2, 1) of a texture 3 wide is number 5, so its first byte is at 20 with four
        // channels and at 15 with three.
        EXPECT_EQ(t.data()[(1 * 3 + 2) * ch], 10);
        EXPECT_EQ(t.getPixels()[1 * 3 + 2], c.read);
        EXPECT_EQ(t.getPixel(9, 9), c.read) << "outside reads clamp to the edge";
        // Writes outside are dropped, not clamped as reads are: clamping would have put red 10
        // into pixel (0, 0).
        t.setPixel(-1, 0, c.written); // ignored
        EXPECT_EQ(t.getPixel(0, 0).r, 0);
    }
}

TEST(Texture, FillSetsEveryPixelInEitherFormat) {
    // The mix matters: {7, 7, 7, 255} has equal colour bytes but another alpha, so repeating a
    // single byte would suit RGB24 and be wrong for RGBA32.
    const Color32 colours[] = {{0, 0, 0, 0}, {7, 7, 7, 7}, {7, 7, 7, 255}, {1, 2, 3, 4}};
    for (TextureFormat format : {TextureFormat::RGBA32, TextureFormat::RGB24})
        for (const Color32 c : colours) {
            Texture t(5, 3, format);
            // A different value in the last pixel shows whether the fill reaches the end of the
            // data.
            t.setPixel(4, 2, {9, 8, 7, 6});
            t.fill(c);
            const Color32 read{c.r, c.g, c.b, format == TextureFormat::RGBA32 ? c.a : uint8_t(255)};
            for (const Color32 p : t.getPixels())
                EXPECT_EQ(p, read) << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a);
        }
}

TEST(Texture, BadSizesAreRefusedWithALogLine) {
    Texture t(2, 2);
    LogCapture log;
    // A 2 by 2 RGBA32 texture takes 2 * 2 * 4 = 16 bytes, so this is one short; the three pixels
    // below are one short of four.
    std::vector<uint8_t> raw(15);
    EXPECT_FALSE(t.loadRawData(raw));
    std::vector<Color32> px(3);
    EXPECT_FALSE(t.setPixels(px));
    // One line for each of the two refusals so far.
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_TRUE(log.contains(LogLevel::Error, "expected 16"));

    std::vector<uint8_t> garbage{1, 2, 3, 4, 5};
    EXPECT_FALSE(t.loadPng(garbage));
    EXPECT_EQ(t.width(), 2) << "a failed load keeps the texture";
    EXPECT_EQ(Texture::fromPng(garbage, "broken.png"), nullptr);
    EXPECT_TRUE(log.contains(LogLevel::Error, "broken.png"));
}

TEST(Texture, UnreadableTextureRefusesReads) {
    Texture t(1, 1);
    // A nonzero fill makes the refused read, which returns all zeros, distinct from the real
    // content.
    t.fill({9, 9, 9, 9});
    t.setReadable(false);
    LogCapture log;
    EXPECT_EQ(t.getPixel(0, 0), (Color32{0, 0, 0, 0}));
    EXPECT_TRUE(t.getPixels().empty());
    EXPECT_TRUE(log.contains(LogLevel::Error, "not readable"));
}

TEST(Texture, BilinearSamplingBlendsNeighbours) {
    Texture t(2, 2);
    t.setPixel(0, 0, {0, 0, 0, 255});
    t.setPixel(1, 0, {255, 0, 0, 255});
    t.setPixel(0, 1, {0, 255, 0, 255});
    t.setPixel(1, 1, {255, 255, 0, 255});
    struct Case {
        float u, v, r, g;
    };
    // Texel centres of a 2 by 2 texture lie at 0.25 and 0.75. At (0.5, 0.5) all four weigh a
    // quarter, so red is (0 + 1 + 0 + 1) / 4 = 0.5.
    const Case cases[] = {
        {0.25f, 0.25f, 0, 0},     // centre of the bottom-left texel
        {0.75f, 0.25f, 1, 0},     // bottom-right texel
        {0.25f, 0.75f, 0, 1},     // top-left: v counts from the bottom
        {0.5f, 0.5f, 0.5f, 0.5f}, // middle of all four
        {0.5f, 0.25f, 0.5f, 0},   // between the two bottom texels
        {-1.0f, 2.0f, 0, 1},      // outside clamps to the top-left texel
    };
    for (const Case& c : cases) {
        ColorF s = t.getPixelBilinear(c.u, c.v);
        EXPECT_NEAR(s.r, c.r, 1e-4) << c.u << "," << c.v;
        EXPECT_NEAR(s.g, c.g, 1e-4) << c.u << "," << c.v;
    }
}

TEST(Texture, ApplyTracksTheChangedRegion) {
    Texture t(100, 100);
    // Without a GPU copy nothing waits, but marking still accumulates for the first draw.
    t.apply({10, 10, 5, 5});
    t.apply({90, 95, 20, 20}); // clipped to the texture
    // The pending region is the box around both marks. The second is cut to x 90..100 and y
    // 95..100, so the box runs from 10 to 100 in both axes, 90 wide and high.
    EXPECT_EQ(t.pendingUpload(), (PixelRect{10, 10, 90, 90}));
    // Wholly outside, so nothing is left after clipping and the pending box must not grow.
    t.apply({200, 200, 5, 5});
    EXPECT_EQ(t.pendingUpload(), (PixelRect{10, 10, 90, 90}));
}

TEST(Texture, PngRoundTripKeepsPixelsAndOrientation) {
    Texture t(3, 2, TextureFormat::RGB24);
    // Marks in opposite corners reveal a flip in either axis.
    t.setPixel(0, 0, {255, 0, 0, 255});
    t.setPixel(2, 1, {0, 0, 255, 255});
    std::vector<uint8_t> png;
    ASSERT_TRUE(t.encodePng(png));
    auto back = Texture::fromPng(png, "round trip");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width(), 3);
    EXPECT_EQ(back->height(), 2);
    // Decoding gives RGBA32 although the source had no alpha; the missing channel comes back as
    // 255.
    EXPECT_EQ(back->format(), TextureFormat::RGBA32);
    EXPECT_EQ(back->getPixel(0, 0), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(back->getPixel(2, 1), (Color32{0, 0, 255, 255}));
    EXPECT_EQ(back->getPixel(1, 0), (Color32{0, 0, 0, 255}));
}

} // namespace
