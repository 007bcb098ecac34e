// The sprite tool's text: <text> elements drawn in the shipped CJK font where they say,
// in the colour, weight, anchor and paint order they say; unusable text is refused.
#include "tools/sprite/SpriteDrawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>

namespace {

// Tests text drawing by rendering small SVG documents and measuring the pixels that come out. A
// test wraps its markup with this helper, draws it through the fixture, and reduces the surface to
// an Ink: the inked box, pixel count and alpha totals. Most checks compare that with a box worked
// out from the font size, or with the ink of a reference drawing that should look the same. Paint
// order is read from the red channel instead, and unusable input is checked by the wording of the
// error. The body is inserted as it stands, so broken markup can be passed on purpose.
std::string svg(int width, int height, const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\">" + body + "</svg>";
}

// Where a drawing has ink (alpha above a threshold), pixels, rows from the top.
struct Ink {
    // The extreme starting values let the first inked pixel set all four edges. With no ink the
    // edges, width and centres mean nothing, so empty() should be asked first.
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1; // inclusive
    long count = 0;
    // Measures how heavy the strokes are, which the box can't show: bold and regular text may fill
    // nearly the same box.
    long alphaSum = 0;
    int maxAlpha = 0;
    bool empty() const { return count == 0; }
    // The edges are inclusive, hence the 1: pixels 10 to 29 cover the span from 10 to 30, whose
    // centre is 20.
    float centreX() const { return (left + right + 1) / 2.0f; }
    float centreY() const { return (top + bottom + 1) / 2.0f; }
    int width() const { return right - left + 1; }
};

// Only alpha strictly above the threshold counts, so the default of 0 takes in even the faintest
// antialiased pixel.
Ink inkOf(cairo_surface_t* surface, int threshold = 0) {
    Ink ink;
    for (int y = 0; y < cairo_image_surface_get_height(surface); ++y) {
        for (int x = 0; x < cairo_image_surface_get_width(surface); ++x) {
            const int a = sprite::alphaAt(surface, x, y);
            if (a <= threshold)
                continue;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
            ++ink.count;
            ink.alphaSum += a;
            ink.maxAlpha = std::max(ink.maxAlpha, a);
        }
    }
    return ink;
}

// The red channel of pixel (x, y) (premultiplied; opaque pixels are exact).
int redAt(cairo_surface_t* surface, int x, int y) {
    // Cairo requires a flush before the pixel memory is read directly, so that pending drawing has
    // reached it.
    cairo_surface_flush(surface);
    // Rows are stepped by the stride, which may be larger than four bytes per pixel times the
    // width.
    const unsigned char* row =
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    uint32_t pixel = 0;
    // Cairo stores a pixel as a 32-bit word in native byte order, so it is copied whole and then
    // shifted; picking a single byte would depend on the machine. Red sits in bits 16 to 23.
    std::memcpy(&pixel, row + x * 4, 4);
    return static_cast<int>((pixel >> 16) & 0xFF);
}

class SpriteText : public ::testing::Test {
protected:
    // A failed drawing is recorded but still returned, since a fatal gtest assertion can't be used
    // in a function that returns a value. Callers therefore have to test the surface before
    // reading its pixels.
    sprite::Surface draw(const std::string& text) {
        error_.clear();
        sprite::Surface s = sprite::drawSprite(text, font_, error_);
        EXPECT_TRUE(s) << error_;
        return s;
    }
    // The error of a drawing that must be refused.
    std::string refusal(const std::string& text, sprite::SpriteFont& font) {
        // The font is a parameter, unlike in draw(), so that unusable fonts can be tried as well.
        // A refusal needs both an empty surface and a non-empty message.
        std::string error;
        sprite::Surface s = sprite::drawSprite(text, font, error);
        EXPECT_FALSE(s) << "drawn although it should be refused";
        EXPECT_FALSE(error.empty());
        return error;
    }
    // Gtest makes a new fixture object for each test, so this font is shared by the drawings of
    // one test but not between tests.
    sprite::SpriteFont font_{TINTORA_SPRITE_FONT};
    std::string error_;
};

// Two CJK characters at 40 units: each advances one em, so the run is 80 units long; the
// ideographs stand on the baseline and reach about one em above it.
constexpr float kSize = 40;
constexpr float kAdvance = 2 * kSize;
// Has to agree with the y=\"60\" in the anchor test's markup, as kSize has to with its font-size;
// the markup spells these numbers out and doesn't follow the constants.
constexpr int kBaseline = 60;

// The anchor point stays at x = 200 and the 80-unit run shifts around it: it starts at 200 for
// start, 160 for middle and 120 for end.
struct AnchorCase {
    const char* anchor;
    float advanceStart; // where the 80-unit advance starts when the anchor is x = 200
};

// Gtest finds this by argument-dependent lookup and uses it to print the parameter, in place of a
// dump of the struct's bytes.
void PrintTo(const AnchorCase& c, std::ostream* os) {
    *os << "text-anchor " << c.anchor;
}

class SpriteTextAnchor : public SpriteText, public ::testing::WithParamInterface<AnchorCase> {};

TEST_P(SpriteTextAnchor, InkLiesInTheRunsBoxAndNowhereElse) {
    const AnchorCase c = GetParam();
    sprite::Surface s = draw(svg(400, 100,
                                 "<text x=\"200\" y=\"60\" font-size=\"40\" fill=\"#5A4636\" text-anchor=\"" +
                                     std::string(c.anchor) + "\">图库</text>"));
    ASSERT_TRUE(s);
    const Ink ink = inkOf(s.get());
    ASSERT_FALSE(ink.empty());
    // Inside the box the run occupies (2 px of antialiasing allowed), and filling most of it.
    EXPECT_GE(ink.left, c.advanceStart - 2);
    // For the end anchor the ink has to lie between x = 118 and 202. Vertically the range is row
    // 18 to row 70, which leaves a quarter of the font size below the baseline for strokes that
    // dip under it.
    EXPECT_LE(ink.right, c.advanceStart + kAdvance + 2);
    EXPECT_GE(ink.top, kBaseline - kSize - 2);
    EXPECT_LE(ink.bottom, kBaseline + kSize * 0.25f);
    // The lower limits, 64 px wide here and 28 rows high below, catch a run that has lost a
    // character or is drawn too small, which would still lie inside the box.
    EXPECT_GE(ink.width(), kAdvance * 0.8f);
    EXPECT_GE(ink.bottom - ink.top + 1, kSize * 0.7f);
    EXPECT_EQ(ink.maxAlpha, 255); // solid strokes, not only antialiasing
}

INSTANTIATE_TEST_SUITE_P(Anchors, SpriteTextAnchor,
                         ::testing::Values(AnchorCase{"start", 200}, AnchorCase{"middle", 200 - kAdvance / 2},
                                           AnchorCase{"end", 200 - kAdvance}),
                         [](const auto& info) { return std::string(info.param.anchor); });

TEST_F(SpriteText, TransformsOfTheTextItsGroupsAndTheViewBoxMoveAndScaleIt) {
    const std::string run = "<text x=\"20\" y=\"60\" font-size=\"40\">图库</text>";
    sprite::Surface plain = draw(svg(400, 200, run));
    ASSERT_TRUE(plain);
    // The untransformed run is the yardstick for both loops below.
    const Ink base = inkOf(plain.get());
    ASSERT_FALSE(base.empty());

    // Whole-pixel moves give the same ink moved by exactly that much.
    for (const std::string& moved :
         {svg(400, 200, "<g transform=\"translate(100 30)\">" + run + "</g>"),
          svg(400, 200,
              "<g transform=\"translate(60 0)\"><g transform=\"translate(40 30)\">" + run + "</g></g>"),
          svg(400, 200,
              "<text x=\"20\" y=\"60\" font-size=\"40\" transform=\"translate(100 30)\">图库</text>"),
          // A label defined once and placed by <use>: drawn where it is used, not where defined.
          svg(400, 200,
              "<defs><text id=\"label\" x=\"20\" y=\"60\" font-size=\"40\">图库</text></defs>"
              "<use href=\"#label\" transform=\"translate(100 30)\"/>")}) {
        sprite::Surface s = draw(moved);
        ASSERT_TRUE(s);
        const Ink ink = inkOf(s.get());
        EXPECT_EQ(ink.left, base.left + 100) << moved;
        EXPECT_EQ(ink.top, base.top + 30) << moved;
        // Whole-pixel moves leave the antialiasing unchanged, so the count can be compared
        // exactly. It would differ if part of the run were cut off or a second copy were drawn
        // where the label is defined.
        EXPECT_EQ(ink.count, base.count) << moved;
    }
    // Twice the scale, by a transform or by a viewBox half the size of the image.
    for (const std::string& scaled :
         {svg(400, 200, "<g transform=\"scale(2)\">" + run + "</g>"),
          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"200\" viewBox=\"0 0 200 100\">" +
              run + "</svg>"}) {
        sprite::Surface s = draw(scaled);
        ASSERT_TRUE(s);
        const Ink ink = inkOf(s.get());
        // Here the glyphs are rasterised anew at double size, so edges may round differently and a
        // few pixels of tolerance are needed; the pixel count isn't compared at all.
        EXPECT_NEAR(ink.width(), 2 * base.width(), 3) << scaled;
        EXPECT_NEAR(ink.centreX(), 2 * base.centreX(), 2) << scaled;
        EXPECT_NEAR(ink.centreY(), 2 * base.centreY(), 2) << scaled;
    }
}

TEST_F(SpriteText, CentralBaselineCentresTheInkOnY) {
    for (const char* label : {"图库", "NEW", "全部"}) {
        sprite::Surface s =
            draw(svg(300, 100,
                     std::string("<text x=\"150\" y=\"50\" font-size=\"36\" text-anchor=\"middle\" "
                                 "dominant-baseline=\"central\">") +
                         label + "</text>"));
        ASSERT_TRUE(s);
        // The higher threshold leaves out the faint antialiased fringe, which could stretch the
        // box on one side and shift its centre.
        const Ink ink = inkOf(s.get(), 64);
        EXPECT_NEAR(ink.centreY(), 50, 1.5) << label;
        // Looser than the vertical check: text-anchor centres the run's advance, and the blank
        // margins at the two ends of the run need not be equal.
        EXPECT_NEAR(ink.centreX(), 150, 3) << label;
    }
}

TEST_F(SpriteText, PropertiesComeFromTheElementItsStyleOrItsAncestors) {
    // Built by a lambda that is called at once. If the drawing fails it yields an empty Ink, which
    // the assertion below turns into a stop.
    const Ink reference = [&] {
        sprite::Surface s =
            draw(svg(400, 100, "<text x=\"200\" y=\"60\" font-size=\"40\" text-anchor=\"end\">图库</text>"));
        return s ? inkOf(s.get()) : Ink{};
    }();
    ASSERT_FALSE(reference.empty());
    for (const std::string& same : {
             svg(400, 100,
                 "<text x=\"200\" y=\"60\" style=\"font-size: 40px; text-anchor: end\">图库</text>"),
             svg(400, 100,
                 "<g font-size=\"40\" text-anchor=\"end\"><text x=\"200\" y=\"60\">图库</text></g>"),
             svg(400, 100,
                 "<g style=\"font-size:40\"><text x=\"200px\" y=\"60\" font-size=\"inherit\" "
                 "text-anchor=\"end\">图库</text></g>"),
             // Style declarations win over the presentation attribute.
             svg(400, 100,
                 "<text x=\"200\" y=\"60\" font-size=\"12\" style=\"font-size:40\" "
                 "text-anchor=\"end\">图库</text>"),
         }) {
        sprite::Surface s = draw(same);
        ASSERT_TRUE(s);
        const Ink ink = inkOf(s.get());
        // Each variant sets the same values by another route, so the ink has to match exactly. A
        // lost font-size or anchor would change the edges or the count.
        EXPECT_EQ(ink.left, reference.left) << same;
        EXPECT_EQ(ink.right, reference.right) << same;
        EXPECT_EQ(ink.count, reference.count) << same;
    }
}

TEST_F(SpriteText, ContentIsEveryCharacterWithWhiteSpaceCollapsed) {
    // Centred, so a space left at either end would move the ink.
    const auto run = [](const std::string& x, const std::string& content) {
        return svg(400, 100,
                   "<text x=\"" + x + "\" y=\"60\" font-size=\"40\" text-anchor=\"middle\">" + content +
                       "</text>");
    };
    sprite::Surface plain = draw(run("200", "图 库"));
    ASSERT_TRUE(plain);
    // The reference keeps one space between the characters, so the variants must reduce inner
    // white space to a single space, not remove it.
    const Ink reference = inkOf(plain.get());
    // The x list in the last variant has to give the same ink as a plain 200, so its further
    // values must not move later characters.
    for (const std::string& same : {run("200", "\n   图   库  \n"), run("200", "\t图\t<tspan>库</tspan>"),
                                    run("200 90 130", "<![CDATA[图 库]]>")}) {
        sprite::Surface s = draw(same);
        ASSERT_TRUE(s);
        const Ink ink = inkOf(s.get());
        EXPECT_EQ(ink.left, reference.left) << same;
        EXPECT_EQ(ink.right, reference.right) << same;
        EXPECT_EQ(ink.count, reference.count) << same;
    }
}

TEST_F(SpriteText, OpacityFillAndDisplayDecideHowMuchInkThereIs) {
    // The attributes go on the text element and the wrapper on the group around it, so a property
    // can be tried on either level.
    struct Case {
        const char* attributes;
        const char* wrapper;
        int maxAlpha;
    };
    for (const Case& c :
         {Case{"fill=\"#000000\"", "", 255}, Case{"fill-opacity=\"0.5\"", "", 128},
          Case{"", "opacity=\"0.5\"", 128}, Case{"fill=\"#FF000080\"", "", 128}, Case{"fill=\"none\"", "", 0},
          Case{"display=\"none\"", "", 0}, Case{"", "display=\"none\"", 0}}) {
        sprite::Surface s =
            draw(svg(300, 100,
                     std::string("<g ") + c.wrapper + "><text x=\"20\" y=\"60\" font-size=\"40\" " +
                         c.attributes + ">图库</text></g>"));
        ASSERT_TRUE(s);
        // Half opacity is 127.5 of 255 and may round either way, hence the tolerance of 1. Where
        // nothing is drawn, maxAlpha keeps its initial 0 and the same check works.
        EXPECT_NEAR(inkOf(s.get()).maxAlpha, c.maxAlpha, 1) << c.attributes << " " << c.wrapper;
    }
}

TEST_F(SpriteText, BoldDrawsHeavierStrokesOverTheSameRun) {
    const auto ink = [&](const char* weight) {
        sprite::Surface s = draw(svg(300, 100,
                                     std::string("<text x=\"20\" y=\"60\" font-size=\"40\" font-weight=\"") +
                                         weight + "\">图库</text>"));
        return s ? inkOf(s.get()) : Ink{};
    };
    const Ink regular = ink("normal"), bold = ink("bold"), heavy = ink("700"), light = ink("400");
    ASSERT_FALSE(regular.empty());
    // Bold needs over 15 % more total alpha while its width stays within 4 px of the regular run,
    // so the strokes get thicker but the run isn't stretched.
    EXPECT_GT(bold.alphaSum, regular.alphaSum * 1.15);
    EXPECT_NEAR(bold.width(), regular.width(), 4);
    // The numeric weights are the same as the keywords: 700 is bold and 400 is normal.
    EXPECT_EQ(heavy.alphaSum, bold.alphaSum);
    EXPECT_EQ(light.alphaSum, regular.alphaSum);
}

TEST_F(SpriteText, TextIsPaintedInDocumentOrderAmongShapes) {
    const std::string backdrop = "<rect x=\"0\" y=\"0\" width=\"300\" height=\"100\" fill=\"#000000\"/>";
    const std::string label = "<text x=\"20\" y=\"60\" font-size=\"40\" fill=\"#FFFFFF\">图库</text>";
    // The scan is fixed at 300 × 100 and redAt() checks no bounds, so the drawings passed in have
    // to be at least that large.
    const auto brightest = [](cairo_surface_t* s) {
        int most = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 300; ++x)
                most = std::max(most, redAt(s, x, y));
        return most;
    };
    sprite::Surface above = draw(svg(300, 100, backdrop + label));
    sprite::Surface below = draw(svg(300, 100, label + backdrop));
    ASSERT_TRUE(above && below);
    // White text over the opaque black rect leaves pixels with full red. Drawn first, the text is
    // wholly covered and no red remains.
    EXPECT_EQ(brightest(above.get()), 255);
    EXPECT_EQ(brightest(below.get()), 0);
}

