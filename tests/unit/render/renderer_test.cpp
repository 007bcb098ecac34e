#include "render_test_support.h"

#include "platform/log.h"

#include <cmath>
#include <set>

using namespace plat;
using rendertest::kSize;
using rendertest::near;

namespace {

const Color32 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255},
    kBlack{0, 0, 0, 255};

class RendererDraw : public rendertest::RendererTest {};
class RendererOffscreen : public rendertest::RendererTest {};

TEST_F(RendererDraw, HeadlessTargetIsHardwareStyleAndSized) {
    EXPECT_EQ(r().width(), kSize);
    EXPECT_EQ(r().height(), kSize);
    EXPECT_NE(r().driverName(), "software");
}

TEST_F(RendererDraw, CoordinatesStartAtTheBottomLeft) {
    r().drawQuad(Affine2::identity(), {0, 0, 20, 10}, kRed, nullptr);
    EXPECT_TRUE(near(r().readPixel(5, 5), kRed));
    EXPECT_TRUE(near(r().readPixel(5, 15), kBlack));
    EXPECT_TRUE(near(r().readPixel(25, 5), kBlack));
    EXPECT_TRUE(near(r().readPixel(5, kSize - 5), kBlack));
}

TEST_F(RendererDraw, TextureRowsFromTheBottomAppearTheRightWayUp) {
    for (TextureFormat format : {TextureFormat::RGBA32, TextureFormat::RGB24}) {
        r().beginFrame({0, 0, 0, 255});
        Texture t(2, 2, format);
        t.setBilinear(false);
        t.setPixel(0, 0, kRed);   // bottom-left
        t.setPixel(1, 0, kGreen); // bottom-right
        t.setPixel(0, 1, kBlue);  // top-left
        t.setPixel(1, 1, kWhite); // top-right
        t.apply();
        r().drawQuad(Affine2::translation(50, 50), {0, 0, 100, 100}, kWhite, &t);
        const char* name = format == TextureFormat::RGBA32 ? "RGBA32" : "RGB24";
        EXPECT_TRUE(near(r().readPixel(75, 75), kRed)) << name;
        EXPECT_TRUE(near(r().readPixel(125, 75), kGreen)) << name;
        EXPECT_TRUE(near(r().readPixel(75, 125), kBlue)) << name;
        EXPECT_TRUE(near(r().readPixel(125, 125), kWhite)) << name;
        // A rectangle upload of an RGB texture keeps the rows in place too.
        t.setPixel(1, 1, kRed);
        t.apply({1, 1, 1, 1});
        r().drawQuad(Affine2::translation(50, 50), {0, 0, 100, 100}, kWhite, &t);
        EXPECT_TRUE(near(r().readPixel(125, 125), kRed)) << name;
        EXPECT_TRUE(near(r().readPixel(75, 125), kBlue)) << name;
    }
}

TEST_F(RendererDraw, UvSubRectangleSelectsPartOfTheTexture) {
    Texture t(2, 1);
    t.setBilinear(false);
    t.setPixel(0, 0, kRed);
    t.setPixel(1, 0, kGreen);
    t.apply();
    r().drawQuad(Affine2::identity(), {0, 0, 40, 40}, kWhite, &t, {0.5f, 0, 0.5f, 1});
    EXPECT_TRUE(near(r().readPixel(5, 20), kGreen));
    EXPECT_TRUE(near(r().readPixel(35, 20), kGreen));
}

TEST_F(RendererDraw, RotationAndScaleMoveTheCorners) {
    // A 60×60 square turned 45° about (100, 100): a diamond whose tips reach ±42 px on the axes.
    Affine2 m = Affine2::translation(100, 100) * Affine2::rotation(static_cast<float>(M_PI / 4)) *
                Affine2::scaling(3, 3);
    r().drawQuad(m, {-10, -10, 20, 20}, kRed, nullptr);
    EXPECT_TRUE(near(r().readPixel(100, 138), kRed)); // up the axis, past the unrotated edge
    EXPECT_TRUE(near(r().readPixel(138, 100), kRed));
    EXPECT_TRUE(near(r().readPixel(127, 127), kBlack)); // the unrotated corner is now empty
}

