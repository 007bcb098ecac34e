// Outlines whose edges cross each other many thousands of times (a wide translucent stroke
// folding over itself, a star polygon of a thousand points) would keep the GLU tessellator
// busy for seconds; they are drawn the cheap way or skipped, with a warning, while
// ordinary self-crossing outlines are still tessellated exactly.
#include "platform/log.h"
#include "svg_test_util.h"

#include <cmath>
#include <numbers>

using svgtest::wrap;

namespace {

// A translucent stroke that zigzags up in `legs` legs 10 units wide and 1 unit apart,
// 40 wide, so every piece overlaps dozens of others.
std::string zigzagStroke(int legs) {
    std::string d = "M0 0";
    for (int i = 0; i < legs; ++i)
        d += i % 2 ? " l10 1" : " l-10 1";
    return wrap("<path d='" + d + "' fill='none' stroke='#000' stroke-opacity='0.5' stroke-width='40'/>");
}

// A closed star polygon of n points on a circle of radius 500, each joined to the point
// almost opposite: about n^2/4 edge crossings.
std::string starFill(int n) {
    std::string d;
    for (int i = 0; i < n; ++i) {
        double a = 2 * std::numbers::pi * i * (n / 2 - 1) / n + 0.001 * i;
        d += (i ? " L" : "M") + std::to_string(500 + 500 * std::cos(a)) + " " +
             std::to_string(500 + 500 * std::sin(a));
    }
    return wrap("<path d='" + d + "Z' fill='#f00' fill-rule='evenodd'/>", "width='1000' height='1000'");
}

TEST(SvgCrossings, AFoldedTranslucentStrokeIsDrawnAsOverlappingPieces) {
    plat::LogCapture log;
    auto geometry = svgtest::tessellate(zigzagStroke(400));
    ASSERT_EQ(geometry.size(), 1u);
    EXPECT_TRUE(log.contains(plat::LogLevel::Warning, "overlaps itself too often to unite"));
    const plat::SvgGeometry& g = *geometry[0];
    ASSERT_FALSE(g.indices.empty());
    // The pieces still cover the whole stroke: the 400 legs climb 400 units, and the
    // stroke reaches about half its width beyond the first and the last leg.
    plat::Rectf box = svgtest::bounds(g);
    EXPECT_GT(box.height, 400 + 2 * 19);
    EXPECT_GE(box.width, 10);
    EXPECT_GT(svgtest::triangleArea(g), svgtest::coveredArea(g, box, 0.5)); // overlaps kept
}

TEST(SvgCrossings, AMildlyFoldedTranslucentStrokeIsStillUnited) {
    plat::LogCapture log;
    auto geometry = svgtest::tessellate(zigzagStroke(6));
    ASSERT_EQ(geometry.size(), 1u);
    EXPECT_FALSE(log.contains("too often"));
    const plat::SvgGeometry& g = *geometry[0];
    plat::Rectf box = svgtest::bounds(g);
    // A union has no overlapping triangles: their areas add up to the covered area.
    EXPECT_NEAR(svgtest::triangleArea(g), svgtest::coveredArea(g, box, 0.1), 0.02 * svgtest::triangleArea(g));
}

TEST(SvgCrossings, AFillCrossingItselfTooOftenIsSkipped) {
    plat::LogCapture log;
    auto geometry = svgtest::tessellate(starFill(1000));
    EXPECT_TRUE(geometry.empty());
    EXPECT_TRUE(log.contains(plat::LogLevel::Warning, "crosses itself too often; fill skipped"));
}

TEST(SvgCrossings, AFillWithFewerCrossingsIsTessellated) {
    plat::LogCapture log;
    auto geometry = svgtest::tessellate(starFill(150));
    ASSERT_EQ(geometry.size(), 1u);
    EXPECT_FALSE(geometry[0]->indices.empty());
    EXPECT_FALSE(log.contains("too often"));
}

} // namespace
