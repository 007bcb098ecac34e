// UI components built from templates: every registered type reads its properties.
#include "platform/log.h"
#include "render_headless/render_headless.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace plat;
using tintora::test::near;
using tintora::test::RenderedApp;

namespace {

namespace fs = std::filesystem;

// Each test gets a resource folder of its own, with one sprite and whatever templates it writes,
// and loads them through the real engine by paths such as "UI/Panel".
class Templates : public ::testing::Test {
protected:
    RenderedApp app{{540, 960}};
    fs::path root;

    void SetUp() override {
        ASSERT_TRUE(app.ok());
        // The seed and the test name keep the folders of different tests apart.
        root = fs::temp_directory_path() /
               ("ui_templates_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root / "Sprites");
        fs::create_directories(root / "UI");
        // A 2 × 2 opaque green sprite.
        Image img;
        img.width = img.height = 2;
        img.channels = 4;
        for (int i = 0; i < 4; ++i)
            img.pixels.insert(img.pixels.end(), {0, 200, 0, 255});
        std::vector<uint8_t> png;
        std::string error;
        ASSERT_TRUE(encodePng(img, png, error)) << error;
        std::ofstream(root / "Sprites/dot.png", std::ios::binary)
            .write(reinterpret_cast<char*>(png.data()), png.size());
        // Set once the sprite is on disk. From here on resource paths resolve inside the test's
        // folder and no longer in the one the app started with.
        Resources::setRoot(root.string());
    }
    void TearDown() override {
        // The root is shared by the process, so it is put back before the folder it points to is
        // deleted.
        Resources::setRoot(RenderedApp::resourceDir());
        fs::remove_all(root);
    }
    // The temporary stream closes at the end of the statement, so the whole file is written before
    // a test loads it.
    void write(const char* name, const std::string& json) { std::ofstream(root / "UI" / name) << json; }
};

TEST_F(Templates, EveryUiTypeReadsItsProperties) {
    // A value starting with "@" is a path from the template's root object to another object.
    // "@Scroll/Content" names a child listed after the component that uses it, so such references
    // can only be resolved once the children exist.
    write("Panel.json", R"({
      "name": "Panel",
      "components": [ { "type": "Canvas" } ],
      "children": [
        { "name": "img_Icon", "rect": { "sizeDelta": [200, 200] },
          "components": [ { "type": "Image", "sprite": "Sprites/dot" } ] },
        { "name": "img_Bar", "rect": { "anchoredPosition": [0, -400], "sizeDelta": [400, 100] },
          "components": [ { "type": "Image", "imageType": "Filled", "fillMethod": "Horizontal", "fillAmount": 0.25, "color": "#FF0000" } ] },
        { "name": "btn_Go", "rect": { "anchoredPosition": [0, 400] },
          "components": [ { "type": "Image" }, { "type": "Button", "targetGraphic": "@btn_Go", "interactable": false } ],
          "children": [ { "name": "text_Go", "components": [
             { "type": "Text", "text": "Go", "fontSize": 30, "alignment": "MiddleCenter", "wrap": false } ] } ] },
        { "name": "Scroll", "components": [ { "type": "Mask", "showMaskGraphic": false },
             { "type": "ScrollRect", "content": "@Scroll/Content", "horizontal": false, "movementType": "Clamped",
               "decelerationRate": 0.5 } ],
          "children": [ { "name": "Content", "components": [
             { "type": "VerticalLayoutGroup", "spacing": 12, "padding": [1, 2, 3, 4], "childAlignment": "UpperCenter" },
             { "type": "ContentSizeFitter", "verticalFit": "PreferredSize" } ] } ] },
        { "name": "fx", "components": [ { "type": "ParticleEffect", "count": 7, "palette": ["#00FF00"] },
             { "type": "Animator", "defaultState": "Show", "states": [ { "name": "Show", "tracks": [
                 { "kind": "scale", "from": [0, 0], "to": [2, 2], "duration": 0.1, "ease": "OutQuad" } ] } ] } ] },
        { "name": "mesh", "components": [ { "type": "MeshFilter" }, { "type": "MeshRenderer" } ] },
        { "name": "raw", "components": [ { "type": "RawImage", "texture": "Sprites/dot", "uvRect": [0, 0, 0.5, 0.5] } ] }
      ] })");
    GameObject* panel = app.engine().instantiateTemplate("UI/Panel");
    ASSERT_NE(panel, nullptr);
    auto* icon = panel->findChild("img_Icon")->getComponent<UiImage>();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->spriteName(), "dot");
    auto* bar = panel->findChild("img_Bar")->getComponent<UiImage>();
    EXPECT_EQ(bar->type(), ImageType::Filled);
    EXPECT_EQ(bar->fillMethod(), FillMethod::Horizontal);
    EXPECT_FLOAT_EQ(bar->fillAmount(), 0.25f);
    auto* button = panel->findChild("btn_Go")->getComponent<Button>();
    EXPECT_FALSE(button->interactable());
    // The reference names an object, but the property holds a graphic, so it has to resolve to the
    // UiImage on that object.
    EXPECT_EQ(button->targetGraphic(), panel->findChild("btn_Go")->getComponent<UiImage>());
    EXPECT_EQ(panel->findChild("btn_Go/text_Go")->getComponent<Text>()->text(), "Go");
    auto* scroll = panel->findChild("Scroll")->getComponent<ScrollRect>();
    // content() gives the transform of the referenced object, hence the address of the transform
    // in the comparison.
    EXPECT_EQ(scroll->content(), &panel->findChild("Scroll/Content")->transform());
    EXPECT_EQ(scroll->movementType(), MovementType::Clamped);
    EXPECT_FALSE(scroll->horizontal());
    EXPECT_FALSE(panel->findChild("Scroll")->getComponent<Mask>()->showMaskGraphic());
    auto* layout = panel->findChild("Scroll/Content")->getComponent<VerticalLayoutGroup>();
    EXPECT_FLOAT_EQ(layout->spacing(), 12);
    EXPECT_EQ(layout->childAlignment(), TextAnchor::UpperCenter);
    EXPECT_EQ(panel->findChild("fx")->getComponent<ParticleEffect>()->count, 7);
    EXPECT_TRUE(panel->findChild("fx")->getComponent<Animator>()->hasState("Show"));
    auto* raw = panel->findChild("raw")->getComponent<RawImage>();
    // Stops here if the texture did not load, so that width() is not called through a null
    // pointer.
    ASSERT_TRUE(raw->texture());
    EXPECT_EQ(raw->texture()->width(), 2);

