// Layout groups and size fitters.
#include "render_headless/render_headless.h"

#include <gtest/gtest.h>

using namespace plat;
using tintora::test::RenderedApp;

namespace {

// Each test gets a new app and a bare 400 x 1000 group, and adds the layout component it wants. If
// the app does not start, the ASSERT in SetUp makes gtest skip the test body, so bodies use group
// without a null check.
class Layout : public ::testing::Test {
protected:
    RenderedApp app{{270, 480}};
    GameObject* group = nullptr;
    void SetUp() override {
        ASSERT_TRUE(app.ok());
        group = app.object("list", app.canvas(), {400, 1000});
    }
    GameObject* item(const char* name, Vec2f size) { return app.object(name, group, size); }
    // Top-left corner of a child in the group's local units (group centre origin).
    Vec2f topLeft(GameObject* o) {
        // rect() is measured from the child's pivot, so adding localPosition brings the corner
        // into the group's units. y grows upwards, which makes yMax the top: a 100 x 50 child with
        // a central pivot at (-140, 455) gives (-190, 480).
        Rectf r = o->transform().rect();
        Vec3f p = o->transform().localPosition();
        return {p.x + r.x, p.y + r.yMax()};
    }
};

TEST_F(Layout, VerticalStacksActiveChildrenInSiblingOrder) {
    auto* v = group->addComponent<VerticalLayoutGroup>();
    // The first value puts the left edge at -200 + 10 = -190, the third puts the top at 500 - 20 =
    // 480. Each next top is the one before less its height and the spacing: 480 - 50 - 5 = 425,
    // then 425 - 60 - 5 = 360.
    v->setPadding({10, 10, 20, 0});
    v->setSpacing(5);
    GameObject* a = item("a", {100, 50});
    GameObject* b = item("b", {200, 60});
    GameObject* c = item("c", {100, 70});
    app.step();
    // Group rect: x -200..200, y -500..500.
    EXPECT_EQ(topLeft(a), (Vec2f{-190, 480}));
    EXPECT_EQ(topLeft(b), (Vec2f{-190, 425}));
    EXPECT_EQ(topLeft(c), (Vec2f{-190, 360}));

    // Both changes must show after a single step: a now follows c, at 480 - 70 - 5 = 405.
    c->setAsFirstSibling();
    b->setActive(false);
    app.step();
    EXPECT_EQ(topLeft(c), (Vec2f{-190, 480}));
    EXPECT_EQ(topLeft(a), (Vec2f{-190, 405})) << "inactive b leaves no gap";
}

TEST_F(Layout, HorizontalAlignmentAndPreferredSize) {
    auto* h = group->addComponent<HorizontalLayoutGroup>();
    h->setSpacing(10);
    struct Case {
        TextAnchor align;
        Vec2f first; // top-left of the first child
    };
    GameObject* a = item("a", {100, 50});
    item("b", {80, 50});
    const Case cases[] = {
        {TextAnchor::UpperLeft, {-200, 500}},
        {TextAnchor::MiddleCenter, {-95, 25}}, // row of 190 centred; 50 tall centred
        {TextAnchor::LowerRight, {10, -450}},
    };
    // The same group is laid out again for each alignment, so every result has to replace the
    // previous one. For LowerRight the 190 wide row starts at 200 - 190 = 10 and its top is at
    // -500 + 50 = -450.
    for (const Case& c : cases) {
        h->setChildAlignment(c.align);
        app.step();
        EXPECT_EQ(topLeft(a), c.first) << int(c.align);
    }
    // Along the row the widths and the gap add up, 100 + 10 + 80; across it the heights do not.
    EXPECT_EQ(h->preferredSize(), (Vec2f{190, 50}));
}

TEST_F(Layout, ControlledChildrenExpandToShareTheSpace) {
    auto* h = group->addComponent<HorizontalLayoutGroup>();
    h->setChildControlWidth(true);
    h->setChildControlHeight(true);
    h->setChildForceExpandWidth(true);
    h->setChildForceExpandHeight(true);
    GameObject* a = item("a", {10, 10});
    GameObject* b = item("b", {10, 10});
    app.step();
    // The 400 units of width are split in two and each child takes the full height, whatever its
    // own 10 x 10 size says.
    EXPECT_EQ(a->transform().size(), (Vec2f{200, 1000}));
    EXPECT_EQ(topLeft(b), (Vec2f{0, 500}));
}

TEST_F(Layout, ContentSizeFitterFollowsTheGroup) {
    auto* v = group->addComponent<VerticalLayoutGroup>();
    v->setSpacing(10);
    v->setPadding({0, 0, 5, 5});
    auto* fit = group->addComponent<ContentSizeFitter>();
    fit->setVerticalFit(FitMode::PreferredSize);
    for (int i = 0; i < 4; ++i)
        item("row", {400, 100});
    app.step();
    EXPECT_EQ(group->transform().size(), (Vec2f{400, 4 * 100 + 3 * 10 + 10}));
    // Three rows have two gaps, so the height falls from 440 to 330: the hidden row's gap must go
    // with it.
    group->child(0)->setActive(false);
    app.step();
    EXPECT_EQ(group->transform().size().y, 3 * 100 + 2 * 10 + 10);
}

// A layout runs again when something it reads changed (a child's size, place, presence or
// activity; its own settings), in the same frame, and not when nothing did or when only the
// group itself moved.
TEST_F(Layout, ALayoutRunsAgainWhenWhatItReadsChangesAndOnlyThen) {
    auto* v = group->addComponent<VerticalLayoutGroup>();
    v->setSpacing(10);
    group->addComponent<ContentSizeFitter>()->setVerticalFit(FitMode::PreferredSize);
    GameObject* a = item("a", {100, 50});
    GameObject* b = item("b", {100, 60});
    // Set by the "a child came" case and used by later ones. The lambdas capture it by reference,
    // and children is a function so that its list is built after the change, when c is no longer
    // null.
    GameObject* c = nullptr;
    app.step();
    auto laidOut = [&] { return app.engine().frameStats().layoutsRun; };
    // Tops of the children along the fitted group (its rect's top at height / 2).
    auto tops = [&](std::vector<GameObject*> children) {
        std::vector<float> out;
        for (GameObject* o : children)
            out.push_back(topLeft(o).y);
        return out;
    };
    app.step(2); // the children it placed ask once more, and the pass finds nothing to change
    EXPECT_EQ(laidOut(), 0u) << "nothing changed";
    group->transform().setAnchoredPosition({30, 40});
    app.step();
    EXPECT_EQ(laidOut(), 0u) << "the group moved; its children move with it";

    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<std::vector<GameObject*>()> children;
        std::vector<float> tops;
    };
    // The cases build on each other, so their order matters: a stays 70 high from the second one
    // on. The first top is half the fitted height. When c comes the height is 70 + 60 + 30 + 2 *
    // 10 = 180, so the tops are 90, 90 - 70 - 10 = 10 and 10 - 60 - 10 = -60.
    const Case cases[] = {
        {"a child moved by someone else goes back",
         [&] {
             b->transform().setAnchoredPosition({77, 77});
         },
         [&] {
             return std::vector<GameObject*>{a, b};
         },
         {60, 0}},
        {"a child grew",
         [&] {
             a->transform().setSizeDelta({100, 70});
         },
         [&] {
             return std::vector<GameObject*>{a, b};
         },
         {70, -10}},
        {"a child came",
         [&] {
             c = item("c", {100, 30});
         },
         [&] {
             return std::vector<GameObject*>{a, b, c};
         },
         {90, 10, -60}},
        {"a child went out",
         [&] { a->setActive(false); },
         [&] {
             return std::vector<GameObject*>{b, c};
         },
         {50, -20}},
        {"a child is destroyed",
         [&] { app.engine().destroy(c); },
         [&] { return std::vector<GameObject*>{b}; },
         {30}},
        {"the spacing changed",
         [&] {
             a->setActive(true);
             v->setSpacing(0);
         },
         [&] {
             return std::vector<GameObject*>{a, b};
         },
         {65, -5}},
    };
    for (const Case& k : cases) {
        k.change();
        app.step();
        EXPECT_GE(laidOut(), 1u) << k.what;
        EXPECT_EQ(tops(k.children()), k.tops) << k.what;
        app.step(2);
        EXPECT_EQ(laidOut(), 0u) << k.what << ": settled";
    }
}

