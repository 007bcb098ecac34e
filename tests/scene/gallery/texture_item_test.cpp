// Album tiles on a running app: lock and "new" rules, the badge, clicks, unlocking, late
// answers and failures, with real loaders over the built-in albums and the content pack.
#include "tile_fixture.h"

#include "app/EventCenter.h"

namespace {

using namespace tiletest;

// Drives album tiles through their whole life: made with their flags, shown, filled by loaders
// that answer in later frames, clicked and hidden. What a tile needs from the global state, such
// as adverts, unlocked pictures, first-seen dates and saved work, is set before the tile is made
// or shown. A click that opens a picture ends up in the calls list with the hook's name and the
// data handed over. That click also takes the record from the tile, so the next play needs a hide
// and a show to read it again.
class TextureItemTest : public TileFixture {
protected:
    // Shows the tile in the Main strip and waits for every answer.
    void showReady(TextureItem& tile) {
        // A tile is ready once all its loads have answered, whether or not they succeeded; the
        // damaged record further down gets through here as well. An ASSERT leaves only this
        // helper, so the calling test goes on after a failure.
        tile.TextureItemShow(SelectionPanelEnum::Main, Style::normal);
        ASSERT_TRUE(tile.TileObject());
        ASSERT_TRUE(stepUntil([&] { return ready(tile); })) << app().log().lines().back().text;
    }
    // True as soon as the list holds any call, so a test that waits for another one has to clear
    // the list first. Otherwise an older call answers at once.
    bool opened() {
        return stepUntil([&] { return !calls.empty(); });
    }
    // Play turns the indicator on and leaves it on, so tests put it out themselves before they go
    // on. The null check covers the case where no loading item exists.
    void hideLoading() {
        if (auto* loading = gc->GetLoadingItem())
            loading->HideLoading();
    }
};

TEST_F(TextureItemTest, TheTileTemplateHasEveryPartTheTilesUse) {
    plat::GameObject* tile =
        gc->Spawn(std::string(Tintora1::ObjectsFullName::item_Texture), contentOf(allPage));
    // Stops here if the pool gave nothing, because every check below reads parts of this object.
    ASSERT_TRUE(tile);
    EXPECT_TRUE(button(tile));
    for (const char* path : {TileView::lineDraft, TileView::historicalColoring})
        EXPECT_TRUE(partOf<plat::RawImage>(tile, path)) << path;
    for (const char* path : {TileView::progressBg, TileView::completed, TileView::newIcon,
                             TileView::lockButton, TileView::sortImage, TileView::progressFill}) {
        // An ASSERT, since the next line reads the sprite of the same part and would dereference
        // null.
        ASSERT_TRUE(partOf<plat::UiImage>(tile, path)) << path;
        EXPECT_TRUE(partOf<plat::UiImage>(tile, path)->sprite()) << path;
    }
    // The badge shows its progress through fillAmount, so this part has to be an image of the
    // filled kind.
    EXPECT_EQ(partOf<plat::UiImage>(tile, TileView::progressFill)->type(), plat::ImageType::Filled);
    EXPECT_TRUE(partOf<plat::Text>(tile, TileView::progressText));
    EXPECT_TRUE(partOf<plat::Button>(tile, TileView::sortButton));
    // Spawned without a tile, so no TextureItemHide gives it back; the test returns it to the pool
    // itself.
    gc->UnSpawn(tile);
}

TEST_F(TextureItemTest, TheLockNeedsTheFlagAdvertsNoFirstDayAndNoUnlock) {
    struct Case {
        const char* what;
        bool flag, ads, firstDay, unlocked;
        bool isLock, badge;
    };
    // Two rules are told apart here. isLock is the flag together with adverts at construction,
    // while the badge also needs no first-day mode and no earlier unlock. The last two rows show
    // the difference: isLock stays true but the badge is off and a click opens the picture
    // directly.
    const Case cases[] = {
        {"locked picture, adverts on", true, true, false, false, true, true},
        {"adverts off when the tile was made", true, false, false, false, false, false},
        {"not flagged", false, true, false, false, false, false},
        {"first-day mode", true, true, true, false, true, false},
        {"unlocked before", true, true, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, as opened() would otherwise be satisfied by the call of the case
        // before.
        calls.clear();
        gc->isAds = c.ads;
        gc->SetIsFirstDay(c.firstDay);
        // Written for every case, with an empty list where nothing is unlocked, so that no unlock
        // is carried from one row to the next.
        GlobalControl::SetUnlockedImages(c.unlocked ? std::vector<std::string>{"flowers_row"}
                                                    : std::vector<std::string>{});
        auto tile = rowTile(c.flag);
        gc->isAds = true; // only the flag at construction counts
        EXPECT_EQ(tile->isLock, c.isLock);
        showReady(*tile);
        EXPECT_EQ(shows(tile->TileObject(), TileView::lockButton), c.badge);

        click(tile->TileObject());
        if (c.badge) {
            EXPECT_TRUE(popup->isShowing) << "a locked picture offers the advert";
            // A few frames give a wrongly opened picture the time to show up in the list before it
            // is checked.
            app().step(3);
            EXPECT_TRUE(calls.empty());
            // The popup is closed again, because a later case expects it not to be showing.
            popup->CloseButtonClick();
        } else {
            EXPECT_FALSE(popup->isShowing);
            ASSERT_TRUE(opened()) << "opens directly";
            EXPECT_EQ(calls[0].hook, "playGame");
        }
        hideLoading();
        // Each case makes a new tile, so this one gives its object back first.
        tile->TextureItemHide(SelectionPanelEnum::Main);
    }
}

TEST_F(TextureItemTest, AStartedLockedPictureIsUnlockedOnceOutsideFirstDay) {
    gc->isAds = true;
    // A work with progress is what makes the picture count as started. The stored unlock list is
    // expected to be empty until a tile has read this record.
    saveWork("flowers_row", "20%", {3, 4});

    gc->SetIsFirstDay(true);
    auto first = rowTile(true);
    showReady(*first);
    // The first tile is fully loaded by now, so its record has arrived and only first-day mode can
    // have kept the unlock away.
    EXPECT_EQ(unlockedText(), "") << "first-day mode unlocks nothing";
    first->TextureItemHide(SelectionPanelEnum::Main);

    gc->SetIsFirstDay(false);
    auto tile = rowTile(true);
    showReady(*tile); // the record arrives and unlocks
    // The list holds one name to a line, which makes a second entry for the same picture easy to
    // see in the text.
    EXPECT_EQ(unlockedText(), "flowers_row\n");
    EXPECT_FALSE(shows(tile->TileObject(), TileView::lockButton));
    // An unlock after an advert goes on to open the game. This one comes from the record while the
    // tile is loading, so it has to stop at removing the lock.
    EXPECT_TRUE(calls.empty()) << "an unlock while the tile loads opens nothing";
    EXPECT_FALSE(loadingSpins());

    tile->TextureItemHide(SelectionPanelEnum::Main);
    // The tile was never clicked, so it still holds its record, and the unlock runs a second time
    // through the other path, without waiting for an answer.
    showReady(*tile); // the record is held and unlocks at once
    EXPECT_EQ(unlockedText(), "flowers_row\n") << "listed once";
    EXPECT_TRUE(calls.empty());
}

TEST_F(TextureItemTest, TheNewIconShowsForADayAfterAPictureIsFirstSeenLaterThanTheFirstLaunch) {
    const std::string firstLaunchKey(Tintora1::PrefsManager::s_applicationFirstLaunchDate);
    const std::string seenKey = Tintora1::PrefsManager::TextureItemDateKey("flowers_row");
    // In seconds, to match addSeconds below.
    constexpr int64_t hour = 3600, day = 24 * hour;
    struct Case {
        const char* what;
        bool isNew;
        std::optional<int64_t> launchedAgo, seenAgo; // seconds; none: recorded now by the tile
        bool shows;
    };
    // The icon needs three things: the flag, a first sight well after the first launch, and no
    // more than a day since then. Seen 23 hours ago with a launch 72 hours ago is 49 hours after
    // the launch and still fresh, so it shows. At 25 hours it is too old, and 10 hours after the
    // launch is too early.
    const Case cases[] = {
        {"first seen now, 3 days after the first launch", true, 3 * day, std::nullopt, true},
        {"first seen 23 hours ago, 3 days after the first launch", true, 3 * day, 23 * hour, true},
        {"first seen 25 hours ago, 3 days after the first launch", true, 3 * day, 25 * hour, false},
        {"first seen on the day of the first launch", true, std::nullopt, std::nullopt, false},
        {"first seen 10 hours after the first launch", true, 10 * hour, std::nullopt, false},
        {"not flagged new", false, 3 * day, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Read once for each case, so both stored dates are counted back from the same moment.
        const plat::DateTime now = plat::DateTime::now();
        // Both keys are removed, because the tile of the case before may have recorded them, and a
        // date that is already there would be used again.
        prefs().deleteKey(firstLaunchKey);
        prefs().deleteKey(seenKey);
        // The minus sign turns "ago" into a date in the past: 3 * day gives a launch 259200
        // seconds back.
        if (c.launchedAgo)
            storeDate(firstLaunchKey, now.addSeconds(-*c.launchedAgo));
        if (c.seenAgo)
            storeDate(seenKey, now.addSeconds(-*c.seenAgo));

        // The dates have to be stored by now, since the tile decides about the icon when it is
        // made; isShowNewImg is checked before the tile is shown.
        auto tile = rowTile(false, c.isNew);
        EXPECT_EQ(tile->isShowNewImg, c.shows);
        // Holds for the rows with a stored date too, as all of those are flagged new.
        EXPECT_EQ(prefs().hasKey(seenKey), c.isNew) << "only new pictures record when they were first seen";
        showReady(*tile);
        EXPECT_EQ(shows(tile->TileObject(), TileView::newIcon), c.shows);
        tile->TextureItemHide(SelectionPanelEnum::Main);
    }
}

TEST_F(TextureItemTest, TheBadgeShowsProgressAndAFinishedWorkOpensTheCompletedScreen) {
    // A new picture whose "new" icon would show, so that "100%" visibly takes it away.
    storeDate(Tintora1::PrefsManager::s_applicationFirstLaunchDate, plat::DateTime::now().addDays(-3));
    struct Case {
        const char* progress;
        float fill;
        bool finished;
        const char* hook;
    };
    // The same picture is run twice, once unfinished and once finished, so only the saved progress
    // can account for the other hook and the finished mark.
    for (const Case& c :
         {Case{"37%", 0.37f, false, "playGame"}, Case{"100%", 1.0f, true, "showCompletedPanel"}}) {
        SCOPED_TRACE(c.progress);
        // The second pass must not take the playGame call of the first for its own.
        calls.clear();
        saveWork("flowers_row", c.progress, {1, 2, 3});
        // The first pass records the first-seen date and the second runs moments later, well
        // within the day. The icon would therefore show in both, and its absence at "100%" is due
        // to the finished work.
        auto tile = rowTile(false, true);
        showReady(*tile);
        plat::GameObject* object = tile->TileObject();
        EXPECT_EQ(tile->isCompleted, c.finished);
        EXPECT_TRUE(shows(object, TileView::progressBg));
        // Stops the case if the text part is missing, because the next line reads through the
        // pointer.
        ASSERT_TRUE(partOf<plat::Text>(object, TileView::progressText));
        EXPECT_EQ(partOf<plat::Text>(object, TileView::progressText)->text(), c.progress);
        ASSERT_TRUE(partOf<plat::UiImage>(object, TileView::progressFill));
        EXPECT_FLOAT_EQ(partOf<plat::UiImage>(object, TileView::progressFill)->fillAmount(), c.fill);
        EXPECT_EQ(shows(object, TileView::completed), c.finished);
        EXPECT_EQ(shows(object, TileView::newIcon), !c.finished);
        EXPECT_TRUE(partOf<plat::RawImage>(object, TileView::historicalColoring)->texture())
            << "the saved coloured layer";

        click(object);
        ASSERT_TRUE(opened());
        // Exactly one, so a click cannot open both the game and the completed screen.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].hook, c.hook);
        ASSERT_TRUE(calls[0].textureInfo);
        EXPECT_EQ(calls[0].textureInfo->Name, "flowers_row");
        ASSERT_TRUE(calls[0].record);
        EXPECT_EQ(calls[0].record->ColoringProgress, c.progress);
        // The very texture shown on the tile is handed over, not a second load of the same
        // drawing.
        EXPECT_EQ(calls[0].lineDraft, partOf<plat::RawImage>(object, TileView::lineDraft)->texture());
        EXPECT_TRUE(calls[0].lineDraft);
        EXPECT_FALSE(tile->historicalObject) << "handed over and forgotten";
        // The completed screen opens without the loading indicator, so after a finished work
        // nothing may be left spinning.
        EXPECT_EQ(loadingSpins(), !c.finished) << "only play shows the loading indicator";
        hideLoading();
        tile->TextureItemHide(SelectionPanelEnum::Main);
    }
    // A picture never started shows no badge.
    gc->DeleteHistoricalObject("flowers_row");
    auto fresh = rowTile();
    showReady(*fresh);
    EXPECT_FALSE(shows(fresh->TileObject(), TileView::progressBg));
    // A picture without saved work still gets a record, only one without progress. That is why the
    // tile becomes ready and can be clicked.
    EXPECT_FALSE(fresh->historicalObject->ColoringProgress);
}

TEST_F(TextureItemTest, AClickBeforeEverythingArrivedDoesNothingAndTheRecordIsReadAgainAfterPlay) {
    saveWork("flowers_row", "10%", {5});
    auto tile = rowTile();
    tile->TextureItemShow(SelectionPanelEnum::Main, Style::normal);
    ASSERT_FALSE(ready(*tile)) << "answers come in later frames";
    // Clicks in every frame until the last answer is in. Each of these clicks has to be ignored
    // completely, which is why the indicator is checked along with the calls.
    ASSERT_TRUE(stepUntil([&] {
        if (ready(*tile))
            return true;
        click(tile->TileObject());
        EXPECT_TRUE(calls.empty());
        EXPECT_FALSE(loadingSpins());
        return false;
    }));

    // Goes through the app's input at the tile's centre instead of calling the button, so it also
    // shows that nothing on the tile covers it.
    app().tap(tintora::test::HeadlessApp::centreOf(*tile->TileObject()));
    ASSERT_TRUE(opened()) << "a tap on the tile plays";
    EXPECT_EQ(calls[0].hook, "playGame");
    // Kept to compare with the second play, where the same object shows that the picture data was
    // not loaded again.
    const auto picture = calls[0].textureInfo;
    hideLoading();

    // The tile is still on screen with its line drawing and picture data. Only the record is
    // missing, and that alone has to stop the click.
    click(tile->TileObject());
    app().step(5);
    EXPECT_EQ(calls.size(), 1u)
        << "the record went with the first play; nothing opens until it is read again";

    // Hiding and showing makes the tile read its record again, which brings back the last thing a
    // click needs.
    tile->TextureItemHide(SelectionPanelEnum::Main);
    showReady(*tile);
    click(tile->TileObject());
    ASSERT_EQ(calls.size(), 2u) << "the picture data is kept, so the second play opens at once";
    EXPECT_EQ(calls[1].textureInfo, picture);
    hideLoading();
}

TEST_F(TextureItemTest, LateAnswersAfterHideAreDroppedButALateRecordIsKept) {
    saveWork("flowers_row", "50%", {1, 2});
    auto tile = rowTile();
    // A picture without any line drawing is chosen on purpose. This tile can never put a drawing
    // on the shared object, so one found there would have to come from the first tile.
    auto other = makeTile("no_such_picture", false, false, false, true, 1);

    tile->TextureItemShow(SelectionPanelEnum::Main, Style::normal);
    // The pointer is kept because the tile forgets its object on hide, while the test goes on to
    // watch what happens to that object.
    plat::GameObject* lent = tile->TileObject();
    ASSERT_TRUE(lent);
    // No frame has run since the show, so every answer of the first tile is still to come.
    tile->TextureItemHide(SelectionPanelEnum::Main);
    EXPECT_FALSE(tile->TileObject());
    EXPECT_FALSE(lent->activeSelf()) << "back in the pool";

    other->TextureItemShow(SelectionPanelEnum::Main, Style::normal);
    EXPECT_EQ(other->TileObject(), lent) << "the pool lends the same object again";
    // Waits for the records of both tiles. The hidden one accepts its record as well, since a
    // record belongs to the picture and not to the lent object.
    ASSERT_TRUE(stepUntil([&] { return tile->historicalObject && other->historicalObject; }));
    // The logged error marks the end of the second tile's own load, so what is on the object
    // afterwards is final for that tile.
    ASSERT_TRUE(stepUntil([&] {
        return app().log().contains(plat::LogLevel::Error,
                                    "TextureItem Album3/no_such_picture: no line drawing");
    }));
    // Some more frames, for any answer of the first tile that is slower than the record and the
    // error.
    app().step(10);
    EXPECT_FALSE(tile->isLineDarftLoaded);
    EXPECT_FALSE(tile->isHistoricalColoringLoaded);
    EXPECT_EQ(tile->historicalObject->ColoringProgress, "50%") << "the late record stays with the tile";
    EXPECT_FALSE(partOf<plat::RawImage>(lent, TileView::lineDraft)->texture())
        << "the first tile's line drawing does not land on the object now lent to another";
    EXPECT_FALSE(partOf<plat::RawImage>(lent, TileView::historicalColoring)->texture());
    // The object now belongs to the second tile, so the click goes there, and the missing line
    // drawing has to stop it.
    click(lent);
    app().step(3);
    EXPECT_TRUE(calls.empty()) << "a picture without a line drawing cannot be opened";

    other->TextureItemHide(SelectionPanelEnum::Main);
    // The first tile dropped its layers while hidden, so it can only become ready again if the
    // show asks for both once more.
    showReady(*tile);
    EXPECT_TRUE(partOf<plat::RawImage>(tile->TileObject(), TileView::historicalColoring)->texture())
        << "the coloured layer is asked for again on the next show";
}

TEST_F(TextureItemTest, TilesAreSizedByPresentationAndStyleAndOnlyRecommendedOnesJumpToTheirAlbum) {
    // Collects every album jump, so the comparison below catches a second event as well as a wrong
    // one.
    std::vector<std::pair<int, std::string>> rolls;
    const int listenerKey = 1;
    EventCenter::AddListener(EventDefine::ScrollViewRoll,
                             CallBack<int, std::string>(this, listenerKey, [&](int page, std::string album) {
                                 rolls.emplace_back(page, album);
                             }));
    // Index 3 is the second tile of the second row in the All page, at 280 + 520 = 800 across and
    // 800 down. In the Main strip it sits at 430 * 3 + 220 = 1510.
    auto tile = makeTile("flowers_row", false, false, false, true, 3, StyleSort::LianAi);
    struct Case {
        SelectionPanelEnum panel;
        Style style;
        float size;
        plat::Vec2f anchors, anchored;
        bool jump;
    };
    // The style only changes the size and the jump button in the All page; the position stays the
    // same. The Main strip anchors its tiles to the middle of the left edge, hence a y of 0.
    const Case cases[] = {
        {SelectionPanelEnum::All, Style::Recommend, 400, {0, 1}, {800, -800}, true},
        {SelectionPanelEnum::All, Style::normal, 500, {0, 1}, {800, -800}, false},
        {SelectionPanelEnum::Main, Style::normal, 400, {0, 0.5f}, {1510, 0}, false},
    };
    for (const Case& c : cases) {
        // Puts panel and style into one number, with the panel in the tens, so a failure names its
        // row.
        SCOPED_TRACE(static_cast<int>(c.panel) * 10 + static_cast<int>(c.style));
        tile->TextureItemShow(c.panel, c.style);
        plat::GameObject* object = tile->TileObject();
        ASSERT_TRUE(object);
        EXPECT_EQ(object->parent(), contentOf(c.panel == SelectionPanelEnum::Main ? mainStrip : allPage));
        EXPECT_EQ(object->transform().size(), (plat::Vec2f{c.size, c.size}));
        EXPECT_EQ(object->transform().anchorMin(), c.anchors);
        EXPECT_EQ(object->transform().anchorMax(), c.anchors);
        EXPECT_EQ(object->transform().anchoredPosition(), c.anchored);
        EXPECT_EQ(shows(object, TileView::sortButton), c.jump);
        if (c.jump) {
            // Makes sure the sprite list exists and is long enough before entry 3 is read from it.
            ASSERT_TRUE(gc->imageRes && gc->imageRes->Sprite_Sort.size() > 3);
            EXPECT_EQ(partOf<plat::UiImage>(object, TileView::sortImage)->sprite(),
                      gc->imageRes->Sprite_Sort[3]);
            partOf<plat::Button>(object, TileView::sortButton)->invoke();
            // Only the first case has the button, so the list is compared in full once, with a
            // single entry.
            EXPECT_EQ(rolls, (std::vector<std::pair<int, std::string>>{{5, gardenAlbum}}));
            EXPECT_TRUE(calls.empty()) << "the album-jump button is not a click on the tile";
        }
        // Asks for the other presentation while the tile is shown. The request has to leave the
        // tile and its object alone, or one tile would hold two objects.
        tile->TextureItemShow(c.panel == SelectionPanelEnum::Main ? SelectionPanelEnum::All
                                                                  : SelectionPanelEnum::Main,
                              c.style);
        EXPECT_EQ(tile->TileObject(), object) << "never materialised in both presentations";
        // Hidden with the panel it was first shown in, which is the one that still counts after
        // the ignored request. The next case then starts without an object.
        tile->TextureItemHide(c.panel);
        EXPECT_FALSE(tile->TileObject());
    }
}

TEST_F(TextureItemTest, ALockedPictureOpensTheUnlockPopupAndTheAdvertsCompletionOpensTheGame) {
    gc->isAds = true;
    // Filled by the event that announces the finished-picture image. A null texture would be
    // stored as well, which is why the first entry is checked further down.
    std::vector<std::shared_ptr<plat::Texture>> published;
    EventCenter::AddListener(EventDefine::SetCompleteTextureEvent,
                             CallBack<std::shared_ptr<plat::Texture>>(
                                 this, 2, [&](std::shared_ptr<plat::Texture> t) { published.push_back(t); }));
    // flowers_pair: raster, everything on the server, its finished image too.
    auto tile = makeTile("flowers_pair", true, false, false, false);
    showReady(*tile);
    ASSERT_TRUE(shows(tile->TileObject(), TileView::lockButton));
    // Drops the calls made while the tile was loading, so the single one expected below is known
    // to come from the click.
    bridge->clear();

    click(tile->TileObject());
    EXPECT_TRUE(popup->isShowing);
    EXPECT_EQ(popup->animator->currentState(), WatchVideoPopup::showState);
    // The tile is remembered as the selected one. UnlockItem takes no argument, so this is how it
    // finds the tile to unlock.
    EXPECT_EQ(gc->GetselectedTextureItem(), tile.get());
    ASSERT_EQ(bridge->calls().size(), 1u);
    EXPECT_EQ(bridge->calls()[0].member, "InitRewardVideo");
    EXPECT_FALSE(loadingSpins());
    // The popup's image and the finished picture arrive separately and in no fixed order, so both
    // are awaited together.
    ASSERT_TRUE(stepUntil([&] { return popup->image->texture() && !published.empty(); }));
    // Compares the widths and not the pointers, so the popup is free to hold a texture object of
    // its own.
    EXPECT_EQ(popup->image->texture()->width(),
              partOf<plat::RawImage>(tile->TileObject(), TileView::lineDraft)->texture()->width())
        << "the popup shows the picture's line drawing";
    ASSERT_TRUE(published[0]) << "the finished-picture image was downloaded";
    EXPECT_EQ(gc->CompleteTexture, published[0]);
    EXPECT_TRUE(calls.empty());

    // Stands in for the advert's completion, which is the point where the popup closes, the unlock
    // is stored and the picture opens, without a second click.
    gc->UnlockItem();
    EXPECT_FALSE(popup->isShowing);
    EXPECT_EQ(popup->animator->currentState(), WatchVideoPopup::hideState);
    // The tile is still on screen, so the lock has to go from the object it already holds and not
    // just at the next show.
    EXPECT_FALSE(shows(tile->TileObject(), TileView::lockButton));
    EXPECT_EQ(unlockedText(), "flowers_pair\n");
    EXPECT_TRUE(loadingSpins());
    ASSERT_TRUE(opened());
    EXPECT_EQ(calls[0].hook, "playGame");
    EXPECT_EQ(calls[0].textureInfo->Name, "flowers_pair");
    EXPECT_TRUE(tile->IsUnlocked());
    hideLoading();
}

TEST_F(TextureItemTest, ABuiltInFinishedImageIsSelectedAtOnce) {
    auto tile = rowTile();
    showReady(*tile);
    // Set to null so that an image left from an earlier selection cannot pass the check after the
    // click.
    gc->CompleteTexture = nullptr;
    click(tile->TileObject());
    // Checked without stepping a frame: a built-in image has to be there when the click returns,
    // while one from the server comes later.
    EXPECT_TRUE(gc->CompleteTexture) << "Album/Album3/Recolor/flowers_row";
    ASSERT_TRUE(opened());
    hideLoading();
}

TEST_F(TextureItemTest, ADeadServerOrAnUnreadableRecordIsLoggedAndNothingHangs) {
    // flowers_candy: line drawing cached, picture data only on the server, which is down.
    ASSERT_TRUE(Tintora1::ObjectsFullName::SetContentBase("https://127.0.0.1:1/"));
    // Without the cached drawing the tile could not be opened at all, and the click would never
    // reach the picture data that this test wants to fail.
    cacheLineDraft("flowers_candy");
    auto tile = makeTile("flowers_candy", false, false, true, true);
    showReady(*tile);
    click(tile->TileObject());
    // The indicator is on as soon as the click starts the load, so finding it off later shows that
    // the failure turned it off.
    EXPECT_TRUE(loadingSpins());
    ASSERT_TRUE(stepUntil([&] {
        return app().log().contains(plat::LogLevel::Error, "TextureItem flowers_candy: picture data");
    }));
    // The error is logged first; these frames let the rest of the failure run before the indicator
    // is checked.
    app().step(3);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(loadingSpins()) << "the indicator goes away when nothing opens";
    EXPECT_FALSE(tile->textureInfo);
    EXPECT_TRUE(tile->TileObject()) << "the tile stays as it was";
    // A record is handed over only when something opens, so a failed click leaves it with the
    // tile.
    EXPECT_TRUE(tile->historicalObject) << "and can be tried again";

    // The closing brace is missing, so the text cannot be parsed as JSON although the record
    // itself was stored.
    ASSERT_TRUE(gc->SaveHistoricalObject("flowers_row", "{\"ColoringProgress\": 37"));
    auto damaged = rowTile();
    showReady(*damaged);
    EXPECT_TRUE(app().log().contains(plat::LogLevel::Error,
                                     "TextureItem flowers_row: the saved progress cannot be read"));
    // A damaged record is treated like a picture never started: the tile gets a record without
    // progress.
    EXPECT_FALSE(damaged->historicalObject->ColoringProgress) << "the picture starts afresh";
    // The server is still unreachable here, so this only opens because flowers_row has its picture
    // data built in.
    click(damaged->TileObject());
    ASSERT_TRUE(opened()) << "built-in picture data still opens";
    hideLoading();
}

TEST_F(TextureItemTest, ClearingTheSavedProgressDropsRecordAndLayerUntilTheNextShow) {
    saveWork("flowers_row", "100%", {1, 2});
    auto tile = rowTile();
    showReady(*tile);
    // The click is needed to load the picture data, whose parts are looked at below. It also hands
    // the record over, so the tile has to be hidden and shown to get one back.
    click(tile->TileObject());
    ASSERT_TRUE(opened());
    ASSERT_TRUE(tile->textureInfo);
    // Marks a part by hand, as colouring in the game would, to see whether clearing also resets
    // the picture data the tile keeps.
    tile->textureInfo->PartsList.at(0).isColored = true;
    tile->TextureItemHide(SelectionPanelEnum::Main);
    showReady(*tile);
    // The work is finished and its record is back, so the checks after the clearing have something
    // to lose.
    ASSERT_TRUE(tile->isCompleted);

    // The stored work goes first and the tile's copy second. With the store left as it was, the
    // next show would read the old progress again.
    gc->DeleteHistoricalObject("flowers_row");
    tile->ClearHistoricalObject();
    plat::GameObject* object = tile->TileObject();
    EXPECT_FALSE(tile->historicalObject);
    EXPECT_FALSE(tile->isCompleted);
    EXPECT_FALSE(tile->isHistoricalColoringLoaded);
    // The picture data itself is kept and only its colouring is undone, as the part can still be
    // read here.
    EXPECT_FALSE(tile->textureInfo->PartsList.at(0).isColored);
    EXPECT_FALSE(partOf<plat::RawImage>(object, TileView::historicalColoring)->texture());
    // Only the coloured layer is taken away; the tile stays on screen with its line drawing.
    EXPECT_TRUE(shows(object, TileView::lineDraft));
    click(object);
    app().step(3);
    // Still the one call from the first click: without a record the tile does not open, even
    // though drawing and picture data are there.
    EXPECT_EQ(calls.size(), 1u);

    tile->TextureItemHide(SelectionPanelEnum::Main);
    showReady(*tile);
    EXPECT_FALSE(tile->historicalObject->ColoringProgress) << "read again: nothing saved any more";
    EXPECT_FALSE(shows(tile->TileObject(), TileView::progressBg));
}

} // namespace
