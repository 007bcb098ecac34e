// Broken and hostile files fail with a logged error instead of crashing, hanging or
// exhausting memory; recoverable faults draw what they can and warn.
#include "platform/log.h"
#include "svg_test_util.h"

using svgtest::wrap;

namespace {

std::string repeat(const std::string& s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += s;
    return out;
}

std::string nested(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += "<g>";
    s += "<rect width='1' height='1'/>";
    for (int i = 0; i < depth; ++i)
        s += "</g>";
    return wrap(s);
}

// Ten uses of the level below on each of `levels` levels: 10^levels rectangles if expanded.
std::string useBomb(int levels) {
    std::string defs = "<defs><rect id='l0' width='1' height='1'/>";
    for (int l = 1; l <= levels; ++l) {
        defs += "<g id='l" + std::to_string(l) + "'>";
        for (int k = 0; k < 10; ++k)
            defs += "<use href='#l" + std::to_string(l - 1) + "'/>";
        defs += "</g>";
    }
    return wrap(defs + "</defs><use href='#l" + std::to_string(levels) + "'/>");
}

struct HostileCase {
    const char* name;
    std::string svg;
    const char* message; // part of the logged error
};

class HostileSvg : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileSvg, FailsWithAClearMessage) {
    plat::LogCapture log;
    EXPECT_FALSE(plat::parseSvg(GetParam().svg).has_value());
    EXPECT_TRUE(log.contains(plat::LogLevel::Error, GetParam().message)) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, HostileSvg,
    ::testing::Values(
        HostileCase{"unclosedTag", "<svg><rect width='1'></svg>",
                    "malformed XML: Start-end tags mismatch at offset"},
        HostileCase{"empty", "", "malformed XML: No document element found at offset 0"},
        HostileCase{"notSvg", "<html><rect/></html>", "not <svg>"},
        HostileCase{"deepNesting", nested(150000), "nested deeper than 100"},
        HostileCase{"useCycle",
                    wrap("<defs><g id='a'><use href='#b'/></g><g id='b'><use "
                         "xlink:href='#a'/></g></defs><use href='#a'/>"),
                    "reference cycle"},
        HostileCase{"useOfOwnAncestor", wrap("<g id='a'><rect width='1' height='1'/><use href='#a'/></g>"),
                    "own ancestor"},
        HostileCase{"useBomb", useBomb(9), "more than 20000 shapes"},
        HostileCase{"tooManyElements", wrap(repeat("<g/>", 210000)), "more than 200000 elements"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostileSvgLimits, SmallerLimitsStopPathsShapesVerticesAndText) {
    plat::LogCapture log;
    plat::SvgParseOptions options;
    options.limits.maxPathCommands = 100;
    std::string longPath = "<path d='M0 0";
    for (int i = 0; i < 200; ++i)
        longPath += " l1 1";
    EXPECT_FALSE(plat::parseSvg(wrap(longPath + "'/>"), options));
    EXPECT_TRUE(log.contains(plat::LogLevel::Error, "more than 100 path commands"));
    std::string points;
    for (int i = 0; i < 150; ++i)
        points += " 1,2";
    EXPECT_FALSE(plat::parseSvg(wrap("<polyline points='" + points + "'/>"), options));

    options = {};
    options.limits.maxShapes = 3;
    EXPECT_FALSE(plat::parseSvg(wrap(repeat("<rect width='1' height='1'/>", 4)), options));
    EXPECT_TRUE(log.contains(plat::LogLevel::Error, "more than 3 shapes"));

    options = {};
    options.limits.maxTextBytes = 50;
    EXPECT_FALSE(plat::parseSvg(wrap("<rect width='1' height='1'/>"), options));
    EXPECT_TRUE(log.contains(plat::LogLevel::Error, "more than the limit of 50"));

    // A big circle (within reach of the drawing) at a fine step would need more vertices than
    // the budget allows: the budget stops it.
    options = {};
    options.limits.maxVertices = 10000;
    auto scene =
        plat::parseSvg(wrap("<circle r='1500'/><circle r='1500' fill='none' stroke='#000'/>"), options);
    ASSERT_TRUE(scene);
    EXPECT_FALSE(plat::tessellateSvg(*scene, {.stepDistance = 1, .samplingStepSize = 0.1f}));
    EXPECT_TRUE(log.contains(plat::LogLevel::Error, "more than 10000 vertices"));
}

TEST(HostileSvgValues, ShapesFarOutsideTheDrawingAreSkippedBeforeTessellation) {
    // Each of these used to keep the tessellator (or, in the content tool, cairo) busy for
    // seconds to minutes; the drawing is 100 units wide, so 16 drawings from its centre is the reach.
    const struct {
        const char* what;
        std::string svg;
        size_t shapes;
        bool skipped;
    } cases[] = {
        {"a radius of 1e38", wrap("<circle r='1e38'/><rect width='10' height='10'/>"), 1, true},
        {"a radius of 1e6 with a translucent stroke",
         wrap("<circle r='1e6' fill='#f00' stroke='#00e6'/><rect width='10' height='10'/>"), 1, true},
        {"a tiny viewBox",
         wrap("<circle cx='1' cy='1' r='5'/>", "width='100' height='100' viewBox='0 0 1e-30 1e-30'"), 0,
         true},
        {"a point far away", wrap("<path d='M0 0 L1e9 0 L0 10 Z'/><rect width='10' height='10'/>"), 1, true},
        {"a stroke wider than the reach", wrap("<path d='M0 0 H10' stroke='#000' stroke-width='1e7'/>"), 0,
         true},
        {"just within reach", wrap("<circle cx='50' cy='50' r='1550'/>"), 1, false},
    };
    for (const auto& c : cases) {
        plat::LogCapture log;
        auto scene = plat::parseSvg(c.svg);
        ASSERT_TRUE(scene) << c.what;
        EXPECT_EQ(scene->shapes.size(), c.shapes) << c.what;
        EXPECT_EQ(log.contains(plat::LogLevel::Warning, "far outside the drawing; shape skipped"), c.skipped)
            << c.what;
    }
}

TEST(HostileSvgValues, GarbageNumbersAreSkippedWithAWarning) {
    plat::LogCapture log;
    auto scene =
        plat::parseSvg(wrap("<rect width='abc' height='10'/>"   // no width: not drawn
                            "<rect width='1e999' height='10'/>" // overflow: not a number
                            "<rect width='nan' height='10'/>"
                            "<rect width='10' height='10' transform='rotate(x)'/>" // bad transform: ignored
                            "<path d='M0 0 L10 0 L10 10 Lx 5 L0 10 Z'/>"           // drawn up to the error
                            "<path d='M 0 0 L 1e40 0 L 1e40 1e40 Z'/>" // beyond float range: stops there
                            "<circle r='5' fill='#zzz' stroke-width='-1'/>"));
    ASSERT_TRUE(scene);
    ASSERT_EQ(scene->shapes.size(), 3u);
    EXPECT_TRUE(log.contains(plat::LogLevel::Warning, "invalid width"));
    EXPECT_TRUE(log.contains(plat::LogLevel::Warning, "invalid transform"));
    EXPECT_TRUE(log.contains(plat::LogLevel::Warning, "path data error"));
    EXPECT_TRUE(log.contains(plat::LogLevel::Warning, "invalid fill"));
    EXPECT_TRUE(log.contains(plat::LogLevel::Warning, "invalid stroke-width"));
    EXPECT_EQ(scene->shapes[1].subpaths.at(0).segments.size(), 2u);
    auto g = plat::tessellateSvg(*scene);
    ASSERT_TRUE(g);
    ASSERT_EQ(g->size(), 3u);
    EXPECT_NEAR(svgtest::triangleArea(*(*g)[1]), 50, 1e-3);
}

TEST(HostileSvgValues, ExtremeButValidGeometryStaysBounded) {
    // Radii and scales far beyond the drawing still give a bounded number of vertices.
    auto g = svgtest::tessellate(
        wrap("<circle r='3e38'/><path d='M0 0 C1e30 1e30 -1e30 1e30 0 0'/>"
             "<g transform='scale(1e30)'><rect width='1e30' height='1e30'/></g>"
             "<path d='M0 0 A1e-30 1e-30 0 0 1 1 1 Z' stroke='#000' stroke-width='1e30'/>"));
    size_t vertices = 0;
    for (const auto& geometry : g)
        vertices += geometry->vertices.size();
    EXPECT_LT(vertices, 200000u);
}

} // namespace
