// Triangulated fills cover the analytic areas of their shapes, within the flattening
// tolerance (a flattened curve strays at most 1/15 unit at sampling step 0.1, so the area
// may fall short by at most perimeter / 15).
#include "svg_test_util.h"

#include <algorithm>
#include <numbers>

using svgtest::tessellate;
using svgtest::triangleArea;
using svgtest::wrap;

namespace {

constexpr double kPi = std::numbers::pi;

// Steps of 144 degrees visit every second corner of a pentagon, starting at the top, and five
// steps make 720 degrees, two full turns. The middle is therefore wound twice: nonzero fills it
// and even-odd leaves it open. Pairs after the first one following M are implicit line-tos.
std::string pentagram(const char* rule) {
    std::string d = "M";
    for (int k = 0; k < 5; ++k) {
        double a = (-90 + 144 * k) * kPi / 180;
        d += std::to_string(50 + 40 * std::cos(a)) + "," + std::to_string(50 + 40 * std::sin(a)) + " ";
    }
    return "<path fill-rule=\"" + std::string(rule) + "\" d=\"" + d + "Z\"/>";
}

// Regular pentagram of outer radius 40: r is the inner pentagon's circumradius.
const double kStarR = 40 * std::cos(72 * kPi / 180) / std::cos(36 * kPi / 180);
// Ten triangles meet at the centre, each with sides 40 and kStarR and 36 degrees between them, so
// the sum is 10 * 1/2 * 40 * kStarR * sin 36. With kStarR about 15.28 this is about 1796.
const double kStarOutline = 5 * 40 * kStarR * std::sin(36 * kPi / 180);
// Five triangles with two sides of kStarR and 72 degrees between them, about 555 in all. Even-odd
// leaves this part out, so that star covers about 1241.
const double kStarPentagon = 2.5 * kStarR * kStarR * std::sin(72 * kPi / 180);

// The name becomes the suffix of the test's name, so it must be unique within the list and hold
// only letters, digits or underscores.
struct AreaCase {
    const char* name;
    std::string body;
    double area;
    // Zero for outlines made of straight edges, which leaves them only the small rounding slack.
    double perimeter; // of the curved parts, for the flattening allowance
};

// A circle as two arcs per turn; sweep 1 and 0 wind opposite ways.
std::string circlePath(double cx, double cy, double r, int sweep, int turns = 1) {
    auto n = [](double v) { return std::to_string(v); };
    // Each turn starts and ends at the leftmost point, so turns can be appended to one another.
    // Both arcs are exact half circles, so the large-arc flag makes no difference and the sweep
    // flag alone sets the direction.
    std::string halfTurn = "A" + n(r) + " " + n(r) + " 0 1 " + std::to_string(sweep) + " ";
    std::string d = "M" + n(cx - r) + " " + n(cy) + " ";
    for (int t = 0; t < turns; ++t)
        d += halfTurn + n(cx + r) + " " + n(cy) + " " + halfTurn + n(cx - r) + " " + n(cy) + " ";
    return d + "Z ";
}

class FillArea : public ::testing::TestWithParam<AreaCase> {};

// The bounds are lopsided because the chords of a circle lie inside it: area may be lost to
// flattening but hardly gained. For the circle of radius 40, area 5026.5, the allowance is 251.3 /
// 15 + 0.5, about 17.3 below, against about 0.5 above.
TEST_P(FillArea, MatchesAnalyticArea) {
    const AreaCase& c = GetParam();
    auto geometries = tessellate(wrap(c.body));
    ASSERT_EQ(geometries.size(), 1u) << c.name;
    double area = triangleArea(*geometries[0]);
    double allowance = c.perimeter / 15 + 1e-4 * c.area + 1e-3;
    EXPECT_LE(area, c.area + 1e-4 * c.area + 1e-3) << c.name;
    EXPECT_GE(area, c.area - allowance) << c.name;
}

// Each corner of radius 5 loses 25 - 25π/4, so the four lose (4 - π) * 25, about 21.5 of the 800.
// The same value serves rx alone and ry alone, since a missing radius takes the other's value.
const double kRoundedRect = 40 * 20 - (4 - kPi) * 25;

// Some expected areas need working out. The bow tie crosses itself at (10, 10) and leaves two
// triangles of 100. Skews keep the area, while matrix(2 0 0 3 5 5) multiplies it by 6. An arc
// radius of 1 across a chord of 80 grows to 40. In numbersRunTogether, .5.5 is the point (0.5,
// 0.5) on the diagonal, so half the square remains. In negativeExponent the last corner sits at x
// = 0.001, which cuts off 0.005.
INSTANTIATE_TEST_SUITE_P(
    Shapes, FillArea,
    ::testing::Values(
        AreaCase{"rect", "<rect x='5' y='5' width='10' height='20'/>", 200, 0},
        AreaCase{"roundedRect", "<rect x='5' y='5' width='40' height='20' rx='5'/>", kRoundedRect,
                 2 * kPi * 5},
        AreaCase{"roundedRectRyOnly", "<rect x='5' y='5' width='40' height='20' ry='5'/>", kRoundedRect,
                 2 * kPi * 5},
        AreaCase{"circle", "<circle cx='50' cy='50' r='40'/>", kPi * 1600, 2 * kPi * 40},
        AreaCase{"ellipse", "<ellipse cx='50' cy='50' rx='40' ry='20'/>", kPi * 800, 2 * kPi * 40},
        AreaCase{"polygon", "<polygon points='0,0 30,0 30,10 0,10'/>", 300, 0},
        AreaCase{"ringEvenOdd",
                 "<path fill-rule='evenodd' d='" + circlePath(50, 50, 40, 1) + circlePath(50, 50, 20, 1) +
                     "'/>",
                 kPi * 1200, 2 * kPi * 60},
        AreaCase{"ringNonzeroOppositeWinding",
                 "<path d='" + circlePath(50, 50, 40, 1) + circlePath(50, 50, 20, 0) + "'/>", kPi * 1200,
                 2 * kPi * 60},
        AreaCase{"nonzeroSameWindingFillsHole",
                 "<path d='" + circlePath(50, 50, 40, 1) + circlePath(50, 50, 20, 1) + "'/>", kPi * 1600,
                 2 * kPi * 40},
        AreaCase{"starNonzero", pentagram("nonzero"), kStarOutline, 0},
        AreaCase{"starEvenOdd", pentagram("evenodd"), kStarOutline - kStarPentagon, 0},
        AreaCase{"bowTieSelfIntersecting", "<path d='M0 0 L20 20 L20 0 L0 20 Z'/>", 200, 0},
        AreaCase{"degenerateSegments", "<path d='M0 0 L0 0 L10 0 L10 0 L10 10 L10 10 L0 10 Z'/>", 100, 0},
        AreaCase{"rotated", "<rect x='35' y='45' width='30' height='10' transform='rotate(30 50 50)'/>", 300,
                 0},
        AreaCase{"skewX", "<rect width='20' height='10' transform='skewX(30)'/>", 200, 0},
        AreaCase{"skewY", "<rect width='20' height='10' transform='skewY(-40)'/>", 200, 0},
        AreaCase{"matrix", "<rect width='10' height='10' transform='matrix(2 0 0 3 5 5)'/>", 600, 0},
        AreaCase{"transformList",
                 "<rect width='10' height='10' transform='translate(50,50) scale(2) rotate(45)'/>", 400, 0},
        AreaCase{"scaledCircle", "<g transform='scale(2)'><circle cx='20' cy='20' r='10'/></g>", kPi * 400,
                 2 * kPi * 20},
        AreaCase{"skewedCircle", "<circle cx='20' cy='20' r='10' transform='skewX(45)'/>", kPi * 100,
                 2 * kPi * 20},
        AreaCase{"semicircleArc", "<path d='M10 50 A40 40 0 0 1 90 50 Z'/>", kPi * 800, kPi * 40},
        AreaCase{"arcRadiiTooSmallGrow", "<path d='M10 50 A1 1 0 0 1 90 50 Z'/>", kPi * 800, kPi * 40},
        AreaCase{"arcCompactFlags", "<path d='M10 50a40 40 0 1180 0z'/>", kPi * 800, kPi * 40},
        AreaCase{"rotatedEllipticArc", "<path d='M50 10 A40 20 90 0 1 50 90 Z'/>", kPi * 400, kPi * 40},
        AreaCase{"implicitLineTo", "<path d='M0 0 10 0 10 10 0 10z'/>", 100, 0},
        AreaCase{"relativeImplicit", "<path d='m5 5 10 0 0 10 -10 0z'/>", 100, 0},
        AreaCase{"numberForms", "<path d='M0-0h1e1v.1e2H0.0.0z'/>", 100, 0},
        AreaCase{"numbersRunTogether", "<path d='M0 0L10 0L10 10L.5.5z'/>", 50, 0},
        AreaCase{"negativeExponent", "<path d='M0 0H1e1V10H1e-3z'/>", 99.995, 0},
        AreaCase{"useWithOffset",
                 "<defs><rect id='r' width='10' height='5'/></defs><use href='#r' x='20' y='20'/>", 50, 0},
        AreaCase{"symbolViewBox",
                 "<defs><symbol id='s' viewBox='0 0 10 10'><rect width='10' height='10'/></symbol></defs>"
                 "<use xlink:href='#s' width='30' height='30'/>",
                 900, 0},
        AreaCase{"quadratic", "<path d='M0 0 Q20 40 40 0 Z'/>", 2.0 / 3 * 40 * 20, 60},
        AreaCase{"cubic", "<path d='M0 0 C0 40 40 40 40 0 Z'/>", 960, 120}),
    [](const auto& info) { return std::string(info.param.name); });

// Smooth and relative commands draw the same outline as their absolute long forms.
TEST(FillArea, ShorthandAndRelativeCommandsMatchLongForms) {
    struct Pair {
        const char* shorthand;
        const char* longForm;
    };
    // S and T mirror the previous control point about the current point. With the pen at (50, 50),
    // (40, 10) becomes (60, 90) for S and (30, 10) becomes (70, 90) for T, which are the points
    // spelled out in the long forms.
    const Pair pairs[] = {
        {"M10 50 C10 10 40 10 50 50 S90 90 90 50 Z", "M10 50 C10 10 40 10 50 50 C60 90 90 90 90 50 Z"},
        {"M10 50 Q30 10 50 50 T90 50 Z", "M10 50 Q30 10 50 50 Q70 90 90 50 Z"},
        {"M10 50 Q30 10 50 50 70 90 90 50 Z", "M10 50 Q30 10 50 50 Q70 90 90 50 Z"}, // implicit repeat
        {"m10 50 c0-40 30-40 40 0 s40 40 40 0 z", "M10 50 C10 10 40 10 50 50 C60 90 90 90 90 50 Z"},
        {"M10 50 h80 v20 h-80 z", "M10 50 H90 V70 H10 Z"},
        {"M10 50 a40 40 0 0 1 80 0 z", "M10 50 A40 40 0 0 1 90 50 Z"},
    };
    for (const Pair& p : pairs) {
        auto a = tessellate(wrap(std::string("<path d='") + p.shorthand + "'/>"));
        auto b = tessellate(wrap(std::string("<path d='") + p.longForm + "'/>"));
        ASSERT_EQ(a.size(), 1u) << p.shorthand;
        ASSERT_EQ(b.size(), 1u) << p.longForm;
        EXPECT_NEAR(triangleArea(*a[0]), triangleArea(*b[0]), 1e-2) << p.shorthand;
    }
}

// Every vertex of a flattened circle lies on it, and every rim edge stays within 1/15 of
// it: the chord's midpoint is at most 1/15 inside.
TEST(FillArea, FlattenedCircleStaysWithinTolerance) {
    for (double r : {0.5, 5.0, 500.0}) {
        auto g = tessellate(wrap("<circle cx='0' cy='0' r='" + std::to_string(r) + "'/>"));
        ASSERT_EQ(g.size(), 1u);
        std::vector<double> angles;
        for (plat::Vec2f v : g[0]->vertices) {
            // The tolerance has a relative part for float rounding at radius 500 and an absolute
            // part for small radii. It also rules out any vertex inside the circle, so the sorted
            // angles below describe the rim alone.
            EXPECT_NEAR(std::hypot(v.x, v.y), r, 1e-5 * r + 1e-5);
            angles.push_back(std::atan2(v.y, v.x));
        }
        std::sort(angles.begin(), angles.end());
        double worst = 0;
        for (size_t i = 0; i < angles.size(); ++i) {
            // The last angle is paired with the first one plus a full turn, so the gap across ±π
            // is measured too.
            double gap = (i + 1 < angles.size() ? angles[i + 1] : angles[0] + 2 * kPi) - angles[i];
            // The middle of a chord spanning the angle gap lies r * (1 - cos(gap / 2)) inside the
            // circle. For r = 5 a limit of 1/15 allows gaps of about 18.7 degrees, so at least 20
            // vertices are needed.
            worst = std::max(worst, r * (1 - std::cos(gap / 2)));
        }
        EXPECT_LE(worst, 1.0 / 15 + 1e-4) << "r = " << r;
        EXPECT_GE(angles.size(), 3u);
    }
}

// A coarser sampling step gives fewer vertices, and a step distance bounds piece length.
TEST(FillArea, SamplingStepAndStepDistanceSetFineness) {
    std::string svg = wrap("<circle cx='50' cy='50' r='40'/>");
    auto fine = tessellate(svg, {.stepDistance = 0, .samplingStepSize = 0.1f});
    auto coarse = tessellate(svg, {.stepDistance = 0, .samplingStepSize = 1.0f});
    // Differs from the coarse run only in stepDistance, so the extra vertices can come from
    // nothing else.
    auto stepped = tessellate(svg, {.stepDistance = 1, .samplingStepSize = 1.0f});
    ASSERT_EQ(fine.size(), 1u);
    ASSERT_EQ(coarse.size(), 1u);
    ASSERT_EQ(stepped.size(), 1u);
    EXPECT_GT(fine[0]->vertices.size(), 2 * coarse[0]->vertices.size());
    // 2π·40 ≈ 251 units of rim cut into pieces of at most 1 unit.
    EXPECT_GE(stepped[0]->vertices.size(), 252u);
    // Both polygons are inscribed in the same circle, so the one with more corners covers more of
    // it.
    EXPECT_GT(triangleArea(*fine[0]), triangleArea(*coarse[0]));
}

} // namespace

namespace {

// A circle traced twice winds twice: nonzero fills it, even-odd leaves nothing. (Every
// corner turns the same way, so it must not pass for a simple convex outline.)
TEST(FillArea, TwiceWoundOutlineFollowsTheRule) {
    std::string twice = circlePath(50, 50, 40, 1, 2);
    auto nonzero = tessellate(wrap("<path d='" + twice + "'/>"));
    ASSERT_EQ(nonzero.size(), 1u);
    EXPECT_NEAR(triangleArea(*nonzero[0]), kPi * 1600, 2 * kPi * 40 / 15);
    // The winding number is 2 everywhere inside, which is even. The result must hold no geometry
    // at all, not one with an empty index list.
    EXPECT_TRUE(tessellate(wrap("<path fill-rule='evenodd' d='" + twice + "'/>")).empty());
}

} // namespace
