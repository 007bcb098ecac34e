// Small scenes drawn headless, checked at probe pixels.
#include "platform/log.h"
#include "render_headless/render_headless.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace plat;
using tintora::test::describe;
using tintora::test::near;
using tintora::test::RenderedApp;

namespace {

// Builds small scenes of images, masks, text and meshes, runs a frame and compares single pixels
// with the colour that should be on top there. The fixture places objects in canvas units and
// converts probe points to screen pixels, so a test can state both in the same units. Pixels come
// from the last frame drawn, so every change to a scene is followed by a step before the next
// probe. Probes keep some distance from edges, and black means that nothing was drawn.
const Color32 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255},
    kBlack{0, 0, 0, 255};

// 540 × 960 pixels: the 1080 × 1920 canvas is drawn at half size, one pixel per two units.
class Draw : public ::testing::Test {
protected:
    RenderedApp app{{540, 960}};
    void SetUp() override { ASSERT_TRUE(app.ok()); }

    // Size and position are in canvas units, the position counted from the parent's centre. The
    // component is returned so that a test can go on changing it or hang children on its object.
    UiImage* image(const char* name, GameObject* parent, Vec2f size, Vec2f pos, Color32 c) {
        GameObject* o = app.object(name, parent, size, pos);
        auto* img = o->addComponent<UiImage>();
        img->setColor32(c);
        return img;
    }
    // Screen pixel of a canvas point given from the canvas centre (canvas units).
    Vec2f at(float x, float y) { return {270 + x / 2, 480 + y / 2}; }
    // Reads the last drawn frame, so call it after a step; the message gives both colours because
    // a bare failed comparison would not show them.
    void expectPixel(Vec2f p, Color32 want, const char* what) {
        Color32 got = app.pixel(p);
        EXPECT_TRUE(near(got, want)) << what << ": got " << describe(got) << " want " << describe(want);
    }
};

TEST_F(Draw, CanvasScalesFromTheReferenceResolution) {
    GameObject* c = app.canvas();
    // With a size of zero the rect comes from the anchors alone: full width and the lower half,
    // 1080 × 960 units or 540 × 480 pixels.
    GameObject* o = app.object("bottomHalf", c, {0, 0});
    o->transform().setAnchorMin({0, 0});
    o->transform().setAnchorMax({1, 0.5f});
    o->addComponent<UiImage>()->setColor32(kRed);
    app.step();
    expectPixel({5, 5}, kRed, "bottom-left corner");
    // This probe and the next are raw pixels on either side of the rect's top edge at y 480; y
    // grows upwards.
    expectPixel({535, 475}, kRed, "just below the middle");
    expectPixel({270, 485}, kBlack, "just above the middle");
}

TEST_F(Draw, OrderFollowsHierarchyAndCanvasSortOrder) {
    // Created first but sorted above: the panel canvas covers the main one.
    GameObject* over = app.canvas("GamePanelCanvas", 1);
    GameObject* main = app.canvas("Canvas", 0);
    image("cover", over, {200, 200}, {-300, 0}, kRed);
    image("under", main, {200, 200}, {-300, 0}, kBlue);

    // Spans x 0 to 400, with the child over 150 to 250, so x 100 shows the parent alone.
    UiImage* parent = image("parent", main, {400, 400}, {200, 0}, kGreen);
    image("child", &parent->gameObject(), {100, 100}, {0, 0}, kRed);
    // The third child of main, index 2, which the reordering below relies on. It covers x 300 to
    // 400.
    image("laterSibling", main, {100, 100}, {350, 0}, kBlue); // overlaps the parent's right part
    app.step();
    expectPixel(at(-300, 0), kRed, "higher sort order on top");
    expectPixel(at(200, 0), kRed, "child over its parent");
    expectPixel(at(100, 0), kGreen, "parent around the child");
    expectPixel(at(360, 0), kBlue, "later sibling over the parent");

    // Moving the sibling first puts it under the parent.
    main->child(2)->setAsFirstSibling();
    app.step();
    expectPixel(at(360, 0), kGreen, "sibling moved under the parent");
}

