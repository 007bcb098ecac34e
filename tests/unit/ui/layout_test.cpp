// Layout groups and size fitters.
#include "render_headless/render_headless.h"

#include <gtest/gtest.h>

using namespace plat;
using tintora::test::RenderedApp;

namespace {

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
        Rectf r = o->transform().rect();
        Vec3f p = o->transform().localPosition();
        return {p.x + r.x, p.y + r.yMax()};
    }
};

TEST_F(Layout, VerticalStacksActiveChildrenInSiblingOrder) {
    auto* v = group->addComponent<VerticalLayoutGroup>();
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
    for (const Case& c : cases) {
        h->setChildAlignment(c.align);
        app.step();
        EXPECT_EQ(topLeft(a), c.first) << int(c.align);
    }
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
    group->child(0)->setActive(false);
    app.step();
    EXPECT_EQ(group->transform().size().y, 3 * 100 + 2 * 10 + 10);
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
    EXPECT_GT(shortWidth, 40);
    EXPECT_GT(group->transform().size().x, shortWidth * 2);
}

} // namespace
