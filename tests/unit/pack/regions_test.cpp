// How artwork becomes regions: SVG's fill rules, one region per connected area of one colour,
// holes and look-alike colours found, and messages that lead the artist to the element.
#include "platform/png.h"
#include "platform/svg.h"
#include "tools/pack/Artwork.h"
#include "tools/pack/Picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace {

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(TINTORA_TEST_DATA_DIR) + "/pack/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

pack::Picture make(const std::string& name) {
    pack::Picture pic;
    std::string error;
    EXPECT_TRUE(pack::makePicture(fixture(name), "t", pack::BothForms, pic, error, name)) << error;
    return pic;
}

// The region holding canvas pixel (x, y), rows down: index + 1, 0 for none.
int32_t regionAt(const pack::Picture& pic, int x, int y) {
    return pic.regionMap[size_t(y) * 1024 + x];
}

bool anyContains(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines)
        s += l + "\n";
    return s;
}

// The pure-vector form must read back in the game: every region binds to one shape.
void expectVectorFormBinds(const pack::Picture& pic) {
    std::optional<plat::SvgScene> scene = plat::parseSvg(pic.keySvg);
    ASSERT_TRUE(scene);
    std::optional<std::vector<plat::SvgGeometryPtr>> geometry = plat::tessellateSvg(*scene);
    ASSERT_TRUE(geometry);
    std::set<uint32_t> fills;
    for (const plat::SvgGeometryPtr& g : *geometry) {
        if (g->fill) {
            const plat::Color32 c = plat::toColor32(g->fill->paint.color);
            fills.insert(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
        }
    }
    for (const pack::RegionInfo& r : pic.regions)
        EXPECT_TRUE(fills.contains(uint32_t(r.key.r) << 16 | uint32_t(r.key.g) << 8 | r.key.b))
            << "no shape in key colour for the region at " << r.labelX << "," << r.labelY;
}

TEST(SvgFillRules, AnOpenFilledPathIsFilledAsIfClosed) {
    const pack::Picture pic = make("open_path.svg");
    ASSERT_EQ(pic.regions.size(), 2u);
    const int32_t inside = regionAt(pic, 512, 512);
    ASSERT_NE(inside, 0);
    EXPECT_EQ(pic.regions[inside - 1].color, (plat::Color32{0xe6, 0x39, 0x46, 255}));
    // The open side (x = 20 user units) is filled up to the closing edge all the same.
    EXPECT_EQ(regionAt(pic, 215, 512), inside);
    EXPECT_NE(regionAt(pic, 195, 512), inside);
    expectVectorFormBinds(pic);
}

TEST(SvgFillRules, LinesAndPolylinesAreStrokesUnlessGivenAFill) {
    const pack::Picture pic = make("line_fills.svg");
    // The background above and below the line, and the wedge with its explicit fill.
    ASSERT_EQ(pic.regions.size(), 3u) << joined(pic.report.notes);
    const int32_t wedge = regionAt(pic, 512, 850);
    ASSERT_NE(wedge, 0);
    EXPECT_EQ(pic.regions[wedge - 1].color, (plat::Color32{0x2a, 0x9d, 0x8f, 255}));
    // Inside the zigzag's bend: no black wedge, the background shows.
    EXPECT_EQ(pic.lineMask[size_t(200) * 1024 + 512], 0);
    EXPECT_EQ(pic.regions[regionAt(pic, 512, 200) - 1].color, (plat::Color32{0xf4, 0xe3, 0xc1, 255}));
    // The coloured line is still line art: it parts the background.
    EXPECT_EQ(pic.lineMask[size_t(512) * 1024 + 100], 1);
    EXPECT_NE(regionAt(pic, 100, 300), regionAt(pic, 100, 700));
}

TEST(RegionsOfOneColour, TouchingShapesOfOneColourAreOneRegion) {
    const pack::Picture pic = make("shared_colour.svg");
    ASSERT_EQ(pic.regions.size(), 1u);
    EXPECT_EQ(pic.regions[0].shapes.size(), 2u);
    EXPECT_EQ(pic.regions[0].pixels, 1024 * 1024);
    EXPECT_TRUE(anyContains(pic.report.notes, "share the colour #3366cc and touch: one region"))
        << joined(pic.report.notes);
    expectVectorFormBinds(pic);
}

TEST(RegionsOfOneColour, ALineAcrossAShapeMakesTwoRegions) {
    const pack::Picture pic = make("split_by_line.svg");
    ASSERT_EQ(pic.regions.size(), 2u);
    const pack::RegionInfo &a = pic.regions[0], &b = pic.regions[1];
    EXPECT_EQ(a.color, b.color);
    EXPECT_EQ(a.colorId, b.colorId);
    EXPECT_NE(std::make_pair(a.labelX, a.labelY), std::make_pair(b.labelX, b.labelY));
    // Each label lies in its own piece, on opposite sides of the line.
    EXPECT_EQ(regionAt(pic, a.labelX, a.labelY), 1);
    EXPECT_EQ(regionAt(pic, b.labelX, b.labelY), 2);
    EXPECT_NE(regionAt(pic, 512, 100), regionAt(pic, 512, 900));
    // The paint under the line belongs to a region, so the recolour map has no gap there.
    EXPECT_NE(regionAt(pic, 512, 512), 0);
    EXPECT_TRUE(
        anyContains(pic.report.notes, "<rect id=\"field\"> (line 2) is cut by line art into 2 regions"))
        << joined(pic.report.notes);
    expectVectorFormBinds(pic);
    // Both pieces are drawn as their own outlines in the pure-vector drawing.
    EXPECT_NE(pic.keySvg.find(pack::hexColor(a.key)), std::string::npos);
    EXPECT_NE(pic.keySvg.find(pack::hexColor(b.key)), std::string::npos);
}

TEST(Holes, BareCanvasIsFoundAndGivenARegion) {
    const pack::Picture pic = make("hole.svg");
    // The lens between sky and hill touches both: a white region of its own. The pond is
    // surrounded by the hill alone: it joins the hill.
    ASSERT_EQ(pic.report.holes.size(), 2u) << joined(pic.report.holes);
    EXPECT_TRUE(anyContains(pic.report.holes, "hole.svg: "));
    EXPECT_TRUE(anyContains(pic.report.holes, "made a white region of their own"));
    EXPECT_TRUE(anyContains(pic.report.holes, "given to <path id=\"hill\"> (line 5)"))
        << joined(pic.report.holes);
    const int32_t lens = regionAt(pic, 512, 680);
    ASSERT_NE(lens, 0);
    EXPECT_TRUE(pic.regions[lens - 1].hole);
    EXPECT_EQ(pic.regions[lens - 1].color, pack::UncolouredWhite);
    const int32_t hill = regionAt(pic, 512, 950);
    EXPECT_EQ(regionAt(pic, 307, 870), hill); // the middle of the pond
    // No canvas pixel is left without a region or line art.
    for (size_t p = 0; p < pic.regionMap.size(); ++p)
        ASSERT_TRUE(pic.regionMap[p] != 0 || pic.lineMask[p]) << "pixel " << p % 1024 << "," << p / 1024;
    EXPECT_GT(pic.report.holePixels, 0);
    // Our own art may not have them.
    EXPECT_TRUE(anyContains(pic.report.refusals(), "belong to no shape"));
    expectVectorFormBinds(pic);
}

TEST(Holes, AWideViewBoxGetsABackgroundRegion) {
    const pack::Picture pic = make("letterbox.svg");
    // 200 × 100 fits the canvas as 1024 × 512: 256 rows above and below are bare.
    ASSERT_EQ(pic.report.holes.size(), 2u) << joined(pic.report.holes);
    EXPECT_TRUE(anyContains(pic.report.holes, "262144 canvas pixels"));
    EXPECT_TRUE(anyContains(pic.report.holes, "reaches the canvas edge"));
    EXPECT_EQ(pic.report.holePixels, 2 * 1024 * 256);
    const int32_t top = regionAt(pic, 10, 10);
    ASSERT_NE(top, 0);
    EXPECT_TRUE(pic.regions[top - 1].hole);
    EXPECT_EQ(pic.regions[top - 1].shapeIndex, pack::NoShape);
    expectVectorFormBinds(pic);
}

TEST(LookalikeColours, AColourCloseToUncolouredWhiteIsReported) {
    const pack::Picture pic = make("near_white.svg");
    ASSERT_EQ(pic.report.nearWhite.size(), 1u);
    EXPECT_NE(pic.report.nearWhite[0].find("near_white.svg: colour 2 #fff6f0"), std::string::npos)
        << pic.report.nearWhite[0];
    EXPECT_NE(pic.report.nearWhite[0].find("<circle id=\"cloud\"> (line 3)"), std::string::npos)
        << pic.report.nearWhite[0];
    EXPECT_TRUE(anyContains(pic.report.refusals(), "looks unfilled"));
    // A clearly coloured picture has nothing of the kind.
    EXPECT_TRUE(make("split_by_line.svg").report.nearWhite.empty());
}

TEST(SvgReading, StyleBlocksWithClassSelectorsApply) {
    const pack::Picture pic = make("styled.svg");
    ASSERT_EQ(pic.regions.size(), 3u) << joined(pic.report.notes);
    auto colorAt = [&](int x, int y) { return pic.regions[regionAt(pic, x, y) - 1].color; };
    EXPECT_EQ(colorAt(512, 900), (plat::Color32{0x8a, 0xb1, 0x7d, 255}));
    // The style attribute wins over the class rule; the other circle takes the rule.
    EXPECT_EQ(colorAt(307, 307), (plat::Color32{0xe7, 0x6f, 0x51, 255}));
    EXPECT_EQ(colorAt(717, 307), (plat::Color32{0xff, 0xb7, 0x03, 255}));
    // The rule's stroke is line art around the circles.
    EXPECT_EQ(pic.lineMask[size_t(307) * 1024 + 717 - 102], 1);
    // What is not drawn is named with the file and the element.
    EXPECT_TRUE(anyContains(pic.report.warnings, "styled.svg: <text> (line 10): text is not drawn"))
        << joined(pic.report.warnings);
}

TEST(SvgReading, AClippedGroupIsCutToItsClipPath) {
    const pack::Picture pic = make("clipped_group.svg");
    const int32_t sun = regionAt(pic, 400, 512);
    ASSERT_NE(sun, 0);
    EXPECT_EQ(pic.regions[sun - 1].color, (plat::Color32{0xff, 0xb7, 0x03, 255}));
    // The right half of the circle lies outside the clip: the background shows there.
    EXPECT_EQ(pic.regions[regionAt(pic, 620, 512) - 1].color, (plat::Color32{0xf4, 0xe3, 0xc1, 255}));
    EXPECT_LE(pic.regions[sun - 1].xmax, 512);
    expectVectorFormBinds(pic);
    EXPECT_FALSE(anyContains(pic.report.warnings, "clip")) << joined(pic.report.warnings);
}

TEST(Messages, RefusalsNameTheFileAndWhatBuildWouldRefuse) {
    const pack::Picture pic = make("shared_colour.svg");
    // One region of one colour: too few of both for our albums.
    const std::vector<std::string> refusals = pic.report.refusals();
    EXPECT_TRUE(anyContains(refusals, "shared_colour.svg: 1 regions, not 15–250")) << joined(refusals);
    EXPECT_TRUE(anyContains(refusals, "shared_colour.svg: 1 colours, not 4–24")) << joined(refusals);
}

} // namespace