    // Ten frames leave time for the 0.1 second scale track to end. The scale must then rest
    // exactly on the track's "to" value of (2, 2), although nothing in the test starts the state.
    app.step(10);
    EXPECT_EQ(panel->findChild("fx")->transform().localScale(), (Vec2f{2, 2})) << "default state played";
    // img_Icon has no anchoredPosition and sits in the middle of the 540 x 960 screen. The bar and
    // the button are 400 units away, which is 200 pixels, so they do not cover this point.
    EXPECT_TRUE(near(app.pixel({270, 480}), {0, 200, 0, 255})) << "the sprite is drawn";
}

TEST_F(Templates, BadPropertiesFailTheTemplateWithAClearLine) {
    struct Case {
        const char* component;
        const char* logged;
    };
    // Each entry breaks one thing: a missing sprite, an unknown enum name, a reference to no
    // object, a bad kind nested inside an Animator's tracks, or a padding list of the wrong
    // length. The logged text is the part that lets an author find the mistake: the property's
    // name or the missing target.
    const Case cases[] = {
        {R"({ "type": "Image", "sprite": "Sprites/missing" })", "Sprites/missing"},
        {R"({ "type": "Image", "fillMethod": "Spiral" })", "fillMethod"},
        {R"({ "type": "Text", "alignment": "Sideways" })", "alignment"},
        {R"({ "type": "ScrollRect", "content": "@Nowhere" })", "Nowhere"},
        {R"({ "type": "Animator", "states": [ { "name": "A", "tracks": [ { "kind": "spin" } ] } ] })",
         "kind"},
        {R"({ "type": "HorizontalLayoutGroup", "padding": [1, 2] })", "padding"},
    };
    int i = 0;
    for (const Case& c : cases) {
        // A new name for each case, Bad0 to Bad5, so a template loaded earlier cannot stand in for
        // the one under test.
        std::string name = "Bad" + std::to_string(i++);
        // Wraps the component in the smallest template that can hold it, so nothing else in the
        // file can cause the failure.
        write((name + ".json").c_str(),
              std::string(R"({ "name": "Bad", "components": [ )") + c.component + " ] }");
        // Made anew in each pass and before the load, so a matching line must come from this case
        // and not from an earlier one.
        LogCapture log;
        // One bad property refuses the whole template: the result is null, not an object with the
        // component left out.
        EXPECT_EQ(app.engine().instantiateTemplate("UI/" + name), nullptr) << c.component;
        EXPECT_TRUE(log.contains(LogLevel::Error, c.logged)) << c.component;
    }
}

} // namespace
