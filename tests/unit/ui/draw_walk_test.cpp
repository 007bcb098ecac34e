// The draw walk leaves out the subtrees that cannot reach a mask's clip and keeps every one
// that can: what is drawn stays what the per-graphic clip test draws, only fewer objects are
// gone through (Engine::frameStats().drawWalkVisits).
#include "render_headless/render_headless.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace plat;
using tintora::test::describe;
using tintora::test::near;
using tintora::test::RenderedApp;

namespace {

const Color32 kRed{255, 0, 0, 255}, kBlack{0, 0, 0, 255};

// 540 × 960 pixels: the 1080 × 1920 canvas at half size. A 400-unit masked window in the
// middle of the canvas, its content a child that can be moved.
class DrawWalk : public ::testing::Test {
protected:
    RenderedApp app{{540, 960}};
    GameObject* window = nullptr;
    GameObject* content = nullptr;

    void SetUp() override {
        ASSERT_TRUE(app.ok());
        window = app.object("window", app.canvas(), {400, 400});
        window->addComponent<Mask>();
        content = app.object("content", window, {400, 400});
    }
    // A row: a plain object (no graphic) holding a red image of its own size.
    GameObject* row(GameObject* parent, Vec2f size, Vec2f pos) {
        GameObject* r = app.object("row", parent, size, pos);
        app.object("image", r, size)->addComponent<UiImage>()->setColor32(kRed);
        return r;
    }
    size_t visits() { return app.engine().frameStats().drawWalkVisits; }
    int drawn() { return app.ui().graphicsDrawn(); }
    Vec2f at(float x, float y) { return {270 + x / 2, 480 + y / 2}; }
    void expectPixel(Vec2f p, Color32 want, const std::string& what) {
        const Color32 got = app.pixel(p);
        EXPECT_TRUE(near(got, want)) << what << ": got " << describe(got) << " want " << describe(want);
    }
};

TEST_F(DrawWalk, ARowPartlyInsideIsDrawnOneWhollyOutsideIsNotWalked) {
    struct Case {
        const char* what;
        Vec2f pos; // of a 100-unit row from the window's centre
        bool walked;
    };
    // The window spans -200..200; a row reaches 50 either side of its centre.
    const Case cases[] = {
        {"inside", {0, 0}, true},
        {"across the right edge", {230, 0}, true},
        {"across the top-left corner", {-240, 240}, true},
        {"just outside the right edge", {260, 0}, false},
        {"far below", {0, -2000}, false},
        {"outside beside a corner", {260, 260}, false},
    };
    app.step();
    const size_t empty = visits();
    for (const Case& k : cases) {
        GameObject* r = row(content, {100, 100}, k.pos);
        app.step();
        // The content, the row and its image; or none of them (the content has nothing else).
        EXPECT_EQ(visits(), empty + (k.walked ? 3 : 0)) << k.what;
        EXPECT_EQ(drawn(), k.walked ? 1 : 0) << k.what;
        auto middleOfWhatShows = [](float c) {
            return (std::max(c - 50, -200.f) + std::min(c + 50, 200.f)) / 2;
        };
        if (k.walked)
            expectPixel(at(middleOfWhatShows(k.pos.x), middleOfWhatShows(k.pos.y)), kRed, k.what);
        app.engine().destroy(r);
        app.step();
    }
}

TEST_F(DrawWalk, ALongStripCostsOnlyTheRowsInView) {
    // 200 rows of 100 units side by side; the window shows three of them and parts of two more.
    for (int i = 0; i < 200; ++i)
        row(content, {100, 100}, {-340.f + 100.f * static_cast<float>(i), 0});
    app.step();
    EXPECT_EQ(drawn(), 5);
    const size_t still = visits();
    EXPECT_LE(still, 20u) << "the window, its content and the rows in view, not the 400 objects of the strip";
    // The strip moved along: other rows come into view, no more objects are walked.
    content->transform().setAnchoredPosition({-10000, 0});
    app.step();
    EXPECT_EQ(drawn(), 5);
    EXPECT_EQ(visits(), still);
    expectPixel(at(0, 0), kRed, "a row far along, moved into view");
}

TEST_F(DrawWalk, WhatDrawsOutsideItsParentsRectIsKept) {
    // The row lies wholly outside, but its image is placed back inside the window.
    GameObject* r = app.object("row", content, {100, 100}, {1000, 0});
    UiImage* img = app.object("image", r, {100, 100}, {-1000, 0})->addComponent<UiImage>();
    img->setColor32(kRed);
    app.step();
    expectPixel(at(0, 0), kRed, "a child placed outside its parent's rect");
    // Moved out of the window with its child: neither is walked.
    img->transform().setAnchoredPosition({0, 0});
    app.step();
    EXPECT_EQ(drawn(), 0);
    expectPixel(at(0, 0), kBlack, "moved out");

    // A text overflows its rect: one just outside the window, within its own size, is drawn
    // as the per-graphic test draws it.
    GameObject* label = app.object("label", content, {100, 40}, {280, 0});
    label->addComponent<Text>()->setText("overflow");
    app.step();
    EXPECT_EQ(drawn(), 1) << "the text near the edge";
    label->transform().setAnchoredPosition({600, 0});
    app.step();
    EXPECT_EQ(drawn(), 0) << "the text farther out";

    // A mesh draws where its vertices say, so its object is walked wherever it is.
    GameObject* far = app.object("far", content, {10, 10}, {5000, 5000});
    GameObject* mesh = app.object("mesh", far, {0, 0});
    Mesh& m = mesh->addComponent<MeshFilter>()->mesh();
    m.positions = {{-5100, -5100}, {-4900, -5100}, {-5100, -4900}};
    m.colors = {kRed, kRed, kRed};
    m.indices = {0, 1, 2};
    mesh->addComponent<MeshRenderer>();
    app.step();
    EXPECT_EQ(drawn(), 1);
    expectPixel(at(-40, -40), kRed, "a mesh whose object lies far outside");
}

TEST_F(DrawWalk, NestedMasksClipTheWalkToTheirIntersection) {
    // An inner window over the outer one's right half: a row inside the outer window but
    // outside the inner one is not walked; one in both is drawn.
    GameObject* inner = app.object("inner", content, {200, 400}, {100, 0});
    inner->addComponent<Mask>();
    row(inner, {100, 100}, {-200, 0}); // in the outer window's left half only
    app.step();
    const size_t without = visits();
    EXPECT_EQ(drawn(), 0);
    row(inner, {100, 100}, {0, 0});
    app.step();
    EXPECT_EQ(drawn(), 1);
    EXPECT_EQ(visits(), without + 2);
    expectPixel(at(100, 0), kRed, "inside both");
    expectPixel(at(-100, 0), kBlack, "inside the outer window only");
}

TEST_F(DrawWalk, ScalingRotatingOrResizingAParentBringsItsChildrenIn) {
    // Rows outside the window as laid out, brought in by a change of their parent.
    GameObject* scaled = app.object("scaled", content, {100, 100});
    row(scaled, {100, 100}, {500, 0});
    GameObject* turned = app.object("turned", content, {100, 100});
    row(turned, {100, 100}, {0, 500});
    // A row on the top edge of an object stretched over its parent's right half: 550 units
    // up while the parent is 1,000 high.
    GameObject* stretched = app.object("stretched", content, {100, 1000});
    GameObject* edge = app.object("edge", stretched, {0, 0});
    edge->transform().setAnchorMin({0.5f, 0});
    edge->transform().setAnchorMax({1, 1});
    GameObject* top = row(edge, {100, 100}, {0, 50});
    top->transform().setAnchorMin({0.5f, 1});
    top->transform().setAnchorMax({0.5f, 1});
    app.step();
    EXPECT_EQ(drawn(), 0);

    scaled->transform().setLocalScale({0.3f, 0.3f}); // 500 units out becomes 150
    app.step();
    EXPECT_EQ(drawn(), 1);
    expectPixel(at(150, 0), kRed, "a child brought in by its parent's scale");

    turned->transform().setLocalRotation(90); // straight up becomes to the left
    turned->transform().setLocalScale({0.3f, 0.3f});
    app.step();
    EXPECT_EQ(drawn(), 2);
    expectPixel(at(-150, 0), kRed, "a child brought in by its parent's rotation");

    stretched->transform().setSize({100, 200}); // the edge's top comes down to 100
    app.step();
    EXPECT_EQ(drawn(), 3);
    expectPixel(at(25, 150), kRed, "a grandchild brought in by its grandparent's size");
}

} // namespace
