// The image importer: the same bytes give the same picture on any thread count; every region
// can be tapped at zoom 15 and holds its label; the traced outlines tile the canvas with no
// gap; curves are smooth; bad input is refused with a clear message and no picture.
#include "import/PhotoImport.h"
#include "import/Stages.h"
#include "model/TextureInfo.h"
#include "model/TextureInfoReader.h"
#include "platform/png.h"
#include "platform/svg.h"
#include "tools/pack/Artwork.h"
#include "tools/pack/CanvasRaster.h"
#include "tools/pack/ColorDistance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

namespace {

// Side of the square canvas. The maps are row-major, so pixel (x, y) sits at index y * N + x.
constexpr int N = pack::CanvasSize;

// A file that cannot be opened yields an empty vector rather than an error here, so a wrong name
// shows up later, when the importer is handed no bytes.
std::vector<uint8_t> fixture(const std::string& name) {
    std::ifstream in(std::string(TINTORA_TEST_DATA_DIR) + "/import/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Encodes an opaque picture of one colour. The alpha of `colour` is ignored, since 255 is written
// for each pixel. A failed encode marks the test as failed but still returns whatever `bytes`
// holds.
std::vector<uint8_t> png(int width, int height, plat::Color32 colour) {
    plat::Image image;
    image.width = width;
    image.height = height;
    image.channels = 4;
    for (int i = 0; i < width * height; ++i)
        image.pixels.insert(image.pixels.end(), {colour.r, colour.g, colour.b, 255});
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(plat::encodePng(image, bytes, error)) << error;
    return bytes;
}

// One conversion per fixture, shared by the tests that only read it.
const imp::ImportResult& converted(const std::string& name) {
    static std::map<std::string, std::unique_ptr<imp::ImportResult>> cache;
    // The reference stays good while other fixtures are added, because a std::map does not move
    // its elements on insertion.
    auto& slot = cache[name];
    if (!slot) {
        // The slot is filled before the conversion runs, so a fixture that fails is not converted
        // again: later tests get the same incomplete result and the conversion error is reported
        // once.
        slot = std::make_unique<imp::ImportResult>();
        std::string error;
        imp::ImportOptions options;
        options.threads = 2;
        EXPECT_TRUE(imp::convertImage(fixture(name), "sample", options, *slot, error))
            << name << ": " << error;
    }
    return *slot;
}

// Converts the same bytes with one thread and with four and compares the outputs exactly. Even the
// mean colour difference uses exact equality, so a floating-point sum whose order depended on the
// threads could fail here.
TEST(ImportDeterminism, SameBytesGiveTheSamePictureOnAnyThreadCount) {
    const std::vector<uint8_t> bytes = fixture("photo.jpg");
    imp::ImportResult one, four;
    std::string error;
    imp::ImportOptions options;
    options.threads = 1;
    ASSERT_TRUE(imp::convertImage(bytes, "p", options, one, error)) << error;
    options.threads = 4;
    ASSERT_TRUE(imp::convertImage(bytes, "p", options, four, error)) << error;
    EXPECT_EQ(one.artworkSvg, four.artworkSvg);
    EXPECT_EQ(one.picture.rasterDocument, four.picture.rasterDocument);
    EXPECT_EQ(one.picture.regionArray, four.picture.regionArray);
    EXPECT_EQ(one.picture.keySvg, four.picture.keySvg);
    EXPECT_EQ(one.picture.recolorPng, four.picture.recolorPng);
    EXPECT_EQ(one.picture.finishedPng, four.picture.finishedPng);
    EXPECT_EQ(one.picture.lineDraftPng, four.picture.lineDraftPng);
    EXPECT_EQ(one.meanDeltaE, four.meanDeltaE);
}

// The parameter is a fixture's file name. The tests share the cached conversion of that file, so
// they must only read it.
class ImportedPicture : public ::testing::TestWithParam<const char*> {};

TEST_P(ImportedPicture, EveryRegionCanBeTappedAndHoldsItsLabel) {
    const imp::ImportResult& r = converted(GetParam());
    const pack::Picture& pic = r.picture;
    ASSERT_GE(pic.regions.size(), 2u);
    EXPECT_LE(pic.regions.size(), imp::regionCap(imp::Detail::Normal));
    EXPECT_EQ(r.regions, pic.regions.size());
    for (size_t i = 0; i < pic.regions.size(); ++i) {
        const pack::RegionInfo& region = pic.regions[i];
        EXPECT_GE(region.radius, pack::MinTapRadius) << "region " << i;
        const size_t at = size_t(region.labelY) * N + region.labelX;
        // The map stores region numbers from 1 and keeps 0 for pixels in no region, so the region
        // at index 0 is looked up as 1.
        EXPECT_EQ(pic.regionMap[at], int32_t(i + 1)) << "label of region " << i << " lies outside it";
        // Being inside the region is not enough: the number would be hidden if its anchor lay
        // under line art.
        EXPECT_EQ(pic.lineMask[at], 0) << "label of region " << i << " lies on the outline";
    }
}

TEST_P(ImportedPicture, OutlinesTileTheCanvasWithNoGap) {
    const imp::ImportResult& r = converted(GetParam());
    pack::Artwork art;
    std::string error;
    ASSERT_TRUE(pack::loadArtwork(r.artworkSvg, art, error)) << error;
    // Rasterises the SVG text afresh instead of relying on the importer's own region map, so a gap
    // between two traced outlines shows up as pixels with id 0.
    const std::vector<int32_t> ids = pack::rasteriseRegionIds(art);
    const size_t uncovered = size_t(std::count(ids.begin(), ids.end(), 0));
    EXPECT_EQ(uncovered, 0u);
    // Nothing the writer made is bare canvas either: every pixel is in a region or under line art.
    size_t bare = 0;
    // Each comparison adds 0 or 1. A pixel counts as bare only when both the region map and the
    // line mask are 0 there.
    for (size_t p = 0; p < r.picture.regionMap.size(); ++p)
        bare += r.picture.regionMap[p] == 0 && r.picture.lineMask[p] == 0;
    EXPECT_EQ(bare, 0u);
}

TEST_P(ImportedPicture, PaletteColoursAreDistinctAndAwayFromWhite) {
    const imp::ImportResult& r = converted(GetParam());
    ASSERT_GE(r.colours, 2u);
    EXPECT_LE(r.colours, size_t(imp::MaxColours));
    EXPECT_GE(r.picture.report.minDeltaE, pack::MinDistinctDeltaE);
    EXPECT_TRUE(r.picture.report.closeColours.empty());
    // The palette check above compares region colours with one another. White is no region's
    // colour in that comparison, so a nearly white fill has to be caught separately.
    for (const pack::RegionInfo& region : r.picture.regions)
        EXPECT_GE(pack::deltaE(region.color, {255, 255, 255, 255}), pack::MinDistinctDeltaE)
            << pack::hexColor(region.color) << " would look uncoloured";
    // The picture still looks like its source.
    EXPECT_GT(r.meanDeltaE, 0.0);
    EXPECT_LT(r.meanDeltaE, 12.0);
}

// Hands the generated document to the reader the game uses and expects one part for each region,
// which ties the importer's output format to its consumer.
TEST_P(ImportedPicture, TheGameReadsTheRasterForm) {
    const imp::ImportResult& r = converted(GetParam());
    Tintora1::TextureInfo info;
    std::string error;
    ASSERT_TRUE(Tintora1::ReadRasterTextureInfo(r.picture.rasterDocument, info, error)) << error;
    EXPECT_EQ(info.PartsList.size(), r.picture.regions.size());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ImportedPicture,
                         ::testing::Values("photo.jpg", "photo.webp", "drawing.png"), [](const auto& info) {
                             std::string n = info.param;
                             // GoogleTest allows only letters, digits and underscores in parameter
                             // names, so "photo.jpg" becomes "photo_jpg".
                             std::replace(n.begin(), n.end(), '.', '_');
                             return n;
                         });

// The drawing's circle comes out round and smooth: no staircase, no kink at 15× zoom.
TEST(ImportTracing, ACircleBecomesASmoothRoundCurve) {
    const imp::ImportResult& r = converted("drawing.png");
    const std::optional<plat::SvgScene> scene = plat::parseSvg(r.artworkSvg);
    ASSERT_TRUE(scene);
    // The fill closest to the circle's yellow.
    const plat::SvgShape* circle = nullptr;
    double closest = 1e9;
    for (const plat::SvgShape& shape : scene->shapes) {
        // A shape without a fill, such as a pure stroke, has no colour to compare.
        if (!shape.fill)
            continue;
        const plat::Color32 c = plat::toColor32(shape.fill->color);
        const double d = pack::deltaE(c, {0xf4, 0xc5, 0x42, 255});
        if (d < closest) {
            closest = d;
            circle = &shape;
        }
    }
    ASSERT_NE(circle, nullptr);
    // The search settles on some fill whenever one exists, however different it is. This bound
    // makes sure that the shape found really is near the circle's yellow.
    ASSERT_LT(closest, 10.0);
    ASSERT_EQ(circle->subpaths.size(), 1u); // one loop, touching nothing but its outline
    const plat::SvgSubpath& loop = circle->subpaths[0];
    ASSERT_GT(loop.segments.size(), 8u);
    // The circle: centre (300, 260), radius 150 less half the 5 px stroke, times 1024 / 600.
    constexpr double scale = 1024.0 / 600.0;
    // With the scale of about 1.7067 this gives a radius of 147.5 * 1.7067 = 251.7 and a centre of
    // (512, 443.7) in canvas pixels.
    const double expected = (150 - 2.5) * scale, cx = 300 * scale, cy = 260 * scale;
    std::vector<std::pair<double, double>> samples;
    double worstTurn = 0;
    plat::Vec2f from = loop.start;
    plat::Vec2f lastTangent{0, 0};
    bool first = true;
    for (const plat::SvgSegment& s : loop.segments) {
        ASSERT_EQ(s.kind, plat::SvgSegment::Kind::Cubic);
        // Samples each cubic at t = 1/8 to 1. Starting at k = 1 leaves out t = 0, which is the
        // previous piece's end and would otherwise be counted twice.
        for (int k = 1; k <= 8; ++k) {
            const double t = k / 8.0, u = 1 - t;
            const double x = u * u * u * from.x + 3 * u * u * t * s.p[0].x + 3 * u * t * t * s.p[1].x +
                             t * t * t * s.p[2].x;
            const double y = u * u * u * from.y + 3 * u * u * t * s.p[0].y + 3 * u * t * t * s.p[1].y +
                             t * t * t * s.p[2].y;
            samples.push_back({x, y});
        }
        // Tangent continuity where two pieces meet.
        const plat::Vec2f in{s.p[0].x - from.x, s.p[0].y - from.y};
        // The first piece has no predecessor to compare with, and a control arm shorter than 1e-4
        // has no dependable direction, so those joints are passed over.
        if (!first && std::hypot(in.x, in.y) > 1e-4 && std::hypot(lastTangent.x, lastTangent.y) > 1e-4) {
            // The cross product and the dot product of the two tangents give the angle between
            // them through atan2: 0 when the curve runs straight on, about 1.57 for a right-angled
            // corner. No normalising is needed, as both scale alike.
            const double turn = std::abs(std::atan2(lastTangent.x * in.y - lastTangent.y * in.x,
                                                    lastTangent.x * in.x + lastTangent.y * in.y));
            worstTurn = std::max(worstTurn, turn);
        }
        // A cubic leaves its last point along the line from the second control point to the end,
        // so this is the direction the next piece has to continue.
        lastTangent = {s.p[2].x - s.p[1].x, s.p[2].y - s.p[1].y};
        from = s.p[2];
        first = false;
    }
    // Where the ink's antialiased edge is cut shifts the radius a little; the shape stays round.
    // The drawn centre is a pixel's centre, half a source pixel off the integer position.
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (const auto& [x, y] : samples)
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    // The centre is the middle of the bounding box, not the average of the samples: short pieces
    // give denser samples, which would pull an average towards them.
    const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
    EXPECT_NEAR(mx, cx, 2.0);
    EXPECT_NEAR(my, cy, 2.0);
    double mean = 0, worst = 0;
    for (const auto& [x, y] : samples)
        mean += std::hypot(x - mx, y - my) / double(samples.size());
    // Roundness is measured against the curve's own centre and mean radius, so a uniform shift in
    // size is left to the check against `expected` and only the shape counts here.
    for (const auto& [x, y] : samples)
        worst = std::max(worst, std::abs(std::hypot(x - mx, y - my) - mean));
    EXPECT_NEAR(mean, expected, 3.0);
    EXPECT_LT(worst, 1.0) << "the traced circle is not round";
    // 0.02 radians is a little over one degree.
    EXPECT_LT(worstTurn, 0.02) << "the curve has a corner between pieces";
}

// Merging on a made-up map: a blob too small to tap joins the neighbour it shares the
// longer border with; a strip too thin to tap joins its only neighbour.
struct MergeCase {
    const char* name;
    int blobX0, blobX1, blobY0, blobY1; // inclusive, colour 2, over the halves 0 | 1 at x = 512
    uint8_t expected;                   // the colour the blob's pixels end with
};

class ImportMerge : public ::testing::TestWithParam<MergeCase> {};

// Paints a small blob of colour 2 over two halves and expects it to vanish into one of them.
// "mostly_left" is 4 × 4 pixels with three columns in the left half: it shares 4 + 3 + 3 = 10
// pixel edges with colour 0 and 4 + 1 + 1 = 6 with colour 1, so 0 wins. "mostly_right" mirrors
// this, and "corner_speck" touches colour 1 alone.
TEST_P(ImportMerge, TooSmallToTapJoinsTheLongestBorder) {
    const MergeCase& c = GetParam();
    std::vector<uint8_t> colours(size_t(N) * N);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x)
            colours[size_t(y) * N + x] = x < 512 ? 0 : 1;
    for (int y = c.blobY0; y <= c.blobY1; ++y)
        for (int x = c.blobX0; x <= c.blobX1; ++x)
            colours[size_t(y) * N + x] = 2;
    std::vector<int32_t> ids;
    // The two halves must remain. The cap of 100 is far above the regions present, so size alone
    // causes the merge. "thin_strip" runs the full height and cuts the left half in two, so a
    // result of 2 also shows that the pieces were joined again.
    EXPECT_EQ(imp::mergeRegions(colours, 100, ids, nullptr), 2);
    EXPECT_EQ(colours[size_t(c.blobY0) * N + c.blobX0], c.expected);
    EXPECT_EQ(colours[size_t(c.blobY1) * N + c.blobX1], c.expected);
    EXPECT_EQ(std::count(colours.begin(), colours.end(), uint8_t(2)), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ImportMerge,
                         ::testing::Values(MergeCase{"mostly_left", 509, 512, 500, 503, 0},
                                           MergeCase{"mostly_right", 511, 514, 500, 503, 1},
                                           MergeCase{"thin_strip", 300, 301, 0, N - 1, 0},
                                           MergeCase{"corner_speck", 1020, 1023, 0, 3, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImportMerge, DetailCapsTheRegionCountAndKeepsEveryRegionTappable) {
    // A chequerboard of 32 × 32-pixel squares in four colours: 1024 tappable regions.
    std::vector<uint8_t> colours(size_t(N) * N);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x)
            colours[size_t(y) * N + x] = uint8_t(((x / 32) % 2) + 2 * ((y / 32) % 2));
    std::vector<int32_t> ids;
    const int32_t n = imp::mergeRegions(colours, imp::regionCap(imp::Detail::Few), ids, nullptr);
    EXPECT_LE(size_t(n), imp::regionCap(imp::Detail::Few));
    EXPECT_GE(n, 2);
    // Labelling the merged colours from scratch must find the number that merging reported. A
    // difference would mean that touching areas of one colour were still counted apart, or that
    // the count was stale.
    EXPECT_EQ(imp::labelRegions(colours, ids), n);
}

// Bad input: each refused with its own message, and nothing made.
struct BadInput {
    const char* name;
    std::vector<uint8_t> (*bytes)();
    const char* message;
};

// 10000 × 8000 is 80 million pixels, above the 64 megapixels named in the expected message. With
// no pixel data present, the refusal has to come from the declared size.
std::vector<uint8_t> hugePng() {
    // Signature, a header claiming 10000 × 8000, and the end chunk: nothing to decode.
    std::vector<uint8_t> b = {0x89, 'P',  'N', 'G', '\r', '\n', 0x1a, '\n', 0,    0, 0,
                              13,   'I',  'H', 'D', 'R',  0,    0,    0x27, 0x10, 0, 0,
                              0x1f, 0x40, 8,   6,   0,    0,    0,    0,    0,    0, 0};
    const uint8_t end[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
    b.insert(b.end(), end, end + 12);
    return b;
}

// 9000 × 9000 is 81 million pixels, again over the limit, and again there is no image data behind
// the header.
std::vector<uint8_t> hugeJpeg() {
    // Start of image, a baseline frame header of 9000 × 9000, end of image.
    return {0xFF, 0xD8, 0xFF, 0xC0, 0,    17, 8, 0x23, 0x28, 0x23, 0x28, 3,
            1,    0x22, 0,    2,    0x11, 1,  3, 0x11, 1,    0xFF, 0xD9};
}

// Keeps the leading fraction `keep` of a fixture, rounded down to whole bytes: 0.6 stops partway
// through the file, while 0.002 leaves little more than its beginning.
std::vector<uint8_t> cut(const char* name, double keep) {
    std::vector<uint8_t> b = fixture(name);
    b.resize(size_t(double(b.size()) * keep));
    return b;
}

std::vector<uint8_t> damagedPng() {
    // A whole file whose compressed pixel data is garbage.
    std::vector<uint8_t> b = png(64, 64, {10, 200, 30, 255});
    // The signature and size header fill the first 33 bytes of a PNG and the end chunk its last
    // 12, so both stay intact and the file still looks complete. Writing the bound as i + 20
    // avoids the unsigned wrap that size() - 20 would give on a short file.
    for (size_t i = 45; i + 20 < b.size(); ++i)
        b[i] ^= 0x5a;
    return b;
}

// The name becomes part of the test's name, so it must be unique and free of punctuation other
// than underscores. The message is a fragment to be found in the error, not its whole text.
const BadInput badInputs[] = {
    {"text",
     [] {
         const std::string t = "this is not an image at all";
         return std::vector<uint8_t>(t.begin(), t.end());
     },
     "not an image"},
    {"empty", [] { return std::vector<uint8_t>{}; }, "not an image"},
    {"truncated_jpeg", [] { return cut("photo.jpg", 0.6); }, "truncated"},
    {"truncated_png", [] { return cut("drawing.png", 0.6); }, "truncated"},
    {"truncated_webp", [] { return cut("photo.webp", 0.6); }, "truncated"},
    {"header_only_png", [] { return cut("drawing.png", 0.002); }, "truncated"},
    {"huge_png", hugePng, "64 megapixels"},
    {"huge_jpeg", hugeJpeg, "64 megapixels"},
    {"damaged_png", damagedPng, "cannot be decoded"},
    {"one_colour",
     [] {
         return png(300, 200, {136, 68, 170, 255});
     },
     "only one colour"},
    {"one_pixel",
     [] {
         return png(1, 1, {0, 0, 0, 255});
     },
     "1×1"},
};

class ImportBadInput : public ::testing::TestWithParam<BadInput> {};

// Besides the message, this checks that a refusal leaves the result empty, so a caller cannot pick
// up a half-made picture.
TEST_P(ImportBadInput, IsRefusedWithAClearMessage) {
    const BadInput& c = GetParam();
    imp::ImportResult out;
    std::string error;
    EXPECT_FALSE(imp::convertImage(c.bytes(), "bad", {}, out, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_TRUE(out.picture.regions.empty());
    EXPECT_TRUE(out.picture.rasterDocument.empty());
    EXPECT_TRUE(out.artworkSvg.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ImportBadInput, ::testing::ValuesIn(badInputs),
                         [](const auto& info) { return std::string(info.param.name); });

// 3 lies just below the permitted range. The same result and error objects are then used for a
// valid request, which must succeed after the refusal. The count is an upper limit: a picture may
// end with fewer than 6 colours, but not fewer than 2.
TEST(ImportOptions, ColourCountOutsideTheRangeIsRefusedAndInsideItIsKept) {
    const std::vector<uint8_t> bytes = fixture("photo.jpg");
    imp::ImportResult out;
    std::string error;
    imp::ImportOptions options;
    options.colours = 3;
    EXPECT_FALSE(imp::convertImage(bytes, "p", options, out, error));
    EXPECT_NE(error.find("between 4 and 24"), std::string::npos) << error;
    options.colours = 6;
    ASSERT_TRUE(imp::convertImage(bytes, "p", options, out, error)) << error;
    EXPECT_LE(out.colours, 6u);
    EXPECT_GE(out.colours, 2u);
}

TEST(ImportProgress, ACancelledConversionStopsAndMakesNothing) {
    imp::ImportProgress progress;
    // Set before the conversion starts, so the outcome does not depend on how quickly another
    // thread could ask for the stop.
    progress.cancel = true;
    imp::ImportResult out;
    std::string error;
    EXPECT_FALSE(imp::convertImage(fixture("photo.jpg"), "p", {}, out, error, &progress));
    EXPECT_EQ(error, "cancelled");
    EXPECT_TRUE(out.picture.regions.empty());
}

TEST(ImportProgress, AFinishedConversionReportsEveryStage) {
    imp::ImportProgress progress;
    imp::ImportResult out;
    std::string error;
    ASSERT_TRUE(imp::convertImage(fixture("photo.webp"), "p", {}, out, error, &progress)) << error;
    // Read after the call has returned, so these are the final values: the last stage and the full
    // percentage.
    EXPECT_EQ(progress.stage.load(), int(imp::Stage::Done));
    EXPECT_EQ(progress.percent.load(), 100);
}

} // namespace
