// The ring around each palette button: the share of its colour's regions that are
// coloured, after fills, on the screen and after the picture is opened again.
#include "game_fixture.h"

namespace gametest {
namespace {

using PaletteProgressTest = GameScreenTest;

// Colour 1: four regions (ids 1-4); colour 2: two regions (ids 5, 6).
std::shared_ptr<TextureInfo> twoColours() {
    RasterPicture pic("palette_rings");
    for (int i = 0; i < 4; ++i)
        pic.region(1 + i, 1, red, 50 + i * 120, 100, 80, 80);
    pic.region(5, 2, blue, 50, 400, 80, 80);
    pic.region(6, 2, blue, 200, 400, 80, 80);
    return pic.info;
}

plat::GameObject* buttonOf(const GamePanel& panel, int32_t colorId) {
    auto entry = panel.dict_colorBtn.find(colorId);
    return entry != panel.dict_colorBtn.end() ? entry->second.btnColorObj.get() : nullptr;
}

float ringOf(const GamePanel& panel, int32_t colorId) {
    plat::GameObject* button = buttonOf(panel, colorId);
    plat::GameObject* ring = button ? button->findChild("img_ColorProgress") : nullptr;
    const plat::UiImage* image = ring ? ring->getComponent<plat::UiImage>() : nullptr;
    return image ? image->fillAmount() : -1.0f;
}

TEST_F(PaletteProgressTest, RingsFollowFillsAndComeBackWithSavedProgress) {
    auto info = twoColours();
    auto record = freshRecord(info->Name);
    GamePanel* panel = open(info, record);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    EXPECT_FLOAT_EQ(ringOf(*panel, 1), 0.0f);
    EXPECT_FLOAT_EQ(ringOf(*panel, 2), 0.0f);

    ASSERT_EQ(panel->selectedColorId, 1);
    tapBoard(*panel, 90, 140);
    EXPECT_FLOAT_EQ(ringOf(*panel, 1), 0.25f);
    tapBoard(*panel, 210, 140);
    EXPECT_FLOAT_EQ(ringOf(*panel, 1), 0.5f);
    EXPECT_FLOAT_EQ(ringOf(*panel, 2), 0.0f) << "only the filled colour's ring moves";
    // A tap that fills nothing (a colour-2 region while 1 is selected) changes no ring.
    tapBoard(*panel, 90, 440);
    EXPECT_FLOAT_EQ(ringOf(*panel, 2), 0.0f);
    EXPECT_FLOAT_EQ(ringOf(*panel, 1), 0.5f);

    // Half a turn clockwise from the top: the ring shows on the button's right, not its left.
    plat::GameObject* button = buttonOf(*panel, 1);
    ASSERT_TRUE(button);
    plat::GameObject* ring = button->findChild("img_ColorProgress");
    // The missed tap above pulses the button; the ring is read at its resting size.
    ASSERT_TRUE(app().stepUntil(
        [&] { return button->transform().localScale().x == GamePanel::SelectedBtnScale; }, 60));
    app().step();
    const std::array<plat::Vec2f, 4> corners = ring->transform().worldCorners();
    const float midY = (corners[0].y + corners[1].y) / 2;
    const plat::Vec2f right{corners[2].x - 6, midY}, left{corners[0].x + 6, midY};
    const plat::Color32 ringColour = ring->getComponent<plat::UiImage>()->color32();
    EXPECT_TRUE(tintora::test::near(app().pixel(right), ringColour, 40))
        << tintora::test::describe(app().pixel(right));
    EXPECT_FALSE(tintora::test::near(app().pixel(left), ringColour, 40))
        << tintora::test::describe(app().pixel(left));

    // Opened again from the saved record, on a freshly read picture.
    panel->GoBack();
    ASSERT_TRUE(stepUntilLeft(panel));
    app().step(2);
    ASSERT_EQ(record->List_HistoricalColoring, (std::vector<int32_t>{1, 2}));
    panel = open(twoColours(), record);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    EXPECT_FLOAT_EQ(ringOf(*panel, 1), 0.5f);
    EXPECT_FLOAT_EQ(ringOf(*panel, 2), 0.0f);
    tapBoard(*panel, 330, 140);
    EXPECT_FLOAT_EQ(ringOf(*panel, 1), 0.75f);
    // The last region of colour 1 takes its button away; colour 2's ring goes on from 0.
    tapBoard(*panel, 450, 140);
    EXPECT_EQ(panel->selectedColorId, 2);
    tapBoard(*panel, 90, 440);
    EXPECT_FLOAT_EQ(ringOf(*panel, 2), 0.5f);
}

} // namespace
} // namespace gametest
