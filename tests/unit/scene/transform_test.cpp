// RectTransform layout maths, world corners, conversions and the canvas scaler.
#include <cmath>

#include "scene_test_support.h"

using namespace plat;

namespace {

// Checks the layout maths of RectTransform and Canvas on small scene graphs whose results can be
// worked out by hand. The tests build objects with make() from the shared fixture, usually under a
// 400 × 200 parent whose corner is the world origin, so parent and world coordinates agree. They
// set layout inputs and read back derived values: corners, positions, scales and local points. The
// last test drives the canvas through the engine's screen size instead. Float results are compared
// within this tolerance, while values that should be stored unchanged are compared exactly.
constexpr float eps = 1e-3f;

// Each argument is evaluated once, into a local copy. A braced value such as Vec2f{1, 2} has to be
// wrapped in parentheses at the call, because the preprocessor would otherwise split it at its
// comma. The loop form makes the macro act as one statement.
#define EXPECT_VEC_NEAR(a, b)                                                                                \
    do {                                                                                                     \
        Vec2f va = (a), vb = (b);                                                                            \
        EXPECT_NEAR(va.x, vb.x, eps) << #a;                                                                  \
        EXPECT_NEAR(va.y, vb.y, eps) << #a;                                                                  \
    } while (0)

class Transform : public scenetest::SceneTest {
protected:
    // A 400 × 200 root rect with its bottom-left at the origin.
    GameObject* parentRect() {
        GameObject* p = make("parent");
        RectTransform& t = p->transform();
        // With both anchors on one point the anchors span nothing, so the size delta below is the
        // full size. The zero pivot then makes the object's position its bottom-left corner.
        t.setAnchorMin({0, 0});
        t.setAnchorMax({0, 0});
        t.setPivot({0, 0});
        t.setSizeDelta({400, 200});
        return p;
    }
};

// One layout input and the world rect it must give. Size is the anchor span times the parent size,
// plus sizeDelta; the pivot lands at the anchor point plus anchoredPosition.
struct AnchorCase {
    const char* what;
    Vec2f anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Rectf expectedWorld; // bottom-left corner and size in the parent (= world here)
};

TEST_F(Transform, AnchorsPivotAndSizeDeltaPlaceTheRect) {
    // Inset case: the anchors span 400 × 200, less 20 and 10 gives 380 × 190; the centre stays at
    // (200, 100), so the corner is (200 - 190, 100 - 95) = (10, 5). Top-left case: the anchor is
    // (0, 200), the pivot lands at (5, 195), and a height of 20 below it puts the bottom at 175.
    const AnchorCase cases[] = {
        {"centred fixed size",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {100, 50},
         {150, 75, 100, 50}},
        {"offset from centre",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {10, -5},
         {100, 50},
         {160, 70, 100, 50}},
        {"stretched full", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 400, 200}},
        {"stretched with inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -10}, {10, 5, 380, 190}},
        {"top-left corner pivot", {0, 1}, {0, 1}, {0, 1}, {5, -5}, {50, 20}, {5, 175, 50, 20}},
        {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 8}, {0, 30}, {0, 8, 400, 30}},
        {"pivot at right edge", {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {0, 0}, {60, 40}, {340, 80, 60, 40}},
    };
    GameObject* p = parentRect();
    GameObject* c = make("child", p);
    // One child serves all the cases, so each pass has to set all five inputs; a skipped one would
    // carry over from the case before.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        RectTransform& t = c->transform();
        t.setAnchorMin(k.anchorMin);
        t.setAnchorMax(k.anchorMax);
        t.setPivot(k.pivot);
        t.setAnchoredPosition(k.anchoredPosition);
        t.setSizeDelta(k.sizeDelta);
        auto corners = t.worldCorners();
        // Corners run clockwise from the bottom left: bottom-left, top-left, top-right,
        // bottom-right.
        EXPECT_VEC_NEAR(corners[0], (Vec2f{k.expectedWorld.x, k.expectedWorld.y}));
        EXPECT_VEC_NEAR(corners[1], (Vec2f{k.expectedWorld.x, k.expectedWorld.yMax()}));
        EXPECT_VEC_NEAR(corners[2], (Vec2f{k.expectedWorld.xMax(), k.expectedWorld.yMax()}));
        EXPECT_VEC_NEAR(corners[3], (Vec2f{k.expectedWorld.xMax(), k.expectedWorld.y}));
        Rectf r = t.rect(); // local: origin at the pivot
        // The local rect starts left of the pivot by the pivot's share of the width: a centred
        // pivot on a 100 wide rect gives -50, a left pivot gives 0.
        EXPECT_NEAR(r.x, -k.pivot.x * k.expectedWorld.width, eps);
        EXPECT_NEAR(r.width, k.expectedWorld.width, eps);
        EXPECT_NEAR(r.height, k.expectedWorld.height, eps);
    }
}

