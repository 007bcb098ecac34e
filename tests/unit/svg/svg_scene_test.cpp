// Scene structure: document order, fill-then-stroke geometries, fill references, skipped
// elements, viewport placement and the parse options.
#include "platform/log.h"
#include "svg_test_util.h"

using svgtest::bounds;
using svgtest::tessellate;
using svgtest::wrap;

namespace {

// Feeds small SVG documents to the parser and checks what comes out, either the scene's shapes and
// viewport or the geometries tessellated from them. Most checks go from wrap(), which adds the
// root element, through tessellate(), which parses and tessellates in one step; tests that look at
// the scene itself call plat::parseSvg directly. Placement is table driven: each PlacementCase
// holds a drawing, its options and the expected bounds, and one parameterised test body runs them
// all. Expected values are worked out by hand from SVG's rules, so a new case needs its own
// arithmetic.
TEST(SvgScene, GeometriesFollowDocumentOrderFillBeforeStroke) {
    // The capture has to exist before the parse, because the warnings checked at the end are
    // logged while tessellate() runs.
    plat::LogCapture log;
    auto g = tessellate(
        wrap("<rect id='a' width='10' height='10' fill='#010101'/>"
             "<g><circle id='b' cx='50' cy='50' r='5' fill='#020202' stroke='#ff0000' stroke-width='2'/>"
             "<text x='0' y='0'>skipped</text><text>again</text><image href='x.png'/></g>"
             "<line x1='0' y1='0' x2='10' y2='10' stroke='#000'/>"
             "<rect id='c' width='5' height='5' fill='#030303' style='display:none'/>"
             "<rect id='d' width='5' height='5' fill='none' stroke='#040404'/>"
             "<rect id='e' width='5' height='5' fill='#050505' visibility='hidden'/>"
             "<polygon id='f' points='0,0 10,0 10,10' fill='#060606'/>"));
    // The six are a's fill, b's fill, b's stroke, the line's stroke, d's stroke and f's fill. The
    // later loop indexes expected[] by position, so a wrong count must stop the test here.
    ASSERT_EQ(g.size(), 6u);
    struct Expect {
        // Red channel, used as a tag: each visible paint has a different red value, which makes a
        // swapped order show up.
        uint8_t r;
        bool fill;
        // Compared only for fills; the zeros in the stroke rows are fillers.
        size_t shapeIndex;
    };
    // Shapes in the scene: a, b, line, d, f (c is not displayed, e is hidden).
    const Expect expected[] = {{1, true, 0},  {2, true, 1},  {255, false, 0},
                               {0, false, 0}, {4, false, 0}, {6, true, 4}};
    for (size_t i = 0; i < g.size(); ++i) {
        EXPECT_EQ(plat::toColor32(g[i]->color).r, expected[i].r) << i;
        EXPECT_EQ(g[i]->fill.has_value(), expected[i].fill) << i;
        if (g[i]->fill) {
            // The index counts shapes, not geometries: f is the sixth geometry but has index 4,
            // after a, b, the line and d. A shape without a fill, such as d, still takes up an
            // index.
            EXPECT_EQ(g[i]->fill->shapeIndex, expected[i].shapeIndex) << i;
            EXPECT_EQ(g[i]->fill->paint.color, g[i]->color);
        }
        EXPECT_FALSE(g[i]->indices.empty());
        // Indices are read in threes, one triangle each, so a remainder would mean a broken
        // triangle.
        EXPECT_EQ(g[i]->indices.size() % 3, 0u);
    }
    // One warning per unsupported element kind, however often it appears.
    size_t textWarnings = 0;
    // Each log line adds 1 when it mentions the element and 0 otherwise, so the two text elements
    // above must give a total of 1.
    for (const auto& line : log.lines())
        textWarnings += line.text.find("<text>") != std::string::npos;
    EXPECT_EQ(textWarnings, 1u);
    EXPECT_TRUE(log.contains(plat::LogLevel::Warning, "<image>"));
}

TEST(SvgScene, FillReferenceKeepsTheParsedPaintWhenTheColourIsRewritten) {
    auto g = tessellate(wrap("<rect width='10' height='10' fill='#c86432' fill-rule='evenodd'/>"));
    ASSERT_EQ(g.size(), 1u);
    // Overwrites the drawn colour only. The paint held in the fill reference has to stay as
    // parsed, so #c86432 still reads back as 200, 100, 50.
    g[0]->color = {1, 1, 1, 1};
    ASSERT_TRUE(g[0]->fill);
    EXPECT_EQ(plat::toColor32(g[0]->fill->paint.color), (plat::Color32{200, 100, 50, 255}));
    EXPECT_EQ(g[0]->fill->paint.rule, plat::SvgFillRule::EvenOdd);
}

// One row of the placement table. Each drawing must yield a single geometry, because the test
// measures the first one and insists there are no others.
struct PlacementCase {
    const char* name;
    std::string svg;
    // An empty initialiser in the table means the parser's defaults.
    plat::SvgParseOptions options;
    plat::Rectf rectBounds; // where <rect id='r'> lands, scene units
    // Compared exactly, unlike rectBounds, which gets a tolerance of 1e-3.
    plat::Rectf viewport;
};

class SvgPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(SvgPlacement, PutsTheDrawingWhereSvgSays) {
    const PlacementCase& c = GetParam();
    // Parsed here rather than through the tessellate() helper, which returns only geometries and
    // would hide the scene's viewport.
    auto scene = plat::parseSvg(c.svg, c.options);
    ASSERT_TRUE(scene) << c.name;
    EXPECT_EQ(scene->viewport, c.viewport) << c.name;
    auto g = plat::tessellateSvg(*scene);
    ASSERT_TRUE(g && g->size() == 1u) << c.name;
    plat::Rectf b = bounds(*(*g)[0]);
    EXPECT_NEAR(b.x, c.rectBounds.x, 1e-3) << c.name;
    EXPECT_NEAR(b.y, c.rectBounds.y, 1e-3) << c.name;
    EXPECT_NEAR(b.width, c.rectBounds.width, 1e-3) << c.name;
    EXPECT_NEAR(b.height, c.rectBounds.height, 1e-3) << c.name;
}

// Twice as wide as high, so that a fit by width and a fit by height give different results in a
// square viewport.
const std::string kUnitSquare = "<rect id='r' width='100' height='50'/>";

// Meet takes the smaller scale: 200/100 = 2 against 200/50 = 4 gives a 200 by 100 drawing, and
// half of the spare 100 puts it at y = 50. Slice takes the larger, 100/50 = 2, so the drawing is
// 200 wide and runs past the 100 wide viewport, which is not clipped by default. In nestedSvg the
// scale is 50/10 = 5, turning 10 by 5 into 50 by 25. Two pixels per unit halve both the shape and
// the viewport.
INSTANTIATE_TEST_SUITE_P(
    Cases, SvgPlacement,
    ::testing::Values(
        PlacementCase{
            "plain", wrap(kUnitSquare, "width='200' height='100'"), {}, {0, 0, 100, 50}, {0, 0, 200, 100}},
        // y stays downwards: a rect at the top of the drawing has small y.
        PlacementCase{"yDown",
                      wrap("<rect width='10' height='10' y='0'/>", "width='100' height='100'"),
                      {},
                      {0, 0, 10, 10},
                      {0, 0, 100, 100}},
        PlacementCase{"viewBoxMeetCentres",
                      wrap(kUnitSquare, "width='200' height='200' viewBox='0 0 100 50'"),
                      {},
                      {0, 50, 200, 100},
                      {0, 0, 200, 200}},
        PlacementCase{
            "viewBoxXMinYMaxSlice",
            wrap(kUnitSquare,
                 "width='100' height='100' viewBox='0 0 100 50' preserveAspectRatio='xMinYMax slice'"),
            {},
            {0, 0, 200, 100},
            {0, 0, 100, 100}},
        PlacementCase{
            "viewBoxNone",
            wrap(kUnitSquare, "width='50' height='100' viewBox='0 0 100 50' preserveAspectRatio='none'"),
            {},
            {0, 0, 50, 100},
            {0, 0, 50, 100}},
        PlacementCase{"viewBoxOnly",
                      wrap(kUnitSquare, "viewBox='-10 -10 1024 1024'"),
                      {},
                      {10, 10, 100, 50},
                      {0, 0, 1024, 1024}},
        PlacementCase{"viewportOptionWhenNoSize",
                      wrap(kUnitSquare, "viewBox='0 0 100 100'"),
                      svgtest::parseOptions().viewport(200, 200),
                      {0, 0, 200, 100},
                      {0, 0, 200, 200}},
        PlacementCase{"pixelsPerUnit",
                      wrap(kUnitSquare, "width='200' height='100'"),
                      svgtest::parseOptions().pixelsPerUnit(2),
                      {0, 0, 50, 25},
                      {0, 0, 100, 50}},
        PlacementCase{"inchesAtDefaultDpi",
                      wrap("<rect id='r' width='1in' height='0.5in'/>", "width='1in' height='1in'"),
                      {},
                      {0, 0, 96, 48},
                      {0, 0, 96, 96}},
        PlacementCase{"inchesAtGivenDpi",
                      wrap("<rect id='r' width='1in' height='72pt'/>", "width='2in' height='2in'"),
                      svgtest::parseOptions().dpi(72),
                      {0, 0, 72, 72},
                      {0, 0, 144, 144}},
        PlacementCase{"percentOfViewport",
                      wrap("<rect id='r' x='10%' width='50%' height='25%'/>", "width='200' height='100'"),
                      {},
                      {20, 0, 100, 25},
                      {0, 0, 200, 100}},
        PlacementCase{"nestedSvg",
                      wrap("<svg x='10' y='20' width='50' height='50' viewBox='0 0 10 10'><rect width='10' "
                           "height='5'/></svg>"),
                      {},
                      {10, 20, 50, 25},
                      {0, 0, 100, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

// The circle's centre lies on the right edge of the viewport, x = 100, so clipping must remove
// exactly half of it.
TEST(SvgScene, ClippingToTheViewportCutsTrianglesAtItsEdge) {
    std::string svg = wrap("<circle cx='100' cy='50' r='40'/>", "width='100' height='100'");
    auto unclipped = tessellate(svg);
    auto clipped = tessellate(svg, {}, svgtest::parseOptions().clip());
    ASSERT_EQ(unclipped.size(), 1u);
    ASSERT_EQ(clipped.size(), 1u);
    // The true edge is at 100 + 40 = 140; the bound is a little lower because a flattened circle
    // may fall short of it.
    EXPECT_GT(bounds(*unclipped[0]).xMax(), 139);
    EXPECT_LE(bounds(*clipped[0]).xMax(), 100.0f);
    // Comparing with half of the unclipped area, not with pi * r * r / 2, keeps the flattening
    // error out of the check.
    EXPECT_NEAR(svgtest::triangleArea(*clipped[0]), svgtest::triangleArea(*unclipped[0]) / 2, 1);
}

TEST(SvgScene, UseAndSymbolInstantiateTheirTargetsWithInheritedStyle) {
    auto scene = plat::parseSvg(wrap("<defs><g id='pair'><rect width='1' height='1'/><rect x='2' width='1' "
                                     "height='1' fill='#00f'/></g></defs>"
                                     "<use href='#pair' fill='#f00' transform='translate(10 0)'/>"
                                     "<use href='#pair' x='20'/>"
                                     "<use href='#nowhere'/>"));
    ASSERT_TRUE(scene);
    // Two valid uses of a group of two rects give four shapes. The group inside defs draws nothing
    // by itself, and the unknown target adds no shape without failing the parse.
    ASSERT_EQ(scene->shapes.size(), 4u);
    // The first rect has no fill of its own and takes red from its use; the second keeps its own
    // blue.
    EXPECT_EQ(plat::toColor32(scene->shapes[0].fill->color), (plat::Color32{255, 0, 0, 255}));
    EXPECT_EQ(plat::toColor32(scene->shapes[1].fill->color), (plat::Color32{0, 0, 255, 255}));
    // The second use sets no fill, so the same rect falls back to SVG's default black. The first
    // use's red must not stick to the shared target.
    EXPECT_EQ(plat::toColor32(scene->shapes[2].fill->color), (plat::Color32{0, 0, 0, 255}));
    EXPECT_FLOAT_EQ(scene->shapes[0].transform.e, 10);
    // The use's x becomes a translation of 20. The rect's own x of 2 stays out of the transform,
    // otherwise this would be 22.
    EXPECT_FLOAT_EQ(scene->shapes[3].transform.e, 20);
}

} // namespace
