// The colouring screen's record button and its dialog, on the real app drawn headless. Waits
// run on the engine's clock: a few long frames stand in for seconds.
#include "content/ObjectsFullName.h"
#include "game/RecordingPanel.h"
#include "game_fixture.h"

namespace {

using gametest::GamePanel;
using tintora::test::HeadlessApp;

// Drives the record button with real taps, and reads the results from the panel's flags and from
// the dialog pool.
class RecordButtonTest : public gametest::GameScreenTest {
protected:
    GamePanel* openPicture() {
        gametest::RasterPicture picture;
        picture.region(1, 1, gametest::red, 100, 100, 200, 200);
        return open(picture.info);
    }
    static plat::GameObject* recordButton(GamePanel& panel) {
        return panel.gamePanelCanvas_GamePanel->findChild("btn_LuZhi");
    }
    // The tap goes to the button's place on the screen. An open dialog covers that place, so a
    // test closes it before pressing again.
    void press(GamePanel& panel) { app().tap(HeadlessApp::centreOf(*recordButton(panel))); }
    // Lets seconds of game time pass in quarter-second frames.
    void wait(double seconds) {
        // Five seconds become 20 frames and one second becomes 4, while zero seconds runs no frame
        // at all.
        app().engine().setFixedTimeStep(true, 0.25);
        app().step(static_cast<int>(seconds / 0.25));
        // Back to short frames, so that later taps and steps do not jump the clock by a quarter
        // second each.
        app().engine().setFixedTimeStep(true, 1.0 / 60.0);
    }
    // The dialogs the pool made so far.
    std::vector<plat::GameObject*> dialogs() {
        Tintora1::SubPool* pool =
            gc().poolManager->FindPool(std::string(Tintora1::ObjectsFullName::recordingPanel));
        // Before the pool exists the list is empty, so a size check fails cleanly instead of
        // following a null pointer.
        return pool ? pool->Objects() : std::vector<plat::GameObject*>{};
    }
    std::shared_ptr<plat::Sprite> iconSprite(GamePanel& panel) {
        return recordButton(panel)->child(0)->getComponent<plat::UiImage>()->sprite();
    }
    const Tintora1::BtnImagesAsset& recordingImages() { return gc().BtnImages().at("btn_Recording"); }
    std::string label(plat::GameObject& dialog, const char* path) {
        plat::GameObject* o = dialog.findChild(path);
        // A missing child or Text gives a marker string, so the comparison fails with a readable
        // message rather than a crash.
        return o && o->getComponent<plat::Text>() ? o->getComponent<plat::Text>()->text() : "<no label>";
    }
};

TEST_F(RecordButtonTest, TheSecondPressShowsTheFormThatTheTimeBetweenThePressesEarned) {
    struct Case {
        double seconds;
        const char* shown;
        const char* hidden;
    };
    GamePanel* panel = openPicture();
    ASSERT_TRUE(panel && panel->IsBoardReady());
    // The long recording comes first on purpose: it leaves isTimeSatisfy true, and the short round
    // then shows that a new recording starts over from false.
    for (const Case& c : {Case{5, "frame", "frameTime"}, Case{1, "frameTime", "frame"}}) {
        SCOPED_TRACE(c.shown);
        press(*panel);
        EXPECT_TRUE(panel->isRecording);
        EXPECT_EQ(iconSprite(*panel), recordingImages().sprite_off) << "recording shows the off-sprite";
        wait(c.seconds);
        // The limit is three seconds, and the waits of 5 and 1 lie well to either side of it.
        EXPECT_EQ(panel->isTimeSatisfy, c.seconds >= 3);
        press(*panel);
        EXPECT_FALSE(panel->isRecording);
        EXPECT_EQ(iconSprite(*panel), recordingImages().sprite_on) << "idle shows the on-sprite";

        ASSERT_EQ(dialogs().size(), 1u);
        plat::GameObject& dialog = *dialogs().front();
        EXPECT_TRUE(dialog.activeInHierarchy());
        EXPECT_EQ(dialog.parent(), app().find("GamePanelCanvas"));
        EXPECT_EQ(app().engine().raycast({540, 1700})->isSelfOrDescendantOf(&dialog), true)
            << "the dialog covers the screen";
        EXPECT_TRUE(dialog.findChild(c.shown)->activeSelf());
        EXPECT_FALSE(dialog.findChild(c.hidden)->activeSelf());
        // Closes the dialog so that the next round's tap reaches the record button underneath.
        dialog.getComponent<Tintora1::RecordingPanel>()->Back();
    }
}

TEST_F(RecordButtonTest, TheTimerStopsAtTheSecondPress) {
    GamePanel* panel = openPicture();
    ASSERT_TRUE(panel);
    press(*panel);
    wait(1);
    press(*panel);
    // One second before the stop and four after it make five, past the three-second limit, so a
    // timer left running would set the flag by now.
    wait(4);
    EXPECT_FALSE(panel->isTimeSatisfy) << "the stopped timer does not report later";
}

TEST_F(RecordButtonTest, EveryButtonOfTheDialogClosesItAndTheNextSecondPressReusesIt) {
    GamePanel* panel = openPicture();
    ASSERT_TRUE(panel);
    press(*panel);
    wait(5);
    press(*panel);
    ASSERT_EQ(dialogs().size(), 1u);
    // Kept to compare with the objects of later rounds, which must be this very one.
    const plat::Ref<plat::GameObject> dialog(dialogs().front());
    // Labels are compared with the localization table and not with fixed words, so the test does
    // not depend on the language in use.
    EXPECT_EQ(label(*dialog, "frame/text_Frame"), gc().GetLocalizationContent("recordingpanel_text_frame"));
    EXPECT_EQ(label(*dialog, "frame/btn_Yes/text_Yes"),
              gc().GetLocalizationContent("recordingpanel_text_yes"));
    EXPECT_EQ(label(*dialog, "frameTime/text_FrameTime"),
              gc().GetLocalizationContent("recordingpanel_text_frametime"));

    // A tap on the card is no button of the dialog's: it stays.
    app().tap(HeadlessApp::centreOf(*dialog->findChild("frame/text_Frame")));
    EXPECT_TRUE(dialog->activeSelf());
    app().tap(HeadlessApp::centreOf(*dialog->findChild("frame/btn_Yes")));
    EXPECT_FALSE(dialog->activeSelf()) << "btn_Yes closes";

    // The two presses in a row are too short; each dialog comes from the same object.
    struct Case {
        double seconds;
        const char* button;
    };
    // Zero seconds earns the frameTime form and four seconds the frame form, so each round taps a
    // button that is really on show.
    for (const Case& c : {Case{0, "frameTime/btn_back"}, Case{4, "frame/btn_No"}}) {
        SCOPED_TRACE(c.button);
        press(*panel);
        wait(c.seconds);
        press(*panel);
        // Still one object after another showing: the pool handed out the closed dialog and made
        // no second one.
        ASSERT_EQ(dialogs().size(), 1u);
        EXPECT_EQ(dialogs().front(), dialog.get()) << "reused";
        EXPECT_TRUE(dialog->activeSelf());
        // Later siblings are drawn over earlier ones, so a reused dialog has to be the last child
        // again to cover whatever was added since.
        EXPECT_EQ(dialog->parent()->child(dialog->parent()->childCount() - 1), dialog.get())
            << "drawn on top";
        app().tap(HeadlessApp::centreOf(*dialog->findChild(c.button)));
        EXPECT_FALSE(dialog->activeSelf());
    }
}

TEST_F(RecordButtonTest, OnlyTheDialogsOwnButtonNamesCloseIt) {
    GamePanel* panel = openPicture();
    ASSERT_TRUE(panel);
    press(*panel);
    press(*panel);
    ASSERT_EQ(dialogs().size(), 1u);
    plat::GameObject& dialog = *dialogs().front();
    auto* recording = dialog.getComponent<Tintora1::RecordingPanel>();
    // These calls skip the tap and hand the object straight to the handler. A child that is no
    // button and a null object must both leave the dialog open.
    recording->onClick(dialog.findChild("frame"));
    recording->onClick(nullptr);
    EXPECT_TRUE(dialog.activeSelf());
    // The two quick presses show the frameTime form, so this button belongs to the hidden one. It
    // closes the dialog all the same, as the handler goes by the name.
    recording->onClick(dialog.findChild("frame/btn_No"));
    EXPECT_FALSE(dialog.activeSelf());
}

TEST_F(RecordButtonTest, LeavingTheScreenClosesAnOpenDialog) {
    GamePanel* panel = openPicture();
    ASSERT_TRUE(panel);
    press(*panel);
    press(*panel);
    ASSERT_EQ(dialogs().size(), 1u);
    // The reference is used again after the screen is left, which works because the dialog is
    // switched off and stays in its pool.
    plat::GameObject& dialog = *dialogs().front();
    ASSERT_TRUE(dialog.activeSelf());
    panel->GoBack(); // the screen's back button and back key
    // A few frames let the change of screen run its course before the check.
    app().step(5);
    EXPECT_FALSE(dialog.activeSelf()) << "the dialog must not stay over the gallery";
}

} // namespace
