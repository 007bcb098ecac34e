// Taps that colour nothing: a region of another number or a coloured one pulses the
// selected button and flashes the number; blank board, pans and pinches stay silent.
#include "game_fixture.h"

#include "app/AudioManager.h"

namespace gametest {
namespace {

using MissFeedbackTest = GameScreenTest;

// Colour 1: regions 1 and 2; colour 2: region 3 (a large one, for gestures on it).
std::shared_ptr<TextureInfo> missPicture() {
    RasterPicture pic("miss_feedback");
    pic.region(1, 1, red, 50, 100, 100, 100);
    pic.region(2, 1, red, 250, 100, 100, 100);
    pic.region(3, 2, blue, 300, 400, 400, 300);
    return pic.info;
}

float scaleOf(const plat::GameObject* o) {
    return o ? o->transform().localScale().x : -1.0f;
}

TEST_F(MissFeedbackTest, WrongNumberPulsesTheButtonFlashesTheNumberThenSettles) {
    GamePanel* panel = open(missPicture());
    ASSERT_TRUE(panel && panel->IsBoardReady());
    ASSERT_EQ(panel->selectedColorId, 1);
    plat::GameObject* button = panel->selectedColorBtnObject.get();
    ASSERT_TRUE(button);
    plat::Text* number = panel->dict_NumberText.at(&part(*panel, 3))->getComponent<plat::Text>();
    const plat::Color32 rest = number->color32();

    tapBoard(*panel, 500, 550);
    EXPECT_FALSE(part(*panel, 3).isColored);
    EXPECT_EQ(panel->MissCount(), 1);
    EXPECT_FLOAT_EQ(scaleOf(button), GamePanel::MissPulseScale);
    EXPECT_EQ(number->color32(), GamePanel::MissFlashColor);
    // Once: back to the selected size, and the number to its colour, without further input.
    ASSERT_TRUE(app().stepUntil([&] { return scaleOf(button) == GamePanel::SelectedBtnScale; }, 60));
    ASSERT_TRUE(app().stepUntil([&] { return number->color32() == rest; }, 60));
    app().step(30);
    EXPECT_FLOAT_EQ(scaleOf(button), GamePanel::SelectedBtnScale);
    EXPECT_EQ(panel->MissCount(), 1);
}

TEST_F(MissFeedbackTest, ColouredRegionCountsAsAMissBlankBoardDoesNot) {
    GamePanel* panel = open(missPicture());
    ASSERT_TRUE(panel && panel->IsBoardReady());
    tapBoard(*panel, 100, 150);
    ASSERT_TRUE(part(*panel, 1).isColored);
    EXPECT_EQ(panel->MissCount(), 0) << "a fill is not a miss";
    tapBoard(*panel, 100, 150);
    EXPECT_EQ(panel->MissCount(), 1) << "the same region again";
    EXPECT_FLOAT_EQ(scaleOf(panel->selectedColorBtnObject.get()), GamePanel::MissPulseScale);
    // Far from every region (beyond the near-miss circle too): nothing happens.
    app().step(60);
    tapBoard(*panel, 900, 950);
    EXPECT_EQ(panel->MissCount(), 1);
    EXPECT_FLOAT_EQ(scaleOf(panel->selectedColorBtnObject.get()), GamePanel::SelectedBtnScale);
}

TEST_F(MissFeedbackTest, PanAndPinchOverAnotherNumberNeverPulse) {
    GamePanel* panel = open(missPicture());
    ASSERT_TRUE(panel && panel->IsBoardReady());
    // A pan that starts and ends on region 3.
    app().drag(screenOf(*panel, 400, 500), screenOf(*panel, 600, 600), 10);
    app().step(2);
    EXPECT_EQ(panel->MissCount(), 0);
    // A tiny pinch with both fingers on region 3, each lifted where it went down.
    panel->coloringBoard->transform().setLocalScale({1, 1});
    panel->coloringBoard->transform().setAnchoredPosition({0, 0});
    app().step();
    const plat::Vec2f first = screenOf(*panel, 450, 550), second = screenOf(*panel, 520, 550);
    app().press(first, 0);
    app().step();
    app().press(second, 1);
    app().step();
    ASSERT_TRUE(panel->twoFingerDrag);
    app().release(1);
    app().step();
    app().release(0);
    app().step(2);
    EXPECT_EQ(panel->MissCount(), 0);
    // The next plain tap there is a miss again.
    tapBoard(*panel, 500, 550);
    EXPECT_EQ(panel->MissCount(), 1);
}

TEST_F(MissFeedbackTest, TheClickSoundsOnlyWithTheSoundOn) {
    GamePanel* panel = open(missPicture());
    ASSERT_TRUE(panel && panel->IsBoardReady());
    Tintora1::AudioManager& audio = *gc().audioManager;
    if (audio.GetIsAudioOn())
        audio.SetAudioSwitch();
    tapBoard(*panel, 500, 550);
    EXPECT_EQ(panel->MissCount(), 1);
    EXPECT_EQ(audio.EffectSource(), nullptr) << "sound off: no effect source, nothing played";
    audio.SetAudioSwitch();
    ASSERT_TRUE(audio.GetIsAudioOn());
    app().step(60);
    tapBoard(*panel, 500, 550);
    EXPECT_EQ(panel->MissCount(), 2);
    ASSERT_NE(audio.EffectSource(), nullptr);
    EXPECT_TRUE(audio.EffectSource()->clip()) << "the miss clip is loaded from the resources";
    EXPECT_FALSE(audio.EffectSource()->loop());
    EXPECT_FLOAT_EQ(audio.EffectSource()->volume(), 0.5f);
}

} // namespace
} // namespace gametest
