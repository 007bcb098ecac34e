/*
 * Checks TextureInfo::SetSVGGeometry, which ties the regions of a pure-vector picture to
 * tessellated shapes by colour. A region is looked up by its ColorIndex, and shapes that repeat a
 * fill are given slightly shifted colours so that each has its own key. After a successful binding
 * the region shapes turn white and the shapes are stored in chunks of ten; a raster picture just
 * keeps the list. Most tests build shapes and regions by hand with the helpers, and the last one
 * runs a fixture drawing through parseSvg, tessellateSvg and CreatePureVector first.
 */
#include "model/TextureInfo.h"
#include "platform/log.h"
#include "platform/svg.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using Tintora1::Part;
using Tintora1::TextureInfo;

namespace {

// The colour a bound region shape must have once binding has succeeded.
constexpr plat::ColorF white{1, 1, 1, 1};
constexpr plat::ColorF black{0, 0, 0, 1};

// The shape colour and the fill colour are set alike. The presence of `fill` is what tells this
// shape from one made by strokeShape.
plat::SvgGeometryPtr fillShape(plat::Color32 colour) {
    auto geometry = std::make_shared<plat::SvgGeometry>();
    geometry->color = plat::toColorF(colour);
    geometry->fill = plat::SvgFillReference{0, plat::SvgFill{geometry->color}};
    return geometry;
}

// `fill` stays empty, as for an outline, so the shape has a colour but offers no region fill.
plat::SvgGeometryPtr strokeShape(plat::Color32 colour) {
    auto geometry = std::make_shared<plat::SvgGeometry>();
    geometry->color = plat::toColorF(colour);
    return geometry;
}

// ColorIndex is the lookup key here, not the visible colour, and it must equal the shape's colour
// or the variant given to it. PartId is free for a test to use as a marker.
Part keyed(int id, plat::Color32 key) {
    Part part;
    part.PartId = id;
    part.ColorIndex = key;
    return part;
}

// IsPureVector is what sends SetSVGGeometry down the binding path; without it the shapes are only
// stored.
TextureInfo pureVector(std::vector<Part> parts) {
    TextureInfo info;
    info.Name = "vector";
    info.IsPureVector = true;
    info.PartsList = std::move(parts);
    return info;
}

std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(TINTORA_TEST_DATA_DIR) + "/model/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(SetSVGGeometry, RepeatedFillsGetVariantsMovingTowardsTheMiddle) {
    // Row by row, keys[i] is the colour under which fills[i] must be found. Repeats count in
    // binary over red, green and blue: the 1st shifts red, the 2nd green, the 3rd both, the 4th
    // blue. A channel above 128 shifts down and others shift up, so (200,100,50) gives
    // (199,100,50), then (200,101,50). Seven repeats use up the steps of 1, and the eighth moves
    // red by 2, from 10 to 12. In the row with a variant in use, (199,100,50) belongs to the
    // second shape, so the third goes on to (200,101,50).
    const struct {
        const char* what;
        std::vector<plat::Color32> fills;
        std::vector<plat::Color32> keys;
    } cases[] = {
        {"five shapes of one colour",
         {{200, 100, 50, 255},
          {200, 100, 50, 255},
          {200, 100, 50, 255},
          {200, 100, 50, 255},
          {200, 100, 50, 255}},
         {{200, 100, 50, 255},
          {199, 100, 50, 255},
          {200, 101, 50, 255},
          {199, 101, 50, 255},
          {200, 100, 51, 255}}},
        {"channels of 128 or less move up",
         {{100, 100, 100, 255}, {100, 100, 100, 255}},
         {{100, 100, 100, 255}, {101, 100, 100, 255}}},
        {"128 moves up, 129 moves down",
         {{128, 129, 0, 255}, {128, 129, 0, 255}, {128, 129, 0, 255}},
         {{128, 129, 0, 255}, {129, 129, 0, 255}, {128, 128, 0, 255}}},
        {"a variant already in use is skipped",
         {{200, 100, 50, 255}, {199, 100, 50, 255}, {200, 100, 50, 255}},
         {{200, 100, 50, 255}, {199, 100, 50, 255}, {200, 101, 50, 255}}},
        {"the ninth shape gets the offset 2",
         std::vector<plat::Color32>(9, {10, 20, 30, 255}),
         {{10, 20, 30, 255},
          {11, 20, 30, 255},
          {10, 21, 30, 255},
          {11, 21, 30, 255},
          {10, 20, 31, 255},
          {11, 20, 31, 255},
          {10, 21, 31, 255},
          {11, 21, 31, 255},
          {12, 20, 30, 255}}},
    };
    for (const auto& c : cases) {
        std::vector<plat::SvgGeometryPtr> shapes;
        std::vector<Part> parts;
        for (size_t i = 0; i < c.fills.size(); ++i) {
            shapes.push_back(fillShape(c.fills[i]));
            // Regions listed backwards: binding goes by colour, not by order.
            parts.insert(parts.begin(), keyed(static_cast<int>(i), c.keys[i]));
        }
        TextureInfo info = pureVector(parts);
        ASSERT_TRUE(info.SetSVGGeometry(shapes)) << c.what;
        for (const Part& part : info.PartsList) {
            // PartId carries the index of the shape the region was made for, which lets the check
            // find the right shape although the regions are in reverse order.
            const size_t i = static_cast<size_t>(part.PartId);
            EXPECT_EQ(part.Geom, shapes[i]) << c.what << ", region " << i;
            EXPECT_EQ(part.GeomIndex, part.PartId) << c.what;
        }
    }
}