TEST_F(Draw, CanvasGroupAlphaMultipliesDownTheTree) {
    struct Case {
        float outer, inner;
        bool innerIgnoresParent;
        int grey; // expected channel of black over white
    };
    // The channel is 255 × (1 − alpha), alpha being the product of the groups that count: 0.5 ×
    // 0.5 leaves 0.25 of black, so 191 of white remains.
    const Case cases[] = {
        {1.0f, 1.0f, false, 0},   {0.5f, 1.0f, false, 127}, {0.5f, 0.5f, false, 191},
        {0.5f, 1.0f, true, 0}, // the inner group ignores the half-transparent outer one
        {0.0f, 1.0f, false, 255},
    };
    GameObject* c = app.canvas();
    // Added first, so it lies behind the groups and is not faded by them.
    image("white", c, {1080, 1920}, {}, kWhite);
    GameObject* outer = app.object("outer", c, {400, 400});
    GameObject* inner = app.object("inner", outer, {400, 400});
    // Only the inner object has a graphic; the outer alpha can show only by being handed down the
    // tree.
    inner->addComponent<UiImage>()->setColor32(kBlack);
    auto* g1 = outer->addComponent<CanvasGroup>();
    auto* g2 = inner->addComponent<CanvasGroup>();
    for (const Case& k : cases) {
        g1->setAlpha(k.outer);
        g2->setAlpha(k.inner);
        g2->setIgnoreParentGroups(k.innerIgnoresParent);
        app.step();
        Color32 got = app.pixel(at(0, 0));
        EXPECT_NEAR(got.r, k.grey, 3) << k.outer << " x " << k.inner;
    }
}

TEST_F(Draw, MasksClipTheirSubtreeAndNest) {
    GameObject* c = app.canvas();
    GameObject* outer = app.object("outer", c, {400, 400});
    outer->addComponent<Mask>();
    // The outer mask spans −200 to 200 and this one 0 to 400 on both axes, so they share 0 to 200.
    GameObject* inner = app.object("inner", outer, {400, 400}, {200, 200}); // overlaps the outer's top-right
    inner->addComponent<Mask>();
    // Spans −800 to 1200 on both axes, beyond every probe below, so a black probe can only come
    // from clipping.
    image("big", inner, {2000, 2000}, {}, kRed);
    app.step();
    expectPixel(at(100, 100), kRed, "inside both masks");
    expectPixel(at(-100, -100), kBlack, "inside the outer mask only");
    expectPixel(at(300, 300), kBlack, "inside the inner mask only");
    expectPixel(at(-500, 0), kBlack, "outside both");
}

TEST_F(Draw, MaskCanHideItsOwnGraphic) {
    GameObject* c = app.canvas();
    UiImage* frame = image("frame", c, {400, 400}, {}, kBlue);
    auto* mask = frame->gameObject().addComponent<Mask>();
    image("dot", &frame->gameObject(), {100, 100}, {}, kRed);
    app.step();
    // The dot reaches only 50 units from the centre, so x 150 shows the frame's own image.
    expectPixel(at(150, 0), kBlue, "mask graphic shown");
    mask->setShowMaskGraphic(false);
    app.step();
    expectPixel(at(150, 0), kBlack, "mask graphic hidden");
    expectPixel(at(0, 0), kRed, "children still drawn");
}

TEST_F(Draw, RotatedAndScaledImagesCoverTheirTransformedRect) {
    GameObject* c = app.canvas();
    UiImage* img = image("diamond", c, {200, 200}, {}, kRed);
    img->transform().setLocalRotation(45);
    img->transform().setLocalScale({2, 2});
    app.step();
    // A 400-unit square turned 45°: its tips reach 283 units along the axes.
    expectPixel(at(0, 260), kRed, "tip up the y axis");
    expectPixel(at(260, 0), kRed, "tip along the x axis");
    // Inside the diamond |x| + |y| stays below 283; here the sum is 360, while an unturned square
    // reaching 200 would cover the point.
    expectPixel(at(180, 180), kBlack, "where the unrotated corner was");
}