TEST_F(SpriteText, DrawingsWithoutTextNeedNoFont) {
    // An empty path makes a font that can't draw text. Building it reports nothing; the error
    // comes only when a drawing has text, as the refusal test shows.
    sprite::SpriteFont none("");
    std::string error;
    sprite::Surface s = sprite::drawSprite(
        svg(40, 40, "<rect x=\"10\" y=\"10\" width=\"20\" height=\"20\" fill=\"#FF8C42\"/>"), none, error);
    ASSERT_TRUE(s) << error;
    const Ink ink = inkOf(s.get());
    EXPECT_EQ(ink.left, 10);
    // A 20 px square starting at 10 ends at pixel 29 inclusive. Its edges fall on pixel borders,
    // so there is no fringe and the count is exactly 20 × 20.
    EXPECT_EQ(ink.right, 29);
    EXPECT_EQ(ink.count, 400);
}

TEST_F(SpriteText, UnusableTextIsRefusedWithTheReason) {
    // The reason is a fragment the message has to contain, not the whole message, so the wording
    // around it can change.
    struct Case {
        std::string drawing;
        const char* reason;
    };
    // The first case expects the character to be named by its code point. The last two fail for
    // the document rather than a text property: an element that is never closed, and an image of
    // zero width.
    const std::vector<Case> cases = {
        {svg(100, 100, "<text x=\"10\" y=\"50\">𐍈</text>"), "U+10348"},
        {svg(100, 100, "<text id=\"title\" x=\"10\" y=\"50\" font-size=\"large\">图</text>"), "font-size"},
        {svg(100, 100, "<text x=\"10\" y=\"50\" text-anchor=\"left\">图</text>"), "text-anchor"},
        {svg(100, 100, "<text x=\"10\" y=\"50\" font-weight=\"heavy\">图</text>"), "font-weight"},
        {svg(100, 100, "<text x=\"10\" y=\"50\" dominant-baseline=\"hanging\">图</text>"),
         "dominant-baseline"},
        {svg(100, 100, "<text x=\"10%\" y=\"50\">图</text>"), "x and y"},
        {svg(100, 100, "<text x=\"10\" y=\"50\">图"), "XML"},
        {svg(0, 100, "<text x=\"10\" y=\"50\">图</text>"), "size"},
    };
    for (const Case& c : cases) {
        const std::string error = refusal(c.drawing, font_);
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.drawing << " → " << error;
    }
    // The element is named, so a source with many labels says which one is wrong.
    EXPECT_NE(refusal(cases[1].drawing, font_).find("\"title\""), std::string::npos);

    sprite::SpriteFont none("");
    EXPECT_NE(refusal(svg(100, 100, "<text x=\"10\" y=\"50\">图</text>"), none).find("no font"),
              std::string::npos);
    // For a font file that can't be opened the message has to give the path.
    sprite::SpriteFont missing("/nonexistent/font.ttc");
    EXPECT_NE(
        refusal(svg(100, 100, "<text x=\"10\" y=\"50\">图</text>"), missing).find("/nonexistent/font.ttc"),
        std::string::npos);
}

} // namespace