TEST_F(RendererDraw, VertexColoursInterpolateAndMultiplyTextures) {
    Vertex v[3] = {{{0, 0}, kRed, {}}, {{200, 0}, kRed, {}}, {{0, 200}, kBlue, {}}};
    int idx[3] = {0, 1, 2};
    r().drawTriangles(v, idx, nullptr);
    EXPECT_TRUE(near(r().readPixel(2, 2), kRed, 6));
    Color32 mid = r().readPixel(2, 100);
    EXPECT_NEAR(mid.r, 127, 6);
    EXPECT_NEAR(mid.b, 127, 6);
    EXPECT_EQ(r().trianglesThisFrame(), 1);

    Texture grey(1, 1);
    grey.fill({128, 128, 128, 255});
    grey.apply();
    r().drawQuad(Affine2::identity(), {150, 150, 20, 20}, {255, 0, 255, 255}, &grey);
    EXPECT_TRUE(near(r().readPixel(160, 160), {128, 0, 128, 255}));
}

TEST_F(RendererDraw, AlphaBlendsOverWhatIsThere) {
    r().drawQuad(Affine2::identity(), {0, 0, 50, 50}, kWhite, nullptr);
    r().drawQuad(Affine2::identity(), {0, 0, 50, 50}, {0, 0, 0, 128}, nullptr);
    EXPECT_TRUE(near(r().readPixel(25, 25), {127, 127, 127, 255}, 3));
}

TEST_F(RendererDraw, AWholeScreenFirstDrawShowsTheSameWhateverItCovers) {
    // A first draw that covers everything in one opaque colour may be turned into a clear;
    // those that cover less, show through or are clipped must still draw exactly their part.
    const float s = static_cast<float>(kSize);
    const Vertex corners[4] = {
        {{0, 0}, kRed, {}}, {{s, 0}, kRed, {}}, {{s, s}, kRed, {}}, {{0, s}, kRed, {}}};
    Vertex translucent[4], mixed[4], past[4];
    for (int i = 0; i < 4; ++i) {
        translucent[i] = mixed[i] = corners[i];
        translucent[i].color = {255, 0, 0, 128};
        past[i] = corners[i];
        past[i].position = {corners[i].position.x * 2 - s / 2, corners[i].position.y * 2 - s / 2};
    }
    mixed[2].color = kBlue;
    const int split[6] = {0, 1, 2, 0, 2, 3};
    const int otherDiagonal[6] = {1, 2, 3, 3, 0, 1};
    const int sameHalfTwice[6] = {0, 1, 2, 2, 1, 0}; // the bottom-right half only
    const struct {
        const char* what;
        const Vertex* vertices;
        const int* indices;
        bool clipped;
        Color32 bottomRight, topLeft;
    } cases[] = {
        {"two halves", corners, split, false, kRed, kRed},
        {"split along the other diagonal", corners, otherDiagonal, false, kRed, kRed},
        {"larger than the screen", past, split, false, kRed, kRed},
        {"one half drawn twice", corners, sameHalfTwice, false, kRed, kBlack},
        {"translucent", translucent, split, false, {128, 0, 0, 255}, {128, 0, 0, 255}},
        {"clipped to the bottom half", corners, split, true, kRed, kBlack},
    };
    for (const auto& c : cases) {
        r().beginFrame({0, 0, 0, 255});
        if (c.clipped)
            r().pushClip({0, 0, s, s / 2});
        r().drawTriangles({c.vertices, 4}, {c.indices, 6}, nullptr);
        if (c.clipped)
            r().popClip();
        EXPECT_TRUE(near(r().readPixel(kSize - 10, 10), c.bottomRight)) << c.what;
        EXPECT_TRUE(near(r().readPixel(10, kSize - 10), c.topLeft)) << c.what;
        // Drawing goes on as usual after it, clip and blending included.
        r().pushClip({0, 0, 50, 50});
        r().drawQuad(Affine2::identity(), {0, 0, 100, 100}, {0, 0, 255, 255}, nullptr);
        r().popClip();
        EXPECT_TRUE(near(r().readPixel(25, 25), kBlue)) << c.what;
        EXPECT_TRUE(near(r().readPixel(75, 75), c.bottomRight)) << c.what << ": outside the later clip";
        EXPECT_EQ(r().trianglesThisFrame(), 4) << c.what;
    }
    // A quad with one vertex of another colour is shaded as it is.
    r().beginFrame({0, 0, 0, 255});
    r().drawTriangles(mixed, split, nullptr);
    EXPECT_FALSE(near(r().readPixel(kSize - 2, kSize - 2), kRed, 40)) << "the blue corner shows";
}