TEST_F(Draw, FilledImagesShowThePartTheirAmountSays) {
    struct Case {
        FillMethod method;
        int origin;
        float amount;
        bool clockwise;
        Vec2f filled, empty; // probes from the image centre, canvas units (image is 400 × 400)
    };
    // Origin 0 starts at the left or bottom and origin 1 at the opposite side. A horizontal fill
    // of 0.25 from origin 1 covers x 100 to 200: 170 is filled, 0 is not.
    const Case cases[] = {
        {FillMethod::Horizontal, 0, 0.5f, true, {-100, 0}, {100, 0}},
        {FillMethod::Horizontal, 1, 0.25f, true, {170, 0}, {0, 0}},
        {FillMethod::Vertical, 0, 0.5f, true, {0, -100}, {0, 100}},
        {FillMethod::Vertical, 1, 0.5f, true, {0, 100}, {0, -100}},
        {FillMethod::Radial360, 2, 0.25f, true, {100, 100}, {-100, 100}},  // from the top, clockwise
        {FillMethod::Radial360, 2, 0.25f, false, {-100, 100}, {100, 100}}, // counter-clockwise
        {FillMethod::Radial360, 0, 0.75f, true, {100, 100}, {100, -100}},  // from the bottom, 3/4 round
    };
    GameObject* c = app.canvas();
    UiImage* img = image("fill", c, {400, 400}, {}, kGreen);
    img->setType(ImageType::Filled);
    // One image serves all the cases, so each sets all four fill properties and inherits none from
    // the case before.
    for (const Case& k : cases) {
        img->setFillMethod(k.method);
        img->setFillOrigin(k.origin);
        img->setFillAmount(k.amount);
        img->setFillClockwise(k.clockwise);
        app.step();
        EXPECT_TRUE(near(app.pixel(at(k.filled.x, k.filled.y)), kGreen))
            << "method " << int(k.method) << " origin " << k.origin << " amount " << k.amount;
        EXPECT_TRUE(near(app.pixel(at(k.empty.x, k.empty.y)), kBlack))
            << "method " << int(k.method) << " origin " << k.origin << " amount " << k.amount;
    }
}

TEST_F(Draw, SpritesAndRawImagesShowTheirTextures) {
    auto tex = std::make_shared<Texture>(2, 1);
    // Without this the two texels would blend into each other across the image, and the probes
    // could miss the pure colours.
    tex->setBilinear(false);
    tex->setPixel(0, 0, kRed);
    tex->setPixel(1, 0, kBlue);
    GameObject* c = app.canvas();
    UiImage* img = image("sprite", c, {200, 100}, {-300, 0}, kWhite);
    img->setSprite(std::make_shared<Sprite>("pair", tex));
    auto* raw = app.object("raw", c, {200, 100}, {300, 0})->addComponent<RawImage>();
    raw->setTexture(tex);
    // x, y, width and height as fractions of the texture: u runs from 0.5 to 1, so both halves of
    // the raw image show the right texel.
    raw->setUvRect({0.5f, 0, 0.5f, 1}); // only the blue half
    app.step();
    expectPixel(at(-350, 0), kRed, "sprite left texel");
    expectPixel(at(-250, 0), kBlue, "sprite right texel");
    expectPixel(at(250, 0), kBlue, "raw image uv rect");
    expectPixel(at(350, 0), kBlue, "raw image uv rect");
    EXPECT_EQ(img->spriteName(), "pair");
}

TEST_F(Draw, TextIsDrawnInsideItsRectInItsColour) {
    GameObject* c = app.canvas();
    image("white", c, {1080, 1920}, {}, kWhite);
    auto* t = app.object("label", c, {600, 200})->addComponent<Text>();
    t->setText("88");
    t->setFontSize(120);
    t->setAlignment(TextAnchor::MiddleCenter);
    t->setColor32({200, 0, 0, 255});
    app.step();
    Image frame;
    // Reads the whole frame at once, four bytes a pixel in rows of 540, as the loop below has to
    // visit every pixel.
    ASSERT_TRUE(app.renderer().readPixels({0, 0, 540, 960}, frame));
    int inside = 0, outside = 0;
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 540; ++x) {
            const uint8_t* p = &frame.pixels[(y * 540 + x) * 4];
            // Green falls from 255 on bare white to 0 under full ink, so this keeps pixels that
            // are at least about 60 % covered and passes over faint glyph edges.
            if (p[1] > 100)
                continue; // white or light: no ink
            // Full ink has red 200 and blending with white only raises it, so a lower value would
            // mean a wrong colour.
            EXPECT_GT(p[0], 150) << "ink is red";
            // The label's 600 × 200 units are 300 × 100 pixels around the centre, hence 150 and 50
            // either way.
            bool inRect = std::abs(x - 270) < 150 && std::abs(y - 480) < 50;
            (inRect ? inside : outside)++;
        }
    EXPECT_GT(inside, 200);
    EXPECT_EQ(outside, 0);
}

