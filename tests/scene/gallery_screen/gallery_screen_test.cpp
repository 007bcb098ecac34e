// The gallery screen itself: the back key, the audio button, the sweep routine, and handing a
// picked picture to the colouring and completed screens and back.
#include "gallery_fixture.h"

#include "app/EventCenter.h"
#include "app/LoadingItem.h"
#include "app/WatchVideoPopup.h"
#include "game/GamePanel.h"
#include "model/TextureInfo.h"
#include "progress/HistoricalObject.h"

namespace gallerytest {
namespace {

using Tintora1::SelectionPanelEnum;

using GalleryScreen = GalleryTest;

// Calls the activity's own QuitGame (instance calls), as opposed to the class's statics.
size_t quitGameCalls(const plat::RecordingAndroidBridge& bridge) {
    // Adds one for each matching call over everything the bridge has recorded. Nothing here clears
    // that record, so the figure is a running total for the test: 0 after keys that must not quit,
    // then 1 after the first that does.
    size_t n = 0;
    for (const auto& call : bridge.calls())
        n += call.kind == plat::RecordingAndroidBridge::Call::Kind::Instance && call.member == "QuitGame";
    return n;
}

// The three presses share one run of the app, so the last count of exactly 1 also proves that
// neither earlier press asked to quit.
TEST_F(GalleryScreen, BackKeyClosesTheOpenPopupOnlyWaitsForTheLoadingIndicatorAndOtherwiseQuits) {
    start(Transport::File);
    ASSERT_TRUE(settle());
    WatchVideoPopup* popup = gc().GetWatchVideoPopup();
    ASSERT_TRUE(popup);

    // The popup is open: the key closes it and nothing else happens.
    popup->isShowing = true;
    app().pressKey(plat::Key::Back);
    EXPECT_FALSE(popup->isShowing);
    EXPECT_EQ(quitGameCalls(bridge()), 0u);
    EXPECT_EQ(hostCalls("DoExit"), 0u);

    // A picture is being prepared: the key does nothing.
    Tintora1::LoadingItem* loading = gc().GetLoadingItem();
    ASSERT_TRUE(loading);
    loading->ShowLoading();
    app().pressKey(plat::Key::Back);
    EXPECT_EQ(quitGameCalls(bridge()), 0u);
    EXPECT_EQ(hostCalls("DoExit"), 0u);
    // The indicator has to be hidden before the next press; while it shows, the key is ignored and
    // the count below would stay 0.
    loading->HideLoading();

    // Otherwise the host activity is asked to quit.
    app().pressKey(plat::Key::Back);
    EXPECT_EQ(quitGameCalls(bridge()), 1u);
    EXPECT_EQ(hostCalls("DoExit"), 0u);
}

TEST_F(GalleryScreen, BackKeyExitsThroughTheHostWhenQuitGameFails) {
    start(Transport::File);
    ASSERT_TRUE(settle());
    bridge().fail("*", "QuitGame", "activity is finishing");
    // Clearing the log after start-up means the error looked for at the end can only come from the
    // key press.
    app().log().clear();
    app().pressKey(plat::Key::Back);
    // A call that fails is still recorded, so the attempt counts as 1 here; DoExit is expected
    // after it, not in place of it.
    EXPECT_EQ(quitGameCalls(bridge()), 1u);
    EXPECT_EQ(hostCalls("DoExit"), 1u) << "the host's own exit still ends the app";
    EXPECT_TRUE(app().log().contains(plat::LogLevel::Error, "activity is finishing"));
}

TEST_F(GalleryScreen, BackKeyClosesAnOpenOverlayBeforeItQuits) {
    privacyAccepted_ = false; // the notice is up at the first start
    start(Transport::File);
    ASSERT_TRUE(settle());
    Tintora1::SelectionPanel& gallery = panel();
    plat::GameObject* notice = gallery.privacyPolicyMgr.get();
    plat::GameObject* feedback = gallery.opinionMgr.get();
    plat::GameObject* selected = gallery.panel_SelectedHistoricalPanel.get();
    ASSERT_TRUE(notice && feedback && selected);
    ASSERT_TRUE(notice->activeSelf());

    // All three overlays are up together before the first press, so the loop tests which one goes
    // first and not just that each can close.
    gallery.OnShowOpinionClick();
    selected->setActive(true);
    gallery.isUpdateAlbumShow = false; // as a tile click leaves it
    // The list is the expected closing order. One press must close one overlay: had the first
    // press closed them all, the second would reach the quit and the zero count would fail.
    for (plat::GameObject* overlay : {notice, feedback, selected}) {
        SCOPED_TRACE(overlay->name());
        app().pressKey(plat::Key::Back);
        EXPECT_FALSE(overlay->activeSelf()) << "the top overlay closes first";
        EXPECT_EQ(quitGameCalls(bridge()), 0u);
    }
    EXPECT_TRUE(gallery.isUpdateAlbumShow) << "closing the selected work resumes the tiles";
    app().pressKey(plat::Key::Back);
    EXPECT_EQ(quitGameCalls(bridge()), 1u) << "with nothing open the key quits";
}

TEST_F(GalleryScreen, BackKeyOffAndroidEndsTheRun) {
    // With no bridge there is no activity to ask, so the result is read from the engine's own quit
    // request, checked false before the key so that the change is due to it.
    plat::setAndroidBridge(nullptr);
    start(Transport::File);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(app().engine().quitRequested());
    app().pressKey(plat::Key::Back);
    EXPECT_TRUE(app().engine().quitRequested());
}

TEST_F(GalleryScreen, TheAudioButtonTogglesTheSwitchAndShowsItAsDoesTheAudioNotice) {
    start(Transport::File);
    ASSERT_TRUE(settle());
    plat::GameObject* button = panel().gameObject().findChild("btn_Audio");
    ASSERT_TRUE(gc().GetIsAudioOn());
    EXPECT_EQ(spriteOf(button), recordSprite("btn_Audio", true));

    app().tap(tintora::test::HeadlessApp::centreOf(*button));
    EXPECT_FALSE(gc().GetIsAudioOn());
    // The default of -1 is neither on nor off, so a setting that was never written fails instead
    // of passing as 0.
    EXPECT_EQ(prefs().getInt("IsAudioOn", -1), 0);
    EXPECT_EQ(spriteOf(button), recordSprite("btn_Audio", false));

    // Another screen switched it back on and says so.
    gc().SetAudioSwitch();
    // The switch changes before the notice goes out, so whoever answers the notice finds the new
    // state already in place.
    EventCenter::Broadcast(EventDefine::UpDateAudio);
    EXPECT_EQ(spriteOf(button), recordSprite("btn_Audio", true));
}

class GalleryHandOver : public GalleryTest {
protected:
    // Set in the constructor so that it is in force before a test calls start.
    GalleryHandOver() { rendered_ = true; }