TEST_F(Transform, NestedScaleAndRotationCompose) {
    GameObject* p = parentRect();
    GameObject* a = make("a", p);
    GameObject* b = make("b", a);
    RectTransform& ta = a->transform();
    ta.setAnchoredPosition({0, 0}); // pivot at the parent's centre (200, 100)
    ta.setSizeDelta({100, 100});
    ta.setLocalScale({2, 2});
    ta.setLocalRotation(90);
    RectTransform& tb = b->transform();
    tb.setSizeDelta({10, 20});
    tb.setAnchoredPosition({25, 0}); // 25 units right of a's centre in a's space
    tb.setLocalScale({1, 0.5f});

    // a's x axis points up (rotated 90°) and is doubled: b sits 50 px above a's pivot.
    Vec3f pos = tb.position();
    EXPECT_NEAR(pos.x, 200, eps);
    EXPECT_NEAR(pos.y, 150, eps);
    // Scales multiply down the chain: (2 × 1, 2 × 0.5) = (2, 1).
    EXPECT_VEC_NEAR(tb.lossyScale(), (Vec2f{2, 1}));
    EXPECT_NEAR(tb.worldRotation(), 90, eps);
    // b's local bottom-left (-5, -5 after its 0.5 y scale) -> rotated 90° and doubled.
    auto c = tb.worldCorners();
    // (-5, -5) doubled is (-10, -10), and a quarter turn maps (x, y) to (-y, x), giving (10, -10)
    // from the pivot. The index follows the rect's own corners, so its bottom-left now lies to the
    // right of the pivot.
    EXPECT_VEC_NEAR(c[0], (Vec2f{200 + 10, 150 - 10}));
    EXPECT_VEC_NEAR(c[2], (Vec2f{200 - 10, 150 + 10}));
}

TEST_F(Transform, ScreenAndLocalPointsRoundTrip) {
    GameObject* p = parentRect();
    GameObject* a = make("a", p);
    RectTransform& t = a->transform();
    t.setAnchoredPosition({30, -10});
    t.setLocalScale({1.5f, 0.75f});
    t.setLocalRotation(33);
    const Vec2f points[] = {{0, 0}, {12.5f, -40}, {-100, 77}, {0.25f, 0.5f}};
    for (Vec2f local : points) {
        Vec2f screen = RectTransform::worldToScreen(t.localToWorld(local));
        auto back = t.screenPointToLocal(screen);
        // A fatal check, because the next line dereferences the optional.
        ASSERT_TRUE(back.has_value());
        EXPECT_VEC_NEAR(*back, local);
    }
    EXPECT_TRUE(t.containsScreenPoint(RectTransform::worldToScreen(t.position())));
    EXPECT_FALSE(t.containsScreenPoint({-500, -500}));

    t.setLocalScale({0, 1}); // singular: no local point, no crash
    // An x scale of 0 puts all local x values on one line, so the mapping has no inverse. The
    // conversion reports this with an empty optional, and the hit test has to answer false.
    EXPECT_FALSE(t.screenPointToLocal({10, 10}).has_value());
    EXPECT_FALSE(t.containsScreenPoint({10, 10}));
}

