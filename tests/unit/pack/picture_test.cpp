// The picture forms made from artwork: both forms describe the same regions, read back
// with the game's own readers, bind to their shapes and carry labels inside them.
#include "app/services/JsonParserManager.h"
#include "model/TextureInfo.h"
#include "model/TextureInfoReader.h"
#include "platform/png.h"
#include "platform/svg.h"
#include "tools/pack/Artwork.h"
#include "tools/pack/CanvasRaster.h"
#include "tools/pack/ColorDistance.h"
#include "tools/pack/Picture.h"

#include <gtest/gtest.h>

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

struct PairHash {
    size_t operator()(const std::pair<int, int>& p) const {
        return size_t(p.first) * 4099 + size_t(p.second);
    }
};

class OverlapPicture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        picture_ = new pack::Picture;
        std::string error;
        ASSERT_TRUE(pack::makePicture(fixture("overlap.svg"), "overlap", pack::BothForms, *picture_, error))
            << error;
        ASSERT_TRUE(plat::decodePng(picture_->recolorPng, *recolor_, error)) << error;
    }
    static void TearDownTestSuite() {
        delete picture_;
        picture_ = nullptr;
        delete recolor_;
        recolor_ = nullptr;
    }
    // The region made from the artwork shape with this id.
    static const pack::RegionInfo& region(size_t shapeIndex) {
        for (const pack::RegionInfo& r : picture_->regions) {
            if (r.shapeIndex == shapeIndex)
                return r;
        }
        ADD_FAILURE() << "no region for shape " << shapeIndex;
        return picture_->regions.front();
    }
    // Recolour-map pixel at canvas (x, y) with rows counted downwards.
    static plat::Color32 recolorAt(int x, int y) {
        const uint8_t* p = &recolor_->pixels[(size_t(plat::Board::flipRow(y)) * plat::Board::size + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    static pack::Picture* picture_;
    static inline plat::Image* recolor_ = new plat::Image;
};
pack::Picture* OverlapPicture::picture_ = nullptr;

TEST_F(OverlapPicture, RasterMasksAndRecolourMapDescribeTheSameRegions) {
    std::string error;
    std::shared_ptr<Tintora1::TextureInfo> info =
        Tintora1::JsonParserManager::ParseTextureInfo(picture_->rasterDocument, &error);
    ASSERT_TRUE(info) << error;
    EXPECT_EQ(info->TexWidth, 1024);
    ASSERT_TRUE(info->ParseParts());
    // Six: the ring parts the background into what lies around it and what lies inside.
    ASSERT_EQ(info->PartsList.size(), 6u);
    // Every recolour-map pixel, grouped by key colour (both images count rows upwards).
    std::map<uint32_t, std::set<std::pair<int, int>>> byKey;
    for (int y = 0; y < 1024; ++y) {
        for (int x = 0; x < 1024; ++x) {
            const uint8_t* p = &recolor_->pixels[(size_t(y) * 1024 + x) * 4];
            if (p[3])
                byKey[uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]].insert({x, y});
        }
    }
    for (size_t i = 0; i < info->PartsList.size(); ++i) {
        const Tintora1::Part& part = info->PartsList[i];
        std::set<std::pair<int, int>> mask;
        for (const Tintora1::Vec2& v : *part.PixelsVectors)
            mask.insert({v.x, v.y});
        const plat::Color32 key = picture_->regions[i].key;
        EXPECT_EQ(mask, byKey[uint32_t(key.r) << 16 | uint32_t(key.g) << 8 | key.b]) << "region " << i;
        EXPECT_TRUE(mask.contains({part.CenterPoint.x, part.CenterPoint.y})) << "label of region " << i;
    }
    // The card (200 x 100) loses the 50 x 50 corner the later patch paints over.
    EXPECT_EQ(region(1).pixels, 200 * 100 - 50 * 50);
    EXPECT_EQ(region(2).pixels, 100 * 100);
}

TEST_F(OverlapPicture, VectorRegionsBindToTheirKeyColouredShapes) {
    std::string error;
    std::shared_ptr<Tintora1::TextureInfo> info = Tintora1::TextureInfo::CreatePureVector(
        "overlap", picture_->regionArray, picture_->keySvg, picture_->recolorPng, true, &error);
    ASSERT_TRUE(info) << error;
    ASSERT_EQ(info->PartsList.size(), picture_->regions.size());
    std::optional<plat::SvgScene> scene = plat::parseSvg(picture_->keySvg);
    ASSERT_TRUE(scene);
    plat::SvgTessellationOptions options;
    options.samplingStepSize = 0.1f;
    std::optional<std::vector<plat::SvgGeometryPtr>> geometry = plat::tessellateSvg(*scene, options);
    ASSERT_TRUE(geometry);
    ASSERT_TRUE(info->SetSVGGeometry(*geometry));
    for (const Tintora1::Part& part : info->PartsList) {
        ASSERT_TRUE(part.Geom) << "region " << part.PartId;
        ASSERT_TRUE(part.Geom->fill);
        EXPECT_EQ(plat::toColor32(part.Geom->fill->paint.color), part.ColorIndex) << "region " << part.PartId;
        EXPECT_EQ(recolorAt(part.CenterPoint.x, part.CenterPoint.y), part.ColorIndex)
            << "label of " << part.PartId;
    }
    // Palette numbers follow first appearance; the artwork colour becomes the fill colour.
    // The two background pieces come first, then the card.
    EXPECT_EQ(info->PartsList[0].PartColor, info->PartsList[1].PartColor);
    EXPECT_EQ(info->PartsList[1].ColorId, 1);
    EXPECT_EQ(info->PartsList[2].PartColor, (plat::Color32{0x2a, 0x9d, 0x8f, 255}));
    EXPECT_EQ(info->PartsList[2].ColorId, 2);
}

TEST_F(OverlapPicture, LabelsSitInsideRingsAndCShapes) {
    for (size_t shape : {3u, 4u}) {
        const pack::RegionInfo& r = region(shape);
        const int cx = (r.xmin + r.xmax) / 2, cy = (r.ymin + r.ymax) / 2;
        // The middle of the box is outside both shapes, so a box-centre label would be wrong.
        EXPECT_NE(recolorAt(cx, cy), r.key) << "shape " << shape;
        EXPECT_EQ(recolorAt(r.labelX, r.labelY), r.key) << "shape " << shape;
        EXPECT_GE(r.radius, 20) << "shape " << shape;
    }
    // The black bar is line art: no region owns its pixels' tappable area.
    EXPECT_EQ(picture_->lineMask[size_t(705) * 1024 + 750], 1);
}

TEST(PictureRegions, HiddenAndTooSmallShapesMakeNoRegion) {
    pack::Picture pic;
    std::string error;
    ASSERT_TRUE(pack::makePicture(fixture("tiny.svg"), "tiny", pack::BothForms, pic, error)) << error;
    EXPECT_EQ(pic.regions.size(), 2u);
    ASSERT_EQ(pic.report.notes.size(), 2u);
    auto noted = [&](const std::string& text) {
        return std::any_of(pic.report.notes.begin(), pic.report.notes.end(),
                           [&](const std::string& n) { return n.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(noted("<rect id=\"hidden\"> (line 3) is hidden by later shapes")) << pic.report.notes[0];
    EXPECT_TRUE(noted("<rect id=\"sliver\"> (line 5) at (511, 100) is too small to tap"))
        << pic.report.notes[1];
    EXPECT_TRUE(noted("merged into"));
    // A hidden shape leaves the pure-vector drawing: nothing could ever colour it.
    size_t paths = 0;
    for (size_t at = pic.keySvg.find("<path"); at != std::string::npos; at = pic.keySvg.find("<path", at + 1))
        ++paths;
    EXPECT_EQ(paths, 3u);
    // The sliver's pixels belong to a region now, and its shape joins the line art.
    EXPECT_NE(pic.regionMap[size_t(300) * 1024 + 512], 0);
    EXPECT_NE(pic.keySvg.find("fill=\"#000000\""), std::string::npos);
    EXPECT_GE(pic.report.minRadius, pack::MinTapRadius);
}

TEST(PictureColours, LookalikeColoursAreReported) {
    pack::Picture pic;
    std::string error;
    ASSERT_TRUE(pack::makePicture(fixture("close_colours.svg"), "close", pack::BothForms, pic, error))
        << error;
    ASSERT_EQ(pic.report.closeColours.size(), 1u);
    EXPECT_NE(pic.report.closeColours[0].find("#3366cc"), std::string::npos);
    EXPECT_LT(pic.report.minDeltaE, pack::MinDistinctDeltaE);
}

TEST(PictureColours, DeltaEMatchesKnownValues) {
    struct Case {
        plat::Color32 a, b;
        double expected;
    };
    const Case cases[] = {
        {{255, 255, 255, 255}, {0, 0, 0, 255}, 100.0},
        {{255, 0, 0, 255}, {255, 0, 0, 255}, 0.0},
        {{255, 0, 0, 255}, {0, 0, 255, 255}, 176.3}, // sRGB red vs blue, ΔE76
    };
    for (const Case& c : cases)
        EXPECT_NEAR(pack::deltaE(c.a, c.b), c.expected, 0.2);
}

TEST(PictureColours, DichromatSimulationTellsWhichPairsMergeForWhom) {
    struct Case {
        plat::Color32 a, b;
        pack::Deficiency merges; // the one deficiency under which the pair is closer than ΔE 10
    };
    // Each pair is far apart in normal vision (ΔE > 40) and under the other two deficiencies.
    const Case cases[] = {
        {{40, 110, 10, 255}, {210, 90, 20, 255}, pack::Deficiency::Protanopia},
        {{190, 70, 160, 255}, {20, 150, 170, 255}, pack::Deficiency::Deuteranopia},
        {{90, 250, 20, 255}, {50, 250, 140, 255}, pack::Deficiency::Tritanopia},
    };
    for (const Case& c : cases) {
        EXPECT_GT(pack::deltaE(c.a, c.b), 40.0);
        for (pack::Deficiency d : pack::AllDeficiencies) {
            const double seen = pack::deltaE(pack::simulate(c.a, d), pack::simulate(c.b, d));
            if (d == c.merges)
                EXPECT_LT(seen, pack::MinDistinctDeltaE) << pack::deficiencyName(d);
            else
                EXPECT_GT(seen, 20.0) << pack::deficiencyName(d);
        }
    }
    // Greys stay greys: the matrices keep white, black and mid grey (rows sum to 1).
    for (pack::Deficiency d : pack::AllDeficiencies)
        for (uint8_t v : {uint8_t{0}, uint8_t{128}, uint8_t{255}}) {
            const plat::Color32 g = pack::simulate({v, v, v, 255}, d);
            EXPECT_NEAR(g.r, v, 1);
            EXPECT_NEAR(g.g, v, 1);
            EXPECT_NEAR(g.b, v, 1);
        }
}

TEST(PictureColours, PairsOnlyColourBlindPlayersConfuseAreWarnedSeparately) {
    pack::Picture pic;
    std::string error;
    ASSERT_TRUE(pack::makePicture(fixture("colour_blind.svg"), "cvd", pack::BothForms, pic, error)) << error;
    EXPECT_TRUE(pic.report.closeColours.empty()) << "every pair is distinct in normal vision";
    ASSERT_EQ(pic.report.colourBlindCloseColours.size(), 1u);
    const std::string& w = pic.report.colourBlindCloseColours[0];
    EXPECT_NE(w.find("#286e0a"), std::string::npos) << w;
    EXPECT_NE(w.find("#d25a14"), std::string::npos) << w;
    EXPECT_NE(w.find("protanopia"), std::string::npos) << w;
    EXPECT_NE(w.find("Machado 2009"), std::string::npos) << w;
}

TEST(PictureLabels, NumberSizesGrowWithRoomAndNeverVanish) {
    EXPECT_EQ(pack::numberSizeFor(0.5), 1); // a record with size 0 would be skipped by the game
    EXPECT_EQ(pack::numberSizeFor(2.0), 1);
    EXPECT_EQ(pack::numberSizeFor(10.0), 14);
    EXPECT_EQ(pack::numberSizeFor(1000.0), 64);
    std::set<uint32_t> keys;
    for (size_t i = 0; i < 5000; ++i) {
        const plat::Color32 k = pack::keyColor(i);
        EXPECT_FALSE(k.r == 0 && k.g == 0 && k.b == 0);
        keys.insert(uint32_t(k.r) << 16 | uint32_t(k.g) << 8 | k.b);
    }
    EXPECT_EQ(keys.size(), 5000u);
}

// The raster form carries its line art as a drawing: the outline of what the line drawing
// shows, so lines that region shapes cover stay hidden and the rest keeps its place.
TEST_F(OverlapPicture, RasterLineArtIsTheVisibleLineArtAsADrawing) {
    Tintora1::TextureInfo info;
    std::string error;
    ASSERT_TRUE(Tintora1::ReadRasterTextureInfo(picture_->rasterDocument, info, error)) << error;
    ASSERT_TRUE(info.SVGStr && !info.SVGStr->empty());
    EXPECT_EQ(*info.SVGStr, picture_->lineArtSvg);
    EXPECT_EQ(info.SVGWidth, 1024);
    EXPECT_EQ(info.SVGHeight, 1024);

    // Drawn again, the traced line art covers the line drawing's pixels and nothing else,
    // up to its antialiased rim.
    pack::Artwork traced;
    ASSERT_TRUE(pack::loadArtwork(picture_->lineArtSvg, traced, error)) << error;
    const std::vector<uint8_t> again = pack::rasteriseLineMask(traced);
    ASSERT_EQ(again.size(), picture_->lineMask.size());
    size_t both = 0, either = 0, lines = 0;
    for (size_t p = 0; p < again.size(); ++p) {
        both += again[p] && picture_->lineMask[p];
        either += again[p] || picture_->lineMask[p];
        lines += picture_->lineMask[p];
    }
    ASSERT_GT(lines, 1000u) << "the fixture has line art";
    EXPECT_GT(double(both) / double(either), 0.9) << both << " of " << either << " line pixels agree";
}

TEST(PictureLabels, TheZoomFromWhichANumberIsDrawn) {
    const struct {
        int32_t size;
        double zoom;
    } cases[] = {{1, 10}, {2, 5}, {3, 12.0 / 3.6}, {4, 5}, {10, 2}, {20, 1}, {64, 1}};
    for (const auto& c : cases)
        EXPECT_NEAR(pack::readableZoom(c.size), c.zoom, 1e-9) << "size class " << c.size;
    // The smallest label class makes every number readable within the largest zoom.
    EXPECT_LE(pack::readableZoom(1), pack::MaxBoardZoom);
    pack::Picture pic;
    std::string error;
    ASSERT_TRUE(pack::makePicture(fixture("overlap.svg"), "overlap", pack::RasterForm, pic, error)) << error;
    double most = 1;
    for (const pack::RegionInfo& r : pic.regions)
        most = std::max(most, pack::readableZoom(r.numberSize));
    EXPECT_EQ(pic.report.readableZoom, most);
    EXPECT_TRUE(pic.report.unreadable.empty());
}

} // namespace