// A change deep in nested fitted groups reaches the outermost in the frame it happens.
TEST_F(Layout, NestedFittersFollowAChangeInOneFrame) {
    group->addComponent<VerticalLayoutGroup>();
    group->addComponent<ContentSizeFitter>()->setVerticalFit(FitMode::PreferredSize);
    // The inner fitter replaces the height of 10 with 40 + 5 + 5 = 50, and the outer group takes
    // that over. Sizing the outer group before the inner one would leave it a frame behind when
    // the leaf grows.
    GameObject* inner = item("inner", {400, 10});
    inner->addComponent<VerticalLayoutGroup>()->setPadding({0, 0, 5, 5});
    inner->addComponent<ContentSizeFitter>()->setVerticalFit(FitMode::PreferredSize);
    GameObject* leaf = app.object("leaf", inner, {100, 40});
    app.step();
    EXPECT_EQ(group->transform().size().y, 50);
    leaf->transform().setSizeDelta({100, 90});
    app.step();
    EXPECT_EQ(inner->transform().size().y, 100);
    EXPECT_EQ(group->transform().size().y, 100);
}

TEST_F(Layout, FitterSizesToText) {
    auto* t = group->addComponent<Text>();
    t->setWrap(false);
    t->setFontSize(40);
    t->setText("short");
    auto* fit = group->addComponent<ContentSizeFitter>();
    fit->setHorizontalFit(FitMode::PreferredSize);
    app.step();
    float shortWidth = group->transform().size().x;
    t->setText("a much longer label");
    app.step();
    // Exact widths depend on the font, so the bounds are loose: 19 characters must be more than
    // twice as wide as 5.
    EXPECT_GT(shortWidth, 40);
    EXPECT_GT(group->transform().size().x, shortWidth * 2);
}

} // namespace
