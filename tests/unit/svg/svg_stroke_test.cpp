// Strokes: joins, caps and widths cover the areas SVG's stroking rules give. Opaque strokes
// are measured by coverage (their pieces may overlap); translucent ones are unions whose
// triangles must not overlap, so their triangle areas add up exactly.
#include "svg_test_util.h"

#include <numbers>

using svgtest::wrap;

namespace {

constexpr double kPi = std::numbers::pi;

struct StrokeCase {
    const char* name;
    const char* element; // a shape with stroke-width 4 and no fill
    double area;
    double curved; // length of round parts, for the flattening allowance
};

class StrokeArea : public ::testing::TestWithParam<StrokeCase> {};

std::vector<plat::SvgGeometryPtr> strokeOf(const StrokeCase& c, const char* opacity) {
    std::string body = std::string("<g fill='none' stroke='#000' stroke-width='4' stroke-opacity='") +
                       opacity + "'>" + c.element + "</g>";
    return svgtest::tessellate(wrap(body));
}

TEST_P(StrokeArea, OpaqueStrokeCoversTheArea) {
    auto g = strokeOf(GetParam(), "1");
    ASSERT_EQ(g.size(), 1u) << GetParam().name;
    EXPECT_FALSE(g[0]->fill.has_value());
    double covered = svgtest::coveredArea(*g[0], {0, 0, 50, 50}, 0.02);
    EXPECT_NEAR(covered, GetParam().area, 0.3 + GetParam().curved / 15) << GetParam().name;
}

TEST_P(StrokeArea, TranslucentStrokeIsAUnionWithoutOverlap) {
    auto g = strokeOf(GetParam(), "0.5");
    ASSERT_EQ(g.size(), 1u) << GetParam().name;
    EXPECT_NEAR(svgtest::triangleArea(*g[0]), GetParam().area, 0.01 + GetParam().curved / 15)
        << GetParam().name;
    EXPECT_EQ(plat::toColor32(g[0]->color).a, 127);
}

INSTANTIATE_TEST_SUITE_P(
    JoinsAndCaps, StrokeArea,
    ::testing::Values(
        StrokeCase{"butt", "<path d='M10 10 H30'/>", 80, 0},
        StrokeCase{"squareCap", "<path d='M10 10 H30' stroke-linecap='square'/>", 96, 0},
        StrokeCase{"roundCap", "<path d='M10 10 H30' stroke-linecap='round'/>", 80 + 4 * kPi, 4 * kPi},
        StrokeCase{"miterJoin", "<path d='M10 10 H30 V30'/>", 160, 0},
        StrokeCase{"bevelJoin", "<path d='M10 10 H30 V30' stroke-linejoin='bevel'/>", 158, 0},
        StrokeCase{"roundJoin", "<path d='M10 10 H30 V30' stroke-linejoin='round'/>", 156 + kPi, kPi},
        StrokeCase{"miterOverLimitBevels", "<path d='M10 10 H30 V30' stroke-miterlimit='1.2'/>", 158, 0},
        StrokeCase{"closedSquare", "<rect x='10' y='10' width='20' height='20'/>", 24 * 24 - 16 * 16, 0},
        StrokeCase{"uTurnRound", "<path d='M10 10 H30 H10' stroke-linejoin='round'/>", 80 + 2 * kPi, 2 * kPi},
        StrokeCase{"zeroLengthRoundCap", "<path d='M20 20 L20 20' stroke-linecap='round'/>", 4 * kPi,
                   4 * kPi},
        StrokeCase{"scaledStroke", "<path d='M5 5 H15' stroke-width='2' transform='scale(2)'/>", 80, 0},
        StrokeCase{"mirroredMiterJoin", "<path d='M10 10 H30 V30' transform='translate(40 0) scale(-1 1)'/>",
                   160, 0},
        StrokeCase{"skewedStroke", "<path d='M10 20 H30' transform='skewX(45) translate(-10 0)'/>", 80, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Stroke, NoWidthOrNoPaintGivesNoGeometry) {
    auto g = svgtest::tessellate(wrap("<path d='M10 10 H30' stroke='#000' stroke-width='0'/>"
                                      "<path d='M10 10 H30' stroke='none'/>"
                                      "<path d='M10 10 H30' stroke='#000' stroke-linecap='butt' d2='' />"));
    // Only the last path has a visible stroke; open paths' fills (black by default) have no area.
    ASSERT_EQ(g.size(), 1u);
    EXPECT_FALSE(g[0]->fill.has_value());
}

TEST(LongTranslucentStroke, IsUnitedInRunsThatDrawTheRingOnce) {
    // A huge translucent circle flattens into thousands of pieces; uniting them in one call
    // took seconds. In runs, only a seam join per run is drawn twice.
    const double r = 1000, w = 4;
    auto g = svgtest::tessellate("<svg xmlns='http://www.w3.org/2000/svg' width='2048' height='2048'><circle "
                                 "cx='1024' cy='1024' r='1000' "
                                 "fill='none' stroke='#000' stroke-width='4' stroke-opacity='0.5'/></svg>");
    ASSERT_EQ(g.size(), 1u);
    const double ring = kPi * ((r + w / 2) * (r + w / 2) - (r - w / 2) * (r - w / 2));
    EXPECT_NEAR(svgtest::triangleArea(*g[0]), ring, ring * 0.01);
    EXPECT_EQ(plat::toColor32(g[0]->color).a, 127);
}

} // namespace