    // 花园's built-in raster picture, on page 4.
    static constexpr int gardenPage = 4;
    static constexpr const char* garden = "花园";
    static constexpr const char* picture = "flowers_row";

    // Turns to the picture's page and waits until both the line drawing and the saved colouring
    // are loaded. Returns null when the tile has no object, so callers must check it. A wait that
    // runs out is recorded as a failure, but the tile is still returned.
    Tintora1::TextureItem* readyTile() {
        goToPage(gardenPage);
        Tintora1::TextureItem* t = tile(garden, picture);
        EXPECT_TRUE(t && t->TileObject());
        if (!t || !t->TileObject())
            return nullptr;
        EXPECT_TRUE(waitFor([&] { return t->isLineDarftLoaded && t->isHistoricalColoringLoaded; }));
        return t;
    }
    bool onTop(Tintora1::PanelType type) {
        return gc().uIManager->TopPanel() == gc().uIManager->GetPanel(type);
    }
};

TEST_F(GalleryHandOver, ATileOpensTheColouringScreenAndComingBackShowsItsProgress) {
    start(Transport::File);
    prefs().setInt("HelpShow", 1); // no help pages over the board
    ASSERT_TRUE(settle());
    Tintora1::TextureItem* t = readyTile();
    ASSERT_TRUE(t);
    app().tap(tintora::test::HeadlessApp::centreOf(*t->TileObject()));
    ASSERT_TRUE(waitFor([&] { return onTop(Tintora1::PanelType::GamePanel); }));
    auto* game = dynamic_cast<Tintora1::GamePanel*>(gc().uIManager->GetPanel(Tintora1::PanelType::GamePanel));
    // The screen can be on top before its board is ready, so this second wait comes before the
    // parts and the selected colour are read.
    ASSERT_TRUE(waitFor([&] { return game->IsBoardReady(); }));
    EXPECT_EQ(gc().GetSelectedTextureInfo()->Name, picture);
    // Covered, the gallery has let go of every tile.
    EXPECT_FALSE(panel().isUpdateAlbumShow);
    EXPECT_TRUE(albumsShown(SelectionPanelEnum::All).empty());
    EXPECT_EQ(tilesInUse(), 0u);
    EXPECT_FALSE(panel().IsSweepRunning());

    // Colour one region of the selected colour: find a board pixel that hits it.
    std::optional<Tintora1::Vec2> hit;
    // Tries every second pixel of each uncoloured part's bounding box, both ends included: a range
    // of 10 to 15 tries 10, 12 and 14. A box can also cover pixels outside its part, so
    // GetTouchPart has the say. The first hit ends all three loops.
    for (const Tintora1::Part& part : game->currentTextureInfo->PartsList) {
        if (part.ColorId != game->selectedColorId || part.isColored)
            continue;
        for (int y = part.PosYMin; y <= part.PosYMax && !hit; y += 2)
            for (int x = part.PosXMin; x <= part.PosXMax && !hit; x += 2)
                if (game->GetTouchPart(Tintora1::Vec2(x, y)) != nullptr)
                    hit = Tintora1::Vec2(x, y);
        if (hit)
            break;
    }
    ASSERT_TRUE(hit);
    // Turns the board pixel into a point to tap: half a pixel more aims at its centre, and taking
    // off 512 measures from the middle of the board. Pixel 0 becomes -511.5 and pixel 512 becomes
    // 0.5.
    app().tap(game->coloringBoard->transform().localToWorld(
        {static_cast<float>(hit->x) + 0.5f - 512, static_cast<float>(hit->y) + 0.5f - 512}));
    // Exactly one part coloured shows both that the tap landed and that it did not spread to other
    // parts.
    ASSERT_EQ(std::count_if(game->currentTextureInfo->PartsList.begin(),
                            game->currentTextureInfo->PartsList.end(),
                            [](const Tintora1::Part& p) { return p.isColored; }),
              1);

    app().tap(
        tintora::test::HeadlessApp::centreOf(*game->gamePanelCanvas_GamePanel->findChild("btn_GoBack")));
    ASSERT_TRUE(waitFor([&] { return onTop(Tintora1::PanelType::SelectionPanel); }));
    EXPECT_TRUE(panel().isUpdateAlbumShow);
    EXPECT_TRUE(panel().IsSweepRunning());
    ASSERT_TRUE(settle());
    // The item outlives its tile: t is the pointer from before the hand-over, while its object was
    // let go and is given again. Ask for TileObject afresh after each return and never keep the
    // old one.
    ASSERT_TRUE(t->TileObject()) << "the visible tiles are back";
    ASSERT_TRUE(waitFor([&] { return t->isHistoricalColoringLoaded && t->historicalObject; }));
    const std::optional<std::string> progress = t->historicalObject->ColoringProgress;
    ASSERT_TRUE(progress);
    // The exact percentage depends on how many parts the picture has, so only progress above
    // nothing is required; the badge must then show the same text as the record.
    EXPECT_NE(*progress, "0%");
    plat::GameObject* badge = t->TileObject()->findChild("img_ColoringProgressBg");
    EXPECT_TRUE(badge->activeSelf());
    EXPECT_EQ(badge->findChild("text_ColoringProgress")->getComponent<plat::Text>()->text(), *progress);
    const plat::RawImage* layer =
        t->TileObject()->findChild("rawImg_HistoricalColoring")->getComponent<plat::RawImage>();
    EXPECT_TRUE(layer->texture()) << "the coloured layer saved on leaving";
    EXPECT_EQ(layer->drawColor(1.0f).a, 255) << "and it is drawn, not transparent";
}

TEST_F(GalleryHandOver, AFinishedPictureOpensTheCompletedScreen) {
    start(Transport::File);
    ASSERT_TRUE(settle());
    // A finished work of the picture, saved before its tile is first shown.
    Tintora1::HistoricalObject record(garden, picture, "Album3", false, true);
    record.SetColoringProgress("100%");
    record.List_HistoricalColoring = {1, 2, 3};
    // Each save is asserted, so a failed one stops the test here and not later as a wait that runs
    // out.
    ASSERT_TRUE(gc().SaveHistoricalObject(picture, record.ToJson()));
    plat::Texture coloured(1024, 1024);
    coloured.setReadable(true);
    ASSERT_TRUE(gc().SaveHistoricalColoring(picture, coloured));

    Tintora1::TextureItem* t = readyTile();
    ASSERT_TRUE(t);
    // readyTile waits for the two loads only, so the completed mark needs its own wait before the
    // badge is checked.
    ASSERT_TRUE(waitFor([&] { return t->isCompleted; }));
    EXPECT_TRUE(t->TileObject()->findChild("img_ColoringProgressBg/img_Completed")->activeSelf());
    // The same tap that opens the colouring screen for an unfinished picture must lead to the
    // completed screen here.
    app().tap(tintora::test::HeadlessApp::centreOf(*t->TileObject()));
    ASSERT_TRUE(waitFor([&] { return onTop(Tintora1::PanelType::CompletedPanel); }));
    EXPECT_EQ(gc().GetSelectedTextureInfo()->Name, picture);
    // Comparing optional with optional lets a missing progress fail the check without reading an
    // empty value.
    EXPECT_EQ(gc().GetSelectedHistoricalObject()->ColoringProgress, std::optional<std::string>("100%"));
}

} // namespace
} // namespace gallerytest