TEST(SetSVGGeometry, ResetsRegionShapesToWhiteAndChunksEveryGeometry) {
    std::vector<plat::SvgGeometryPtr> shapes;
    std::vector<Part> parts;
    for (int i = 0; i < 25; ++i) {
        // Indexes 5 and 17 become black fills, 11 and 23 red strokes, and none of these four gets
        // a region. The other 21 shapes do.
        if (i % 6 == 5) {
            shapes.push_back(i % 12 == 5 ? fillShape({0, 0, 0, 255}) : strokeShape({255, 0, 0, 255}));
        } else {
            // The red channel holds the index, so no two region fills are equal and no variant
            // colours come into play.
            const plat::Color32 colour{static_cast<uint8_t>(i), 40, 60, 255};
            shapes.push_back(fillShape(colour));
            parts.push_back(keyed(i, colour));
        }
    }
    TextureInfo info = pureVector(parts);
    ASSERT_TRUE(info.SetSVGGeometry(shapes));
    for (int i = 0; i < 25; ++i) {
        // Shapes with a region end up white, while the black fills and red strokes keep the colour
        // they came with.
        const plat::ColorF expected = i % 6 != 5 ? white : i % 12 == 5 ? black : plat::ColorF{1, 0, 0, 1};
        EXPECT_EQ(shapes[i]->color, expected) << i;
    }
    ASSERT_TRUE(info.List_PureVectorGeometrys);
    const auto& chunks = *info.List_PureVectorGeometrys;
    // 25 shapes give chunks of 10, 10 and 5. Shapes without a region are counted too and the order
    // is kept, so chunk 1 slot 3 is shape 13 and chunk 2 slot 4 is shape 24.
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].size(), 10u);
    EXPECT_EQ(chunks[1].size(), 10u);
    ASSERT_EQ(chunks[2].size(), 5u);
    EXPECT_EQ(chunks[1][3], shapes[13]);
    EXPECT_EQ(chunks[2][4], shapes[24]);
    EXPECT_FALSE(info.SVGGeometry);
}

TEST(SetSVGGeometry, RasterPicturesKeepTheListAndTheColours) {
    TextureInfo info;
    info.PartsList = {keyed(0, {1, 2, 3, 255})};
    // Both shapes have the region's key as their colour. In a pure-vector picture this would bind
    // the first and shift the second; here neither happens.
    const std::vector<plat::SvgGeometryPtr> shapes{fillShape({1, 2, 3, 255}), fillShape({1, 2, 3, 255})};
    ASSERT_TRUE(info.SetSVGGeometry(shapes));
    ASSERT_TRUE(info.SVGGeometry);
    EXPECT_EQ(*info.SVGGeometry, shapes);
    EXPECT_EQ(shapes[1]->color, plat::toColorF({1, 2, 3, 255}));
    EXPECT_FALSE(info.PartsList[0].Geom);
    EXPECT_FALSE(info.List_PureVectorGeometrys);
}