TEST_F(RendererDraw, NestedClipsIntersectAndPopRestores) {
    r().pushClip({20, 20, 100, 100});
    r().pushClip({60, 0, 100, 80}); // together: x 60..120, y 20..80
    EXPECT_EQ(r().currentClip(), (Rectf{60, 20, 60, 60}));
    r().drawQuad(Affine2::identity(), {0, 0, 200, 200}, kRed, nullptr);
    r().popClip();
    r().drawQuad(Affine2::identity(), {0, 150, 200, 50}, kGreen, nullptr); // inside the outer clip only
    r().drawQuad(Affine2::identity(), {0, 0, 200, 30}, kBlue, nullptr);
    r().popClip();
    EXPECT_TRUE(near(r().readPixel(90, 50), kRed));
    EXPECT_TRUE(near(r().readPixel(40, 50), kBlack));  // outer only: red was clipped
    EXPECT_TRUE(near(r().readPixel(90, 100), kBlack)); // above the inner clip
    EXPECT_TRUE(near(r().readPixel(40, 25), kBlue));   // blue inside the outer clip
    EXPECT_TRUE(near(r().readPixel(10, 25), kBlack));  // blue left of the outer clip
    EXPECT_TRUE(near(r().readPixel(10, 170), kBlack)); // green was entirely outside
}

TEST_F(RendererDraw, DisjointClipsDrawNothing) {
    r().pushClip({0, 0, 50, 50});
    r().pushClip({100, 100, 50, 50});
    EXPECT_TRUE(r().clippedAway());
    r().drawQuad(Affine2::identity(), {0, 0, 200, 200}, kRed, nullptr);
    r().popClip();
    r().popClip();
    EXPECT_TRUE(near(r().readPixel(25, 25), kBlack));
    EXPECT_TRUE(near(r().readPixel(125, 125), kBlack));
    EXPECT_EQ(r().trianglesThisFrame(), 0);
}

TEST_F(RendererDraw, ReadPixelsKeepsRowsFromTheBottomAndClipsToTheTarget) {
    r().drawQuad(Affine2::identity(), {10, 10, 30, 10}, kRed, nullptr);  // lower band
    r().drawQuad(Affine2::identity(), {10, 20, 30, 10}, kBlue, nullptr); // upper band
    Image img;
    ASSERT_TRUE(r().readPixels({10, 10, 30, 20}, img));
    ASSERT_EQ(img.width, 30);
    ASSERT_EQ(img.height, 20);
    auto at = [&](int x, int y) {
        const uint8_t* p = &img.pixels[(y * img.width + x) * 4];
        return Color32{p[0], p[1], p[2], p[3]};
    };
    EXPECT_TRUE(near(at(0, 0), kRed));
    EXPECT_TRUE(near(at(29, 19), kBlue));

    ASSERT_TRUE(r().readPixels({kSize - 10, -5, 20, 20}, img));
    EXPECT_EQ(img.width, 10);
    EXPECT_EQ(img.height, 15);

    LogCapture log;
    EXPECT_FALSE(r().readPixels({kSize + 5, 0, 10, 10}, img));
    EXPECT_TRUE(log.contains(LogLevel::Error, "outside"));
}

TEST_F(RendererDraw, CaptureScreenIntoTextureAtAnOffset) {
    r().drawQuad(Affine2::identity(), {0, 0, 10, 10}, kGreen, nullptr);
    auto shot = Texture::captureScreen(r(), {0, 0, 20, 20}, TextureFormat::RGB24);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width(), 20);
    EXPECT_EQ(shot->format(), TextureFormat::RGB24);
    EXPECT_TRUE(near(shot->getPixel(5, 5), kGreen));
    EXPECT_TRUE(near(shot->getPixel(15, 15), kBlack));

    Texture into(8, 8);
    into.fill(kWhite);
    // Half of the rectangle lies left of the screen: only the visible part lands, shifted.
    ASSERT_TRUE(into.readScreen(r(), {-4, 0, 8, 8}, 0, 0));
    EXPECT_TRUE(near(into.getPixel(1, 1), kWhite));
    EXPECT_TRUE(near(into.getPixel(5, 1), kGreen));
}

TEST_F(RendererDraw, PartialUploadChangesOnlyThatRectangle) {
    Texture t(4, 4);
    t.setBilinear(false);
    t.fill(kRed);
    t.apply();
    r().drawQuad(Affine2::identity(), {0, 0, 40, 40}, kWhite, &t);
    EXPECT_TRUE(t.pendingUpload().empty());
    // Change two pixels but announce only one: the other must stay old on the GPU.
    t.setPixel(3, 3, kBlue);
    t.setPixel(0, 0, kBlue);
    t.apply({3, 3, 1, 1});
    EXPECT_EQ(t.pendingUpload(), (PixelRect{3, 3, 1, 1}));
    r().drawQuad(Affine2::identity(), {0, 0, 40, 40}, kWhite, &t);
    EXPECT_TRUE(near(r().readPixel(35, 35), kBlue));
    EXPECT_TRUE(near(r().readPixel(5, 5), kRed));
    t.apply();
    r().drawQuad(Affine2::identity(), {0, 0, 40, 40}, kWhite, &t);
    EXPECT_TRUE(near(r().readPixel(5, 5), kBlue));
}

