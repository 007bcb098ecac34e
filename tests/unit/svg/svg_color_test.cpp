// Paint: 8-bit colours written in the SVG come back unchanged through toColor32, which the
// pure-vector pictures rely on to match shapes to regions; other colour forms and opacity.
#include "platform/log.h"
#include "svg_test_util.h"

#include <array>
#include <cstdio>

using svgtest::wrap;

namespace {

// The green byte is printed in upper-case hex digits and the other two in lower case, so one
// colour makes the parser read both cases. The buffer holds exactly '#', six digits and the
// terminator, so each argument must stay within 0..255.
std::string hex(int r, int g, int b) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02X%02x", r, g, b);
    return buf;
}

TEST(SvgColor, EveryByteOfEveryChannelSurvivesTheRoundTrip) {
    // One rectangle per byte value; the three channels run through 0..255 in different orders.
    std::string body;
    // Each channel takes every byte value once: 7 is odd and so shares no factor with 256, which
    // keeps v * 7 + 3 from repeating. For v = 100 the colour is 100, 155 and 703 % 256 = 191. The
    // differing orders expose swapped channels.
    auto channels = [](int v) { return std::array<int, 3>{v, 255 - v, (v * 7 + 3) % 256}; };
    for (int v = 0; v < 256; ++v) {
        auto c = channels(v);
        body +=
            "<rect x='" + std::to_string(v) + "' width='1' height='1' fill='" + hex(c[0], c[1], c[2]) + "'/>";
    }
    auto geometries = svgtest::tessellate(wrap(body, "width='256' height='1'"));
    // Fatal, because the loop below indexes by byte value and relies on one geometry per
    // rectangle, in document order.
    ASSERT_EQ(geometries.size(), 256u);
    for (int v = 0; v < 256; ++v) {
        auto c = channels(v);
        plat::Color32 expected{uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), 255};
        EXPECT_EQ(plat::toColor32(geometries[v]->color), expected) << "byte " << v;
        ASSERT_TRUE(geometries[v]->fill.has_value());
        EXPECT_EQ(plat::toColor32(geometries[v]->fill->paint.color), expected);
        // The float the game writes back for a byte (byte / 255) is the float parsed here.
        EXPECT_EQ(geometries[v]->color.r, plat::toColorF(expected).r);
    }
}

// The attributes are pasted unchanged into the tag of a rect, so one case can combine several of
// them. The expected fill includes the alpha left after all opacities are applied.
struct ColorCase {
    const char* attributes;
    plat::Color32 fill;
};

class SvgColorForms : public ::testing::TestWithParam<ColorCase> {};

// Both gradient stops are present in every case, so url(#grad) resolves while url(#missing) has to
// use the colour written after it. The gradient is expected as the mean of its stops: red 254 / 2
// = 127 and green 127.5, stored as 127.
TEST_P(SvgColorForms, ParseToTheExpectedBytes) {
    auto scene =
        plat::parseSvg(wrap(std::string("<defs><radialGradient id='grad'><stop stop-color='#fe0000'/>"
                                        "<stop stop-color='#00ff00'/></radialGradient></defs>"
                                        "<rect width='10' height='10' ") +
                            GetParam().attributes + "/>"));
    ASSERT_TRUE(scene);
    ASSERT_EQ(scene->shapes.size(), 1u);
    ASSERT_TRUE(scene->shapes[0].fill);
    EXPECT_EQ(plat::toColor32(scene->shapes[0].fill->color), GetParam().fill) << GetParam().attributes;
}

// Halves land on different bytes: 50% in rgb() is expected as 128, while an opacity of 0.5 gives
// alpha 127, and 0.5 * 0.5 gives 63.75, stored as 63. A style declaration beats the fill attribute
// whichever is written first.
INSTANTIATE_TEST_SUITE_P(
    Forms, SvgColorForms,
    ::testing::Values(ColorCase{"", {0, 0, 0, 255}}, // no fill attribute: black
                      ColorCase{"fill='#f80'", {255, 136, 0, 255}},
                      ColorCase{"fill='#0A0B0C'", {10, 11, 12, 255}},
                      ColorCase{"fill='rgb(10, 20, 30)'", {10, 20, 30, 255}},
                      ColorCase{"fill='rgb(100%,50%,0%)'", {255, 128, 0, 255}},
                      ColorCase{"fill='rgba(10,20,30,0.5)'", {10, 20, 30, 127}},
                      ColorCase{"fill='cornflowerblue'", {100, 149, 237, 255}},
                      ColorCase{"fill='RED'", {255, 0, 0, 255}},
                      ColorCase{"style='fill:#123456' fill='red'", {0x12, 0x34, 0x56, 255}},
                      ColorCase{"fill='currentColor' color='#00ff00'", {0, 255, 0, 255}},
                      ColorCase{"fill='#ff0000' opacity='0.5'", {255, 0, 0, 127}},
                      ColorCase{"fill='#ff0000' fill-opacity='0.5' opacity='0.5'", {255, 0, 0, 63}},
                      ColorCase{"fill='url(#grad)'", {127, 127, 0, 255}},
                      ColorCase{"fill='url(#missing) #0000ff'", {0, 0, 255, 255}},
                      ColorCase{"fill='bogus' style='fill: #010203'", {1, 2, 3, 255}}));

// The group hands its paint and opacity to three rectangles, which override parts of it. Gradient
// h has no stops and takes those of g through its href, so the stroke averages to 127, 127, 0. The
// innermost rectangle has opacity 0.5 * 0.5 = 0.25, hence alpha 63.
TEST(SvgColor, InheritanceNoneAndGradientAverage) {
    auto scene = plat::parseSvg(wrap("<defs><linearGradient id='g'><stop offset='0' stop-color='#ff0000'/>"
                                     "<stop offset='1' style='stop-color:#00ff00'/></linearGradient>"
                                     "<linearGradient id='h' xlink:href='#g'/></defs>"
                                     "<g fill='#336699' stroke='#000' stroke-width='3' opacity='0.5'>"
                                     "  <rect width='1' height='1'/>"
                                     "  <rect width='1' height='1' fill='none' stroke='url(#h)'/>"
                                     "  <g opacity='0.5'><rect width='1' height='1' stroke='none'/></g>"
                                     "</g>"));
    ASSERT_TRUE(scene);
    ASSERT_EQ(scene->shapes.size(), 3u);
    const auto& s = scene->shapes;
    ASSERT_TRUE(s[0].fill && s[0].stroke);
    EXPECT_EQ(plat::toColor32(s[0].fill->color), (plat::Color32{0x33, 0x66, 0x99, 127}));
    EXPECT_FLOAT_EQ(s[0].stroke->width, 3);
    EXPECT_FALSE(s[1].fill);
    ASSERT_TRUE(s[1].stroke);
    EXPECT_EQ(plat::toColor32(s[1].stroke->color), (plat::Color32{127, 127, 0, 127}));
    ASSERT_TRUE(s[2].fill);
    EXPECT_FALSE(s[2].stroke);
    EXPECT_EQ(plat::toColor32(s[2].fill->color).a, 63); // opacities multiply down the tree
}

} // namespace