TEST(SetSVGGeometry, ARegionWithoutAShapeFailsTheBinding) {
    const std::vector<plat::SvgGeometryPtr> shapes{fillShape({10, 10, 10, 255}),
                                                   fillShape({20, 20, 20, 255})};
    // Regions are bound in list order: region 0 finds shape 1, region 1 has no shape for 30 and
    // stops the run, and region 2 is not reached although its shape exists.
    TextureInfo info =
        pureVector({keyed(0, {20, 20, 20, 255}), keyed(1, {30, 30, 30, 255}), keyed(2, {10, 10, 10, 255})});
    // A recognisable earlier result is planted so that the test can tell an untouched list from a
    // rebuilt or cleared one.
    const std::vector<std::vector<plat::SvgGeometryPtr>> earlier{{fillShape({1, 1, 1, 255})}};
    info.List_PureVectorGeometrys = earlier;
    plat::LogCapture log;
    // A caller that gets false is left with a partly bound picture: some regions have shapes, and
    // the shapes still have their original colours.
    EXPECT_FALSE(info.SetSVGGeometry(shapes));
    EXPECT_TRUE(log.contains(plat::LogLevel::Error, "!GeoDict.ContainsKey(item.ColorIndex)"));
    EXPECT_EQ(info.PartsList[0].Geom, shapes[1]) << "regions bound before the failure keep their shape";
    EXPECT_FALSE(info.PartsList[2].Geom);
    EXPECT_EQ(info.List_PureVectorGeometrys, earlier) << "the chunks are not rebuilt";
    EXPECT_EQ(shapes[0]->color, plat::toColorF({10, 10, 10, 255})) << "no reset after a failure";
}

TEST(SetSVGGeometry, AShapeFilledInAnEarlierVariantColourStillGetsAColourOfItsOwn) {
    // The second shape repeats 50,50,50 and takes the variant 51,50,50. That is the very fill of
    // the third and fourth shapes, so these find their own colour in use and must move on as well.
    const std::vector<plat::SvgGeometryPtr> shapes{fillShape({50, 50, 50, 255}), fillShape({50, 50, 50, 255}),
                                                   fillShape({51, 50, 50, 255}),
                                                   fillShape({51, 50, 50, 255})};
    TextureInfo info = pureVector({keyed(0, {50, 50, 50, 255})});
    plat::LogCapture log;
    // Only one region exists for four shapes. A shape without a region is no error, unlike a
    // region without a shape.
    ASSERT_TRUE(info.SetSVGGeometry(shapes));
    EXPECT_TRUE(log.contains(plat::LogLevel::Warning, "a variant colour of an earlier shape"));
    EXPECT_EQ(info.PartsList[0].Geom, shapes[0]);
}

TEST(SetSVGGeometry, BindsTheShapesOfARealDrawing) {
    const std::optional<plat::SvgScene> scene = plat::parseSvg(readFixture("repeated_fills.svg"));
    ASSERT_TRUE(scene);
    const std::optional<std::vector<plat::SvgGeometryPtr>> geometry = plat::tessellateSvg(*scene);
    ASSERT_TRUE(geometry);
    // Backdrop, square fill + stroke, circle, triangle, bar, polygon fill + stroke.
    ASSERT_EQ(geometry->size(), 8u);

    const auto info = TextureInfo::CreatePureVector("drawing", readFixture("repeated_fills.json"),
                                                    readFixture("repeated_fills.svg"), {}, true);
    ASSERT_TRUE(info);
    ASSERT_EQ(info->PartsList.size(), 5u);
    ASSERT_TRUE(info->SetSVGGeometry(*geometry));

    const struct {
        // geomIndex is the position in the list of eight shapes, where outlines take up places
        // too: the square's outline is shape 2 and the circle follows as 3. Region 0 binds to
        // shape 4, so region order and drawing order differ. The ids skip 2 because a PartId is
        // the position of the record in the array, not in PartsList.
        int partId, colorId, geomIndex;
    } expected[] = {{0, 1, 4}, {1, 2, 1}, {3, 2, 3}, {4, 2, 5}, {5, 1, 6}};
    for (size_t i = 0; i < 5; ++i) {
        const Part& part = info->PartsList[i];
        EXPECT_EQ(part.PartId, expected[i].partId);
        EXPECT_EQ(part.ColorId, expected[i].colorId) << part.PartId;
        EXPECT_EQ(part.GeomIndex, expected[i].geomIndex) << part.PartId;
        EXPECT_EQ(part.Geom, (*geometry)[expected[i].geomIndex]) << part.PartId;
        // Checked before the colour is read through Geom, and it also shows that the region got a
        // filled shape and not an outline.
        ASSERT_TRUE(part.Geom && part.Geom->fill) << part.PartId;
        EXPECT_EQ(part.Geom->color, white) << part.PartId;
    }
    EXPECT_EQ((*geometry)[0]->color, black) << "black backdrop";
    EXPECT_EQ((*geometry)[2]->color, black) << "black outline";
    EXPECT_EQ((*geometry)[7]->color, (plat::ColorF{1, 0, 0, 1})) << "red outline";
    ASSERT_TRUE(info->List_PureVectorGeometrys);
    // Eight shapes are fewer than ten, so a single chunk holds the whole list.
    ASSERT_EQ(info->List_PureVectorGeometrys->size(), 1u);
    EXPECT_EQ(info->List_PureVectorGeometrys->front(), *geometry);
}