TEST(RendererLifetime, TexturesOutliveTheirRenderer) {
    Texture t(2, 2);
    t.fill({1, 2, 3, 4});
    {
        auto r = Renderer::create({.headless = true, .width = 32, .height = 32});
        ASSERT_TRUE(r);
        EXPECT_EQ(Renderer::current(), r.get()) << "the newest renderer is current";
        r->beginFrame();
        r->drawQuad(Affine2::identity(), {0, 0, 8, 8}, {255, 255, 255, 255}, &t);
    }
    // The GPU copy went with the renderer; a new renderer makes a fresh one.
    Renderer* before = Renderer::current();
    auto r2 = Renderer::create({.headless = true, .width = 32, .height = 32});
    ASSERT_TRUE(r2);
    EXPECT_EQ(Renderer::current(), r2.get());
    r2.reset();
    EXPECT_EQ(Renderer::current(), before);
    r2 = Renderer::create({.headless = true, .width = 32, .height = 32});
    r2->beginFrame();
    t.fill({0, 255, 0, 255});
    t.apply();
    r2->drawQuad(Affine2::identity(), {0, 0, 8, 8}, {255, 255, 255, 255}, &t);
    EXPECT_TRUE(near(r2->readPixel(4, 4), {0, 255, 0, 255}));
}

} // namespace

namespace {

// A headless target on a software rasteriser queues every presented frame unless present()
// waits: the backlog grows without bound and a readback stalls behind it.
TEST_F(RendererDraw, PresentKeepsAtMostOneEarlierFrameDrawing) {
    EXPECT_STRNE(r().frameWait(), "none");
    for (int frame = 0; frame < 12; ++frame) {
        r().beginFrame({0, 0, 0, 255});
        for (int layer = 0; layer < 8; ++layer)
            r().drawQuad(Affine2::identity(), {0, 0, float(kSize), float(kSize)}, {255, 0, 0, 128}, nullptr);
        r().present();
        EXPECT_LE(r().framesInFlight(), 1) << "frame " << frame;
    }
    r().beginFrame({0, 0, 0, 255});
    r().drawQuad(Affine2::identity(), {0, 0, 20, 20}, kGreen, nullptr);
    EXPECT_TRUE(near(r().readPixel(5, 5), kGreen));
}

} // namespace

namespace {

// An offscreen pass (the saved board image is drawn this way at a frame's end) reads its own
// drawing, starts without the screen's clip and leaves the screen's frame and clip as they were.
TEST_F(RendererOffscreen, DrawsApartFromTheScreenAndPutsItsClipBack) {
    r().drawQuad(Affine2::identity(), {0, 0, 200, 200}, kRed, nullptr);
    r().pushClip({0, 0, 100, 100});
    ASSERT_TRUE(r().beginOffscreen({255, 255, 255, 255}));
    EXPECT_EQ(r().currentClip(), (Rectf{0, 0, 200, 200})) << "the screen's clip does not apply";
    EXPECT_FALSE(r().beginOffscreen({0, 0, 0, 255})) << "one pass at a time";
    r().drawQuad(Affine2::identity(), {150, 150, 50, 50}, {0, 0, 255, 128}, nullptr);
    EXPECT_TRUE(near(r().readPixel(175, 175), {127, 127, 255, 255}, 3)) << "blended over the clear colour";
    EXPECT_TRUE(near(r().readPixel(20, 20), kWhite));
    Image corner;
    ASSERT_TRUE(r().readPixels({140, 140, 20, 20}, corner));
    EXPECT_TRUE(near({corner.pixels[0], corner.pixels[1], corner.pixels[2], corner.pixels[3]}, kWhite))
        << "rows from the bottom: the first pixel is the rectangle's bottom-left";
    r().endOffscreen();
    EXPECT_EQ(r().currentClip(), (Rectf{0, 0, 100, 100}));
    EXPECT_TRUE(near(r().readPixel(175, 175), kRed)) << "the screen's frame is untouched";
    r().drawQuad(Affine2::identity(), {0, 0, 200, 200}, kGreen, nullptr);
    r().popClip();
    EXPECT_TRUE(near(r().readPixel(50, 50), kGreen));
    EXPECT_TRUE(near(r().readPixel(150, 150), kRed)) << "the screen's clip holds again";
}

// A pass that clears only the rectangle it will read: that rectangle starts in the clear
// colour to its edges (rows counted from the bottom as everywhere), whatever an earlier pass
// left there, and a rectangle reaching past the output is cut to it.
TEST_F(RendererOffscreen, ClearingOnlyTheRectangleReadClearsAllOfIt) {
    ASSERT_TRUE(r().beginOffscreen(kRed));
    r().endOffscreen();
    const PixelRect rect{30, 50, 40, 20};
    ASSERT_TRUE(r().beginOffscreen(kWhite, rect));
    Image read;
    ASSERT_TRUE(r().readPixels(rect, read));
    ASSERT_EQ(read.width, 40);
    ASSERT_EQ(read.height, 20);
    for (size_t i = 0; i < read.pixels.size(); i += 4)
        ASSERT_TRUE(
            near({read.pixels[i], read.pixels[i + 1], read.pixels[i + 2], read.pixels[i + 3]}, kWhite))
            << "pixel " << i / 4;
    EXPECT_TRUE(near(r().readPixel(29, 50), kRed)) << "left of the rectangle: as the last pass left it";
    EXPECT_TRUE(near(r().readPixel(30, 70), kRed)) << "above it";
    r().endOffscreen();
    ASSERT_TRUE(r().beginOffscreen(kWhite, PixelRect{r().width() - 5, -5, 50, 10}));
    EXPECT_TRUE(near(r().readPixel(r().width() - 1, 0), kWhite));
    EXPECT_TRUE(near(r().readPixel(r().width() - 6, 0), kRed));
    r().endOffscreen();
}

} // namespace

