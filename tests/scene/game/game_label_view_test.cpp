// Which number labels a frame walks: a label whose number is too small to read at the
// board's zoom, or which lies off the screen, has its text switched off; the choice follows
// the zoom and the pan, never changes a pixel of what the screen shows, and the labels go
// back to the pool with their text on.
#include "game_fixture.h"

namespace gametest {
namespace {

using LabelViewTest = GameScreenTest;

constexpr plat::Color32 keyBig{10, 0, 77, 255}, keyTopLeft{11, 0, 77, 255}, keyBottomRight{12, 0, 77, 255},
    keyMiddle{13, 0, 77, 255};

// One region with a number readable on the whole board (label size class 40: 24 pixels
// of font) and three with numbers too small for it (class 10: 6 pixels) until zoomed in
// at least twice, in three corners of the board.
PureVectorPicture bigAndSmall() {
    PureVectorPicture pic;
    pic.rects = {{300, 300, 300, 300, keyBig, red, 40},
                 {8, 8, 12, 12, keyTopLeft, blue, 10},
                 {1000, 1000, 12, 12, keyBottomRight, blue, 10},
                 {700, 100, 12, 12, keyMiddle, red, 10}};
    return pic;
}

const Part& byKey(const GamePanel& panel, plat::Color32 key) {
    for (const Part& p : panel.currentTextureInfo->PartsList)
        if (p.ColorIndex == key)
            return p;
    throw std::runtime_error("no region of that key colour");
}

bool textOn(const GamePanel& panel, plat::Color32 key) {
    const auto found = panel.dict_NumberText.find(&byKey(panel, key));
    if (found == panel.dict_NumberText.end() || !found->second)
        return false;
    const plat::Text* text = found->second->getComponent<plat::Text>();
    return text && text->enabled();
}

plat::Image screen(tintora::test::RenderedApp& app) {
    plat::Image shot;
    EXPECT_TRUE(app.renderer().readPixels({0, 0, app.renderer().width(), app.renderer().height()}, shot));
    return shot;
}

TEST_F(LabelViewTest, OnlyReadableLabelsOnTheScreenAreWalkedAndTheScreenIsTheSame) {
    PureVectorPicture pic = bigAndSmall();
    GamePanel* panel = open(pic.build("labels"));
    ASSERT_TRUE(panel && panel->IsBoardReady());
    app().step();
    EXPECT_TRUE(textOn(*panel, keyBig));
    EXPECT_FALSE(textOn(*panel, keyTopLeft)) << "6 pixels of font are not drawn";
    EXPECT_FALSE(textOn(*panel, keyBottomRight));
    EXPECT_FALSE(textOn(*panel, keyMiddle));

    // Zoomed in four times over the top-left corner: its small number reads, the others are
    // off the screen.
    plat::RectTransform& board = panel->coloringBoard->transform();
    board.setLocalScale({4, 4});
    board.setAnchoredPosition({1536, -1536}); // clamped to the corner
    app().step(2);
    EXPECT_TRUE(textOn(*panel, keyTopLeft));
    EXPECT_FALSE(textOn(*panel, keyBottomRight)) << "off the screen";
    EXPECT_FALSE(textOn(*panel, keyMiddle)) << "off the screen";
    EXPECT_FALSE(textOn(*panel, keyBig)) << "off the screen";

    // Whatever was switched off would not have been drawn: with every text on, the same frame.
    const plat::Image culled = screen(app());
    std::vector<plat::Text*> switchedOn;
    for (auto& [part, label] : panel->dict_NumberText)
        if (plat::Text* text = label->getComponent<plat::Text>(); !text->enabled()) {
            text->setEnabled(true);
            switchedOn.push_back(text);
        }
    ASSERT_EQ(switchedOn.size(), 3u);
    app().step();
    const plat::Image all = screen(app());
    ASSERT_EQ(culled.pixels.size(), all.pixels.size());
    EXPECT_TRUE(culled.pixels == all.pixels) << "a label switched off would have shown";
    EXPECT_TRUE(textOn(*panel, keyBottomRight)) << "nothing moved, so the choice was not made again";
    for (plat::Text* text : switchedOn)
        text->setEnabled(false);

    // Back to the whole board: the small numbers go again.
    board.setLocalScale({1, 1});
    board.setAnchoredPosition({0, 0});
    app().step(2);
    EXPECT_TRUE(textOn(*panel, keyBig));
    EXPECT_FALSE(textOn(*panel, keyTopLeft));
    EXPECT_FALSE(textOn(*panel, keyBottomRight));

    // Leaving gives the labels back with their text on, for whoever takes them next.
    std::vector<plat::GameObject*> given;
    for (auto& [part, label] : panel->dict_NumberText)
        given.push_back(label.get());
    panel->GoBack();
    ASSERT_TRUE(stepUntilLeft(panel));
    for (plat::GameObject* label : given)
        EXPECT_TRUE(label->getComponent<plat::Text>()->enabled());
}

// A picture of thousands of regions sets up over several frames, its meshes filled only at
// the end, and ends as a small one does: every shape in a mesh, every label made.
TEST_F(LabelViewTest, AThousandsOfRegionsPictureSetsUpOverFramesAndEndsWhole) {
    PureVectorPicture pic;
    constexpr int side = 50; // 2,500 regions of 20 x 20
    for (int i = 0; i < side * side; ++i)
        pic.rects.push_back(
            {(i % side) * 20 + 2, (i / side) * 20 + 2, 16, 16,
             plat::Color32{static_cast<uint8_t>(i & 0xFF), static_cast<uint8_t>(i >> 8), 99, 255},
             i % 2 ? red : blue, 10});
    std::shared_ptr<TextureInfo> info = pic.build("thousands");
    ASSERT_GE(info->PartsList.size(), GamePanel::SpreadSetUpRegions);
    gc().SetSelectedTextureInfo(info);
    gc().SetSelectedHistoricalObject(freshRecord(info->Name, true));
    gc().PushPanel(Tintora1::PanelType::GamePanel);
    auto* panel = dynamic_cast<GamePanel*>(gc().uIManager->GetPanel(Tintora1::PanelType::GamePanel));
    ASSERT_TRUE(panel);
    int frames = -1; // steps taken: the first look comes before any
    ASSERT_TRUE(stepFor([&] {
        ++frames;
        return panel->IsBoardReady();
    })) << "the set-up did not finish";
    EXPECT_GE(frames, 4) << "the set-up was not spread over frames";
    size_t vertices = 0;
    for (const auto& holder : panel->list_meshFilter)
        vertices += holder ? holder->mesh().positions.size() : 0;
    size_t shapeVertices = 0;
    for (const auto& group : *info->List_PureVectorGeometrys)
        for (const auto& shape : group)
            shapeVertices += shape ? shape->vertices.size() : 0;
    EXPECT_GE(shapeVertices, 4u * info->PartsList.size());
    EXPECT_EQ(vertices, shapeVertices) << "every shape in a mesh";
    EXPECT_EQ(panel->dict_NumberText.size(), info->PartsList.size());
    EXPECT_EQ(panel->text_RemaingPart->text(), std::to_string(info->PartsList.size() / 2));

    // The same picture with its drawing cut short: read on the worker, refused, the screen left.
    gc().PopPanel();
    ASSERT_TRUE(stepUntilLeft(panel));
    std::shared_ptr<TextureInfo> broken = pic.build("thousands_broken");
    ASSERT_TRUE(broken && broken->SVGStr);
    broken->SVGStr->resize(broken->SVGStr->size() / 2);
    gc().SetSelectedTextureInfo(broken);
    gc().SetSelectedHistoricalObject(freshRecord(broken->Name, true));
    gc().PushPanel(Tintora1::PanelType::GamePanel);
    EXPECT_TRUE(stepUntilLeft(panel));
    EXPECT_FALSE(panel->IsBoardReady());
    EXPECT_TRUE(app().log().contains(plat::LogLevel::Error, "cannot set up picture thousands_broken: its SVG "
                                                            "drawing cannot be read"));
}

} // namespace
} // namespace gametest