TEST_F(Transform, LocalPositionAndSizeSettersKeepAnchors) {
    GameObject* p = parentRect();
    GameObject* a = make("a", p);
    RectTransform& t = a->transform();
    // These anchors stretch across the parent's 400 width but have no vertical span, so the two
    // axes turn a size into a size delta differently.
    t.setAnchorMin({0, 0});
    t.setAnchorMax({1, 0});
    t.setLocalPosition({50, 60, 3});
    EXPECT_EQ(t.localPosition().z, 3);
    EXPECT_VEC_NEAR((Vec2f{t.localPosition().x, t.localPosition().y}), (Vec2f{50, 60}));
    t.setSize({250, 40});
    EXPECT_VEC_NEAR(t.size(), (Vec2f{250, 40}));
    // The setter solves for the delta and leaves the anchors alone: 250 - 400 = -150 across, and
    // 40 - 0 = 40 up.
    EXPECT_VEC_NEAR(t.sizeDelta(), (Vec2f{-150, 40}));
    EXPECT_EQ(t.anchorMax(), (Vec2f{1, 0}));

    t.setPosition({10, 20, 7});
    EXPECT_NEAR(t.position().x, 10, eps);
    EXPECT_NEAR(t.position().y, 20, eps);
    EXPECT_NEAR(t.position().z, 7, eps);
}

TEST_F(Transform, SetParentKeepsLocalLayoutOrWorldPlacement) {
    GameObject* p = parentRect();
    p->transform().setAnchoredPosition({100, 100});
    // The offset and the doubled scale make the two modes of setParent tell apart: under this
    // parent the same local values give another world position and size.
    p->transform().setLocalScale({2, 2});
    GameObject* a = make("a");
    a->transform().setAnchoredPosition({10, 10});

    a->setParent(p); // default: local values stay, so the world position moves
    EXPECT_VEC_NEAR(a->transform().anchoredPosition(), (Vec2f{10, 10}));
    // Detaching in the default mode keeps the local values too, so the object is back at its
    // starting layout before the second mode is tried.
    a->setParent(nullptr);

    Vec3f before = a->transform().position();
    a->setParent(p, true);
    Vec3f after = a->transform().position();
    EXPECT_NEAR(after.x, before.x, eps);
    EXPECT_NEAR(after.y, before.y, eps);
    // The parent doubles everything, so keeping a world scale of 1 means the local scale had to be
    // changed to a half.
    EXPECT_VEC_NEAR(a->transform().lossyScale(), (Vec2f{1, 1}));
}

// A screen size in pixels, the blend between fitting width (0) and fitting height (1), and the
// pixels per canvas unit this must give.
struct ScalerCase {
    Vec2f screen;
    float match;
    float expectedScale;
};

TEST_F(Transform, RootCanvasMapsCanvasUnitsToScreenPixels) {
    // A 1080 × 1920 screen has scale 1. At 2160 × 960 the width ratio is 2 and the height ratio
    // 0.5; their logarithms to base 2 are 1 and -1, which average to 0, so the scale is 1.
    const ScalerCase cases[] = {
        {{1080, 1920}, 0.5f, 1.0f}, {{540, 960}, 0.5f, 0.5f}, {{2160, 1920}, 0.0f, 2.0f}, // match width
        {{2160, 1920}, 1.0f, 1.0f},                                                       // match height
        {{2160, 960}, 0.5f, 1.0f}, // twice as wide, half as tall: log-average
    };
    GameObject* root = make("Canvas");
    auto* canvas = root->addComponent<Canvas>();
    GameObject* full = make("full", root);
    // Stretched over the whole canvas with no inset, so its corners and size stand for those of
    // the canvas.
    full->transform().setAnchorMin({0, 0});
    full->transform().setAnchorMax({1, 1});
    full->transform().setSizeDelta({0, 0});
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.screen.x << "x" << k.screen.y << " match " << k.match);
        // The same canvas is reused, so a new match value or screen size has to reach the existing
        // layout.
        canvas->setMatchWidthOrHeight(k.match);
        engine.setScreenSize(k.screen);
        EXPECT_NEAR(canvas->scaleFor(k.screen), k.expectedScale, eps);
        auto c = full->transform().worldCorners();
        EXPECT_VEC_NEAR(c[0], (Vec2f{0, 0}));
        EXPECT_VEC_NEAR(c[2], k.screen);
        // The corners are in pixels but the size is in canvas units: 2160 × 1920 at scale 2 is
        // 1080 × 960 units.
        EXPECT_VEC_NEAR(full->transform().size(), k.screen / k.expectedScale); // canvas units
    }
}

} // namespace