namespace {

// Distinct colours a slanted red triangle on black leaves in the target.
// In an offscreen pass when `offscreen` (saved pictures are drawn that way).
size_t coloursOfASlantedTriangle(Renderer& r, bool offscreen = false) {
    r.beginFrame({0, 0, 0, 255});
    if (offscreen) {
        EXPECT_TRUE(r.beginOffscreen({0, 0, 0, 255}));
    }
    const Vertex v[3] = {
        {{10.3f, 10.1f}, kRed, {}}, {{150.7f, 40.2f}, kRed, {}}, {{60.1f, 120.9f}, kRed, {}}};
    const int idx[3] = {0, 1, 2};
    r.drawTriangles(v, idx, nullptr);
    Image shot;
    EXPECT_TRUE(r.readPixels({0, 0, 160, 130}, shot));
    if (offscreen)
        r.endOffscreen();
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < shot.pixels.size(); i += 4)
        colours.insert(uint32_t(shot.pixels[i]) << 16 | uint32_t(shot.pixels[i + 1]) << 8 |
                       shot.pixels[i + 2]);
    return colours.size();
}

// Edges are antialiased by multisampling the target: a slanted edge crosses pixels that are
// partly covered, and only multisampling gives them a colour between the two sides.
TEST(RendererSamples, AMultisampledTargetAntialiasesEdgesAndNoneLeavesTwoColours) {
    struct Case {
        int asked;
        bool antialiased;
    };
    for (const Case c : {Case{4, true}, Case{2, true}, Case{0, false}}) {
        auto r = Renderer::create({.headless = true, .width = 200, .height = 200, .samples = c.asked});
        ASSERT_TRUE(r);
        if (c.antialiased) {
            EXPECT_GE(r->samples(), 2) << c.asked << " asked";
            // Coverage in steps of one sample: a whole set of levels along the edges.
            EXPECT_GE(coloursOfASlantedTriangle(*r, true), size_t(c.asked) + 1) << c.asked << ", offscreen";
            EXPECT_GE(coloursOfASlantedTriangle(*r), size_t(c.asked) + 1) << c.asked << " samples asked";
        } else {
            EXPECT_LE(r->samples(), 1);
            EXPECT_EQ(coloursOfASlantedTriangle(*r, true), 2u) << "offscreen too";
            EXPECT_EQ(coloursOfASlantedTriangle(*r), 2u) << "hard edges: red and black only";
        }
        // Reads are of the resolved picture: inside and outside keep their exact colours.
        EXPECT_TRUE(near(r->readPixel(60, 50), kRed));
        EXPECT_TRUE(near(r->readPixel(180, 180), kBlack));
    }
}

TEST(RendererSamples, TheLogSaysWhatTheTargetGot) {
    LogCapture log;
    auto r = Renderer::create({.headless = true, .width = 32, .height = 32, .samples = 4});
    ASSERT_TRUE(r);
    EXPECT_TRUE(log.contains(std::to_string(r->samples()) + "x multisampling"));
    auto none = Renderer::create({.headless = true, .width = 32, .height = 32, .samples = 0});
    ASSERT_TRUE(none);
    EXPECT_TRUE(log.contains("no multisampling"));
}

} // namespace
