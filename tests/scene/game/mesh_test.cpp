// The stand-alone triangle component, drawn headless.
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "game/mesh.h"
#include "main/start/StartApp.h"
#include "render_headless/render_headless.h"

namespace {

using Tintora1::mesh;

// Every test gets a new app and one inactive-then-activated holder, so a changed length or colour
// in one test cannot reach another.
class MeshTest : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = std::make_unique<tintora::test::RenderedApp>();
        // A fatal failure here makes gtest skip the test body, so the tests never touch a null
        // holder or bar.
        ASSERT_TRUE(app_->ok()) << "no offscreen renderer";
        plat::GameObject* canvas = app_->canvas();
        // Its local origin (the pivot) at the screen's centre; one local unit per pixel.
        holder = app_->object("bar", canvas, {10, 10});
        // The holder stays inactive until the lengths and the colour are set, because the
        // component builds its triangle when it comes alive and would otherwise read the unset
        // fields.
        holder->setActive(false);
        holder->addComponent<plat::MeshFilter>();
        holder->addComponent<plat::MeshRenderer>();
        bar = holder->addComponent<mesh>();
        bar->one = 400;
        bar->two = 300;
        bar->three = 50;
        bar->mat = plat::toColorF(orange);
        holder->setActive(true);
        app_->step();
    }

    // Screen pixel of a point in the holder's local units.
    plat::Color32 pixelAt(plat::Vec2f local) { return app_->pixel(holder->transform().localToWorld(local)); }

    static constexpr plat::Color32 orange{255, 140, 66, 255};
    std::unique_ptr<tintora::test::RenderedApp> app_;
    plat::GameObject* holder = nullptr;
    mesh* bar = nullptr;
};

TEST_F(MeshTest, CreationBuildsTheTriangleFacingBothWays) {
    EXPECT_EQ(bar->mh.get(), holder->getComponent<plat::MeshFilter>());
    EXPECT_EQ(bar->rd.get(), holder->getComponent<plat::MeshRenderer>());
    // one lies along x, two along y and three along z. The fourth vertex repeats the third, and no
    // index refers to it.
    EXPECT_EQ(bar->vertices, (std::vector<plat::Vec3f>{{400, 0, 0}, {0, 300, 0}, {0, 0, 50}, {0, 0, 50}}));
    // The same three corners are listed in both windings, which gives two opposite faces.
    EXPECT_EQ(bar->triangles, (std::vector<uint32_t>{0, 1, 2, 2, 1, 0}));
    EXPECT_EQ(bar->uv, (std::vector<plat::Vec2f>{{1, 1}, {0, 1}, {1, 0}, {0, 0}}));
    // The two faces point opposite ways, so their normals cancel at every vertex.
    EXPECT_EQ(bar->normals, (std::vector<plat::Vec3f>(4, plat::Vec3f{0, 0, 0})));

    const plat::Mesh& drawn = bar->mh->mesh();
    // The drawn copy drops z, so {0, 0, 50} lands on the pivot and the screen shows a right
    // triangle with legs 400 and 300.
    EXPECT_EQ(drawn.positions, (std::vector<plat::Vec2f>{{400, 0}, {0, 300}, {0, 0}, {0, 0}}));
    EXPECT_EQ(drawn.indices, bar->triangles);
    EXPECT_EQ(bar->rd->color(), bar->mat);

    // A point is inside while x/400 + y/300 stays below 1: here 0.25 + 0.33 = 0.58.
    EXPECT_TRUE(tintora::test::near(pixelAt({100, 100}), orange))
        << tintora::test::describe(pixelAt({100, 100}));
    // 0.75 + 0.33 = 1.08, just past the long side.
    EXPECT_FALSE(tintora::test::near(pixelAt({300, 100}), orange)) << "outside the legs 400 and 300";
    EXPECT_FALSE(tintora::test::near(pixelAt({-50, 50}), orange));
}

TEST_F(MeshTest, ChangedLengthsShowOnlyAfterTheSpaceKey) {
    bar->one = 800;
    bar->mat = plat::ColorF{0, 0, 1, 1};
    app_->step(2);
    EXPECT_EQ(bar->mh->mesh().positions[0], (plat::Vec2f{400, 0})) << "no rebuild without the key";
    // With one at 800 this point would be inside (0.375 + 0.33 = 0.71), so the same pixel tells
    // the old triangle from the rebuilt one.
    EXPECT_FALSE(tintora::test::near(pixelAt({300, 100}), {0, 0, 255, 255}));

    app_->pressKey(plat::Key::Space);
    EXPECT_EQ(bar->vertices[0], (plat::Vec3f{800, 0, 0}));
    EXPECT_EQ(bar->mh->mesh().positions[0], (plat::Vec2f{800, 0}));
    // Blue here proves that the key press applies the new colour as well as the new length.
    EXPECT_TRUE(tintora::test::near(pixelAt({300, 100}), {0, 0, 255, 255}))
        << tintora::test::describe(pixelAt({300, 100}));

    app_->pressKey(plat::Key::Enter);
    bar->two = 10;
    app_->step();
    EXPECT_EQ(bar->vertices[1], (plat::Vec3f{0, 300, 0})) << "other keys do nothing";
}

TEST_F(MeshTest, TemplatePropertiesAndAMissingHolder) {
    Tintora1::RegisterAppComponents();
    plat::TemplateContext good("test", *holder);
    mesh m;
    m.readProperties(
        nlohmann::json::parse(R"({"type": "mesh", "mat": "#102030", "one": 1.5, "two": 2, "three": 3})"),
        good);
    EXPECT_FALSE(good.failed()) << good.firstError();
    EXPECT_EQ(m.one, 1.5f);
    EXPECT_EQ(m.two, 2.0f);
    EXPECT_EQ(m.three, 3.0f);
    // Six hex digits carry no alpha, and the colour comes out opaque.
    EXPECT_EQ(plat::toColor32(m.mat), (plat::Color32{0x10, 0x20, 0x30, 255}));
    // Each bad value gets its own context, so a failure recorded for the first cannot pass for one
    // of the second.
    for (const char* bad : {R"({"mat": "teal"})", R"({"one": "long"})"}) {
        plat::TemplateContext ctx("test", *holder);
        mesh n;
        n.readProperties(nlohmann::json::parse(bad), ctx);
        EXPECT_TRUE(ctx.failed()) << bad;
    }
    EXPECT_TRUE(plat::ComponentRegistry::has("mesh"));

    // On an object without a mesh holder the triangle data is still built; nothing is drawn.
    plat::GameObject* bare = app_->engine().createObject("bare", holder->parent());
    // The capture has to exist before addComponent, since the warning is logged during that call.
    plat::LogCapture log;
    mesh* alone = bare->addComponent<mesh>();
    EXPECT_EQ(alone->triangles.size(), 6u);
    EXPECT_TRUE(log.contains(plat::LogLevel::Warning, "no MeshFilter"));
    // One frame must also pass without a MeshFilter to draw into.
    app_->step();
}

} // namespace
