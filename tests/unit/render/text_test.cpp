/*
 * Exercises text measuring, wrapping and rendering against a real font, plus the fade rule and the
 * anchor names of labels. The fixture sets the default font before each of its tests, and style()
 * builds a request that the tests then vary by wrap width, colour, size, alignment or outline.
 * Rendered blocks are judged by their pixels and sizes instead of stored images, so the checks use
 * thresholds and comparisons between blocks. The text cache and the default font outlive a single
 * test, which is why the test that counts cache entries clears the cache first.
 */
#include "platform/log.h"
#include "platform/render.h"
#include "platform/render/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace plat;

namespace {

// The environment variable wins over the compiled-in resource directory, so the same binary can
// run against another resource tree.
std::string fontPath() {
    const char* res = std::getenv("TINTORA_RESOURCES");
    return std::string(res ? res : TINTORA_RESOURCES_DIR) + "/Fonts/wqy-microhei.ttc";
}

class Text : public ::testing::Test {
protected:
    // Styles from style() carry no font path, so their requests depend on this default.
    void SetUp() override { setDefaultFontPath(fontPath()); }
    TextStyle style(int wrap = 0) {
        TextStyle s;
        s.pixelSize = 24;
        s.wrapWidth = wrap;
        return s;
    }
};

// Counts pixels more than half opaque by adding the comparison as 0 or 1; faint antialiased edges
// stay out.
int opaquePixels(const Texture& t) {
    int n = 0;
    for (Color32 c : t.getPixels())
        n += c.a > 128;
    return n;
}

TEST_F(Text, WrapsAtWordsCjkCharactersAndNewlines) {
    int wColour = 0, wNumber = 0, h = 0;
    ASSERT_TRUE(measureText("colour", style(), wColour, h));
    ASSERT_TRUE(measureText("number", style(), wNumber, h));
    // The wider of the two long words sets the wrap width: with 4 pixels to spare each word fits
    // alone, but no two fit together.
    const int wOne = std::max(wColour, wNumber);
    struct Case {
        std::string text;
        int wrap;
        std::vector<std::string> lines;
    };
    // An empty list of lines marks a case checked by its properties instead of exact lines. In the
    // punctuation case two 24-pixel characters fit in 50, but the comma would then open the second
    // line, so the character before it moves down with it.
    const std::vector<Case> cases = {
        {"colour by number", 0, {"colour by number"}},
        {"colour by number", wOne + 4, {"colour", "by", "number"}},
        {"one\ntwo", 0, {"one", "two"}},
        {"填色画册", 30, {"填", "色", "画", "册"}},         // one 24-pixel character per line
        {"填色，画册。", 50, {"填", "色，", "画", "册。"}}, // closing punctuation never starts a line
        {"abcdefghij", wOne / 2, {}},                       // too long for the width: split, checked below
    };
    for (const Case& c : cases) {
        auto lines = wrapText(c.text, style(c.wrap));
        if (!c.lines.empty()) {
            EXPECT_EQ(lines, c.lines) << c.text;
        } else {
            EXPECT_GT(lines.size(), 1u) << c.text;
            std::string joined;
            for (auto& l : lines) {
                int w = 0, lh = 0;
                // Measured without a wrap width, so this is the natural width of the piece that
                // wrapping produced.
                measureText(l, style(), w, lh);
                EXPECT_LE(w, c.wrap) << l;
                joined += l;
            }
            // Splitting a long word must neither lose characters nor add a hyphen.
            EXPECT_EQ(joined, c.text);
        }
    }
}

TEST_F(Text, RendersVisiblePixelsInTheRequestedColour) {
    TextStyle s = style();
    s.color = {255, 0, 0, 255};
    TextBlock b = renderText("Tintora 88", s);
    ASSERT_TRUE(b.texture);
    EXPECT_EQ(b.lines, 1);
    EXPECT_GT(b.width, 60);
    EXPECT_GT(opaquePixels(*b.texture), 50);
    // Antialiased edge pixels are skipped; the strongly covered ones must carry the exact colour.
    for (Color32 c : b.texture->getPixels())
        if (c.a > 200) {
            EXPECT_EQ(c.r, 255);
            EXPECT_EQ(c.g, 0);
        }
}

TEST_F(Text, EmptyTextGivesAnEmptyBlockWithoutError) {
    LogCapture log;
    TextBlock b = renderText("", style());
    EXPECT_EQ(b.texture, nullptr);
    EXPECT_EQ(b.width, 0);
    // The blank line in the middle counts: "a", an empty line and "b" make three.
    TextBlock blankLines = renderText("a\n\nb", style());
    EXPECT_EQ(blankLines.lines, 3);
    EXPECT_FALSE(log.contains(LogLevel::Error, ""));
}

TEST_F(Text, CacheSharesEqualRequestsAndSeparatesChangedOnes) {
    // Starts from an empty cache so that the count at the end covers just the requests made here.
    clearTextCache();
    setDefaultFontPath(fontPath());
    TextStyle s = style();
    auto a = renderText("12", s).texture;
    auto b = renderText("12", s).texture;
    EXPECT_EQ(a, b);
    s.color = {0, 0, 255, 255};
    auto c = renderText("12", s).texture;
    EXPECT_NE(a, c);
    s.pixelSize = 30;
    auto d = renderText("12", s).texture;
    EXPECT_GT(d->height(), a->height());
    // Four requests leave three blocks: the shared first pair, the blue one at 24 pixels and the
    // blue one at 30.
    EXPECT_EQ(textCacheSize(), 3u);
}

TEST_F(Text, AlignmentPlacesShortLinesInTheBlock) {
    TextStyle s = style();
    s.alignX = 1.0f; // right
    TextBlock b = renderText("wide line here\ni", s);
    ASSERT_TRUE(b.texture);
    // The short second line (bottom rows) has ink only near the right edge.
    int leftInk = 0, rightInk = 0;
    // Rows count up from the bottom, so the lower half holds the second line. Stopping two rows
    // short of the middle keeps ink of the first line out of the count.
    for (int y = 0; y < b.height / 2 - 2; ++y)
        for (int x = 0; x < b.width; ++x)
            if (b.texture->getPixel(x, y).a > 128)
                (x < b.width / 2 ? leftInk : rightInk)++;
    EXPECT_EQ(leftInk, 0);
    EXPECT_GT(rightInk, 0);
}

TEST_F(Text, MissingFontLogsAndRendersNothing) {
    LogCapture log;
    TextStyle s = style();
    // A path in the style takes precedence over the default font set by the fixture.
    s.fontPath = "/nonexistent/font.ttf";
    EXPECT_EQ(renderText("x", s).texture, nullptr);
    EXPECT_TRUE(wrapText("x", s).empty());
    EXPECT_TRUE(log.contains(LogLevel::Error, "/nonexistent/font.ttf"));
}

// A white number with a dark ring stays readable on any grey: the ring surrounds every glyph
// pixel, the glyph keeps its colour, and the block grows by the ring on each side.
TEST_F(Text, AnOutlineRingsTheGlyphsAndGrowsTheBlock) {
    TextStyle s = style();
    s.color = {255, 255, 255, 255};
    const TextBlock plain = renderText("18", s);
    s.outline = 2;
    s.outlineColor = {30, 30, 30, 255};
    const TextBlock ringed = renderText("18", s);
    ASSERT_TRUE(plain.texture && ringed.texture);
    EXPECT_NE(plain.texture, ringed.texture) << "the outline is part of the cache key";
    // A ring of 2 pixels on both sides adds 2 + 2 = 4 to each dimension.
    EXPECT_EQ(ringed.width, plain.width + 4);
    EXPECT_EQ(ringed.height, plain.height + 4);
    int white = 0, dark = 0;
    for (int y = 0; y < plain.height; ++y)
        for (int x = 0; x < plain.width; ++x) {
            const Color32 p = plain.texture->getPixel(x, y);
            // The ring shifts the glyphs by 2 in both axes, so plain (x, y) matches ringed (x + 2,
            // y + 2).
            const Color32 r = ringed.texture->getPixel(x + 2, y + 2);
            // Partly covered edge pixels let the ring show through, so just the fully opaque ones
            // must keep their colour.
            if (p.a == 255) {
                ++white;
                EXPECT_EQ(r, (Color32{255, 255, 255, 255})) << "a glyph pixel at " << x << "," << y;
            }
        }
    // Around the glyphs lies the ring: opaque and dark.
    for (const Color32 c : ringed.texture->getPixels())
        dark += c.a == 255 && c.r == 30 && c.g == 30 && c.b == 30;
    EXPECT_GT(white, 20);
    EXPECT_GT(dark, white / 2) << "the ring is there and dark";
}

// Numbers that zoom with the board: nothing below the readable size, then a fade to full.
TEST(TextReadableSize, NothingBelowTheSizeThenAFadeToFull) {
    // The qualifier is needed: the fixture above is also called Text and hides the library class
    // in this namespace.
    plat::Text label;
    EXPECT_EQ(label.readableAlpha(1), 1.0f) << "without a readable size every size draws";
    label.setReadableSize(12, 4);
    // Alpha rises linearly over the 4 pixels above 12: at 13 it is (13 - 12) / 4 = 0.25, and from
    // 16 on it stays at 1.
    const struct {
        float pixels, alpha;
    } cases[] = {{4, 0}, {11.9f, 0}, {12, 0}, {13, 0.25f}, {14, 0.5f}, {16, 1}, {200, 1}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(label.readableAlpha(c.pixels), c.alpha) << c.pixels << " px";
    // A fade length of zero turns the ramp into a step, with 12 itself already on the visible
    // side.
    label.setReadableSize(12, 0);
    EXPECT_EQ(label.readableAlpha(12), 1.0f) << "no fade: on at once";
    EXPECT_EQ(label.readableAlpha(11.5f), 0.0f);
}

TEST(TextAnchorNames, ParseAndSplitIntoAxes) {
    struct Case {
        const char* name;
        float x, y;
    };
    // Horizontal values run from 0 at the left to 1 at the right, vertical ones from 0 at the
    // bottom to 1 at the top.
    const Case cases[] = {{"UpperLeft", 0, 1},
                          {"MiddleCenter", 0.5f, 0.5f},
                          {"LowerRight", 1, 0},
                          {"UpperCenter", 0.5f, 1},
                          {"MiddleRight", 1, 0.5f}};
    for (const Case& c : cases) {
        TextAnchor a;
        ASSERT_TRUE(parseTextAnchor(c.name, a)) << c.name;
        EXPECT_EQ(anchorX(a), c.x) << c.name;
        EXPECT_EQ(anchorY(a), c.y) << c.name;
    }
    TextAnchor a;
    EXPECT_FALSE(parseTextAnchor("Nowhere", a));
}

} // namespace