// A zooming label (a board number during a pinch) reuses a few rasterised sizes and is drawn
// scaled, yet its ink keeps the size the zoom gives it.
TEST_F(Draw, SteppedLabelZoomsWithoutRasterisingEveryFrame) {
    GameObject* c = app.canvas();
    image("white", c, {1080, 1920}, {}, kWhite);
    GameObject* o = app.object("label", c, {400, 400});
    auto* t = o->addComponent<Text>();
    t->setText("38");
    t->setFontSize(60);
    t->setAlignment(TextAnchor::MiddleCenter);
    t->setColor32({0, 0, 0, 255});
    t->setRasterSteps(true);
    // Ink columns of the frame (dark pixels), as a width in screen pixels.
    auto inkWidth = [&] {
        Image frame;
        EXPECT_TRUE(app.renderer().readPixels({0, 0, 540, 960}, frame));
        // Starts inverted so the first dark pixel sets both ends; a frame without ink gives −540,
        // which fails the comparison at the end.
        int x0 = 540, x1 = -1;
        for (int y = 0; y < 960; ++y)
            for (int x = 0; x < 540; ++x)
                if (frame.pixels[(y * 540 + x) * 4] < 100)
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
        return x1 - x0 + 1;
    };
    // Emptied so that blocks left by other tests cannot serve this label and hide new rasterising
    // from the count.
    clearTextCache();
    app.step();
    const int atOne = inkWidth();
    // Taken after the frame at scale 1, so the block for that size is not counted as growth.
    const size_t before = textCacheSize();
    for (int frame = 1; frame <= 40; ++frame) {
        // Runs from 1.025 to exactly 2 on frame 40, which is the size atTwo is measured at.
        const float scale = 1 + frame / 40.0f;
        o->transform().setLocalScale({scale, scale});
        app.step();
    }
    const int atTwo = inkWidth();
    // Doubling the size passes four steps of 2^(1/4); a block per frame would be 40.
    EXPECT_LE(textCacheSize() - before, 5u);
    // The slack is 12 % of the width at scale 1, since scaled glyphs and whole pixels do not
    // double exactly.
    EXPECT_NEAR(atTwo, 2.0 * atOne, 0.12 * atOne)
        << "ink " << atOne << " px at scale 1, " << atTwo << " at 2";
}

TEST_F(Draw, MeshesDrawVertexColoursUnderTheirTransform) {
    GameObject* c = app.canvas();
    GameObject* o = app.object("mesh", c, {100, 100});
    o->transform().setLocalScale({2, 2});
    Mesh& m = o->addComponent<MeshFilter>()->mesh();
    // Two triangles of a 100 × 100 square in local units, left half red, right half blue.
    m.positions = {{-50, -50}, {0, -50}, {0, 50}, {-50, 50}, {0, -50}, {50, -50}, {50, 50}, {0, 50}};
    // One colour per vertex, in the order of the positions. The vertices at x 0 exist twice, once
    // red and once blue, so the halves meet in a hard edge without blending.
    m.colors = {kRed, kRed, kRed, kRed, kBlue, kBlue, kBlue, kBlue};
    // Each row of three is a triangle: 0 to 3 make the red half and 4 to 7 the blue one.
    m.indices = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    auto* r = o->addComponent<MeshRenderer>();
    app.step();
    expectPixel(at(-60, 0), kRed, "left half scaled by 2");
    expectPixel(at(60, 0), kBlue, "right half scaled by 2");
    expectPixel(at(120, 0), kBlack, "past the scaled edge");

    // The renderer's colour multiplies the vertex colours: blue 255 at alpha 0.5 over black gives
    // 127.
    r->setColor({1, 1, 1, 0.5f});
    app.step();
    expectPixel(at(60, 0), {0, 0, 127, 255}, "renderer colour halves the alpha");

    // Has to exist before the step that logs the warning.
    LogCapture log;
    // There are only 8 vertices, so 99 is out of range; the 0 and 1 after it complete the triangle
    // and keep the index count a multiple of three.
    m.indices.push_back(99);
    m.indices.push_back(0);
    m.indices.push_back(1);
    app.step();
    EXPECT_TRUE(log.contains(LogLevel::Warning, "index"));
    expectPixel(at(60, 0), kBlack, "a broken mesh is not drawn");
}

TEST_F(Draw, MaskedMeshesHandOnlyTheTrianglesThatReachTheClip) {
    GameObject* c = app.canvas();
    GameObject* window = app.object("window", c, {400, 400});
    window->addComponent<Mask>();
    GameObject* o = app.object("mesh", window, {0, 0});
    Mesh& m = o->addComponent<MeshFilter>()->mesh();
    // Canvas units from the mask's centre: one triangle inside, one across its right edge,
    // three wholly outside (right, above, and one whose box only touches the clip's corner
    // region from outside).
    auto triangle = [&m](Vec2f a, Vec2f b, Vec2f d, Color32 colour) {
        // Indices count from the start of the whole mesh, so the base has to be read before the
        // new vertices go in.
        const uint32_t first = static_cast<uint32_t>(m.positions.size());
        m.positions.insert(m.positions.end(), {a, b, d});
        m.colors.insert(m.colors.end(), {colour, colour, colour});
        m.indices.insert(m.indices.end(), {first, first + 1, first + 2});
    };
    triangle({-100, -100}, {0, -100}, {-100, 0}, kRed);
    // At y 0 this covers x 150 to 225, so 170 and 220 both lie in the triangle and only the mask's
    // edge at 200 tells them apart.
    triangle({150, -50}, {300, -50}, {150, 50}, kGreen);
    triangle({300, -50}, {400, -50}, {300, 50}, kBlue);
    triangle({-50, 300}, {50, 300}, {0, 400}, kBlue);
    triangle({250, 250}, {350, 250}, {250, 350}, kBlue);
    o->addComponent<MeshRenderer>();
    app.step();
    expectPixel(at(-80, -80), kRed, "inside");
    expectPixel(at(170, 0), kGreen, "the part of the straddling triangle inside the mask");
    expectPixel(at(220, 0), kBlack, "its part outside the mask");
    expectPixel(at(320, 0), kBlack, "outside");
    // The straddling triangle counts once: it is handed over whole and clipped when drawn.
    EXPECT_EQ(app.renderer().trianglesThisFrame(), 2) << "only the two that reach the mask";
}

} // namespace

namespace {

// Captures the middle of the screen at the end of every frame, as saving a picture does.
class EndOfFrameCapture : public Behaviour {
public:
    // One colour per captured frame, oldest first.
    std::vector<Color32> seen;

protected:
    void start() override { startRoutine(loop()); }

private:
    // Never ends by itself; each turn waits for the end of a frame and adds one entry.
    Routine loop() {
        while (true) {
            co_await endOfFrame();
            // A 20 × 20 square around the screen's middle, so its pixel (10, 10) is screen pixel
            // (270, 480), which the test's image covers.
            auto shot = Texture::captureScreen({260, 470, 20, 20});
            // A failed capture leaves a colour that matches neither red nor blue, so it shows up
            // in the comparison instead of being skipped.
            seen.push_back(shot ? shot->getPixel(10, 10) : Color32{1, 2, 3, 4});
        }
    }
};

TEST_F(Draw, EndOfFrameCaptureSeesThisFramesDrawing) {
    GameObject* c = app.canvas();
    UiImage* img = image("img", c, {200, 200}, {}, kRed);
    auto* capture = c->addComponent<EndOfFrameCapture>();
    app.step(2);
    img->setColor32(kBlue);
    app.step();
    // Stops the test here, as size() − 2 below would wrap around with fewer entries.
    ASSERT_GE(capture->seen.size(), 2u);
    EXPECT_TRUE(near(capture->seen[capture->seen.size() - 2], kRed));
    EXPECT_TRUE(near(capture->seen.back(), kBlue)) << "the frame just drawn, not the one before";
}

} // namespace
