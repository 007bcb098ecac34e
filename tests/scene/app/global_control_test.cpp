/*
 * Starts the whole app on a headless engine with the gallery replaced by a journalling test panel,
 * and checks what the global control builds, in which order, and what it passes on to its
 * services. Most tests go through start(), which installs the Android bridge, runs StartApp and
 * swaps in a counting cache-expiry routine before any frame is stepped. Results are read from the
 * log, the panel journal, the preference store and the recorded bridge calls. Destruction and
 * loader answers arrive in later frames, so those tests step the engine before they look.
 */
#include "app/LoadingItem.h"
#include "app/SelectionHooks.h"
#include "app/WatchVideoPopup.h"
#include "app/services/JsonParserManager.h"
#include "app_fixture.h"
#include "content/Album.h"
#include "main/start/StartApp.h"
#include "platform/device.h"
#include "progress/HistoricalManager.h"

#include <optional>

namespace {

using apptest::journal;
using Tintora1::GlobalControl;

class GlobalControlTest : public apptest::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // The gallery is entered while the global control is being created, so its template has to
        // be written before start().
        writePanelTemplate("SelectionPanel");
        startEngine();
    }

    // Starts the app, with the recording bridge standing in for Android when given.
    GlobalControl* start(std::shared_ptr<plat::RecordingAndroidBridge> bridge = nullptr) {
        // Set before StartApp so that calls made during start-up are recorded too. A null bridge
        // stands for a run off Android.
        plat::setAndroidBridge(bridge);
        GlobalControl* gc = Tintora1::StartApp(app().engine());
        // Cache expiry asks the build's content server; here a recording routine stands in.
        if (gc)
            gc->SetCacheExpiry([this](GlobalControl&) { return recordStart(&cacheExpiryStarts); });
        return gc;
    }

    // A separate coroutine with a pointer parameter: its frame keeps a copy of the pointer,
    // whereas a coroutine lambda would reach its captures through a closure that may be gone when
    // it resumes.
    static plat::Routine recordStart(int* starts) {
        ++*starts;
        co_await plat::nextFrame();
    }
    int cacheExpiryStarts = 0;

    // Takes the service names from the log lines "GlobalControl: NAME ready", in log order. For
    // "GlobalControl: PoolManager ready" the length is 32, less 15 for the prefix and 6 for "
    // ready", which leaves the 11 characters of the name. A line with an empty name is skipped.
    std::vector<std::string> readyServices() const {
        std::vector<std::string> out;
        const std::string prefix = "GlobalControl: ";
        for (const auto& line : const_cast<GlobalControlTest*>(this)->app().log().lines())
            if (line.text.rfind(prefix, 0) == 0 && line.text.size() > prefix.size() + 6 &&
                line.text.compare(line.text.size() - 6, 6, " ready") == 0)
                out.push_back(line.text.substr(prefix.size(), line.text.size() - prefix.size() - 6));
        return out;
    }

    static std::string hostClass() {
        return plat::packageId() + "." + Tintora1::AdsManager::HostActivityClass();
    }
};

TEST_F(GlobalControlTest, CreationBuildsServicesInOrderAndEntersTheGalleryOnTheWay) {
    GlobalControl* gc = start();
    ASSERT_TRUE(gc);
    EXPECT_EQ(GlobalControl::Instance(), gc);
    EXPECT_EQ(readyServices(),
              (std::vector<std::string>{"PoolManager", "JsonParserManager", "GameFieldManager",
                                        "HistoricalManager", "ResourceLoaderManager", "AudioManager",
                                        "AdsManager", "PrefsManager", "LocalizationManager", "UIManager"}));
    // Entered inside the panel stack's hook: everything before it exists, the sprite lists do not yet.
    ASSERT_EQ(journal(), (std::vector<std::string>{"Create SelectionPanel", "Enter SelectionPanel"}));
    auto* gallery = dynamic_cast<apptest::TestPanel*>(gc->uIManager->TopPanel());
    ASSERT_TRUE(gallery);
    // This flag starts false and the next one starts true, so each expected value can only come
    // from OnEnter having run with a global control present.
    EXPECT_TRUE(gallery->enteredWithLocalization);
    EXPECT_FALSE(gallery->enteredWithImageRes);
    EXPECT_EQ(gallery->gameObject().parent(), app().find("Canvas"));

    ASSERT_TRUE(gc->imageRes);
    EXPECT_EQ(gc->imageRes->Sprite_ScrollUp.size(), 3u);
    EXPECT_EQ(gc->imageRes->Sprite_Sort.size(), 9u); // one album badge per built-in album but the fixed two
    // Every button needs both its on and its off sprite; a lookup that fails stops the test before
    // the iterator is used.
    for (const char* name : {"btn_Audio", "btn_Recording", "btn_TuKu", "btn_ZuoPing", "精选", "推荐"}) {
        auto it = gc->BtnImages().find(name);
        ASSERT_NE(it, gc->BtnImages().end()) << name;
        EXPECT_TRUE(it->second.sprite_on && it->second.sprite_off) << name;
    }
    EXPECT_TRUE(gc->GetLoadingItem());
    EXPECT_TRUE(gc->jsonParserManager && gc->historicalManager);
    EXPECT_EQ(gc->GetLocalizationContent("completedpanel_text_message_saving"), "正在保存…");

    EXPECT_EQ(cacheExpiryStarts, 0) << "cache expiry waits for the first frame";
    app().step(3);
    // Three frames and still one start: the routine is launched once, not per frame.
    EXPECT_EQ(cacheExpiryStarts, 1);
}

TEST_F(GlobalControlTest, WithoutAGalleryTemplateStartUpLogsAndGoesOn) {
    // Takes away the template SetUp wrote, before start() looks for it.
    std::filesystem::remove(resRoot() / "UIPanelPrefabs/SelectionPanel.json");
    GlobalControl* gc = start();
    ASSERT_TRUE(gc);
    EXPECT_TRUE(
        app().log().contains(plat::LogLevel::Error, "no panel template UIPanelPrefabs/SelectionPanel"));
    EXPECT_EQ(gc->uIManager->StackSize(), 0u);
    EXPECT_TRUE(gc->imageRes);
    app().step(3);
}

TEST_F(GlobalControlTest, ASecondGlobalControlReplacesTheFirst) {
    GlobalControl* first = start();
    // Tracking references instead of plain pointers: they read as empty once the object is
    // destroyed, which the checks after the step rely on.
    plat::Ref<plat::GameObject> firstObject(&first->gameObject());
    plat::Ref<plat::GameObject> firstGallery(&first->uIManager->TopPanel()->gameObject());
    // Drops the first gallery's entries, so the journal below holds the replacement alone.
    journal().clear();
    plat::GameObject* holder = app().engine().createObject("GlobalControl2");
    // Creation runs inside addComponent, so the new instance and its gallery are there when it
    // returns, while the old objects last until the step.
    GlobalControl* second = holder->addComponent<GlobalControl>();
    EXPECT_EQ(GlobalControl::Instance(), second);
    EXPECT_EQ(journal(), (std::vector<std::string>{"Exit SelectionPanel", "Recycle SelectionPanel",
                                                   "Create SelectionPanel", "Enter SelectionPanel"}))
        << "the old screens are exited before the new gallery is made";
    app().step();
    EXPECT_FALSE(firstObject) << "the earlier object is destroyed";
    EXPECT_FALSE(firstGallery) << "and so are its screens";
    ASSERT_TRUE(second->audioManager->BackgroundSource());
    size_t musicObjects = 0;
    // Counts root objects by name; a music source left over from the first control would make the
    // sum 2.
    for (size_t i = 0; i < app().engine().rootCount(); ++i)
        musicObjects += app().engine().root(i)->name() == "audioSource_Bg";
    EXPECT_EQ(musicObjects, 1u) << "one music source plays";
    EXPECT_EQ(app().find("Canvas")->childCount(), 1u);
    EXPECT_EQ(GlobalControl::Instance(), second) << "the old one's destruction leaves the new instance";
    app().pressKey(plat::Key::Back); // reaches only live panels
}

TEST_F(GlobalControlTest, HoldingBackRequestsQuitOnceForTheRun) {
    auto bridge = std::make_shared<plat::RecordingAndroidBridge>();
    GlobalControl* gc = start(bridge);
    // Forgets the calls made during start-up, so that only those caused by the key remain.
    bridge->clear();
    // The key stays down over four frames, is released, and is then pressed a second time. One
    // ApplicationQuit must come of it all: neither the held frames nor the second press may add
    // another.
    app().input().pressKey(plat::Key::Back);
    app().step(4);
    app().input().releaseKey(plat::Key::Back);
    app().step(2);
    app().pressKey(plat::Key::Back);
    app().step(2);
    EXPECT_EQ(bridge->callLines(),
              (std::vector<std::string>{"static " + hostClass() + ".ApplicationQuit()"}));
    EXPECT_TRUE(gc->lastBackKey);
}

TEST_F(GlobalControlTest, AdvertsReachTheHostOnlyWhileEnabled) {
    auto bridge = std::make_shared<plat::RecordingAndroidBridge>();
    GlobalControl* gc = start(bridge);
    // Makes the same eight requests each time and returns only their bridge calls, so the two
    // states of isAds can be compared directly.
    auto requestAll = [&] {
        bridge->clear();
        gc->AddBannerAds();
        gc->RemoveBannerAds();
        gc->InitIntAds();
        gc->ShowInt(std::nullopt);
        gc->InitRewardVideo();
        gc->ShowRewardVideo("AddPromptProps");
        gc->GoPrivacy();
        gc->DoExit();
        return bridge->callLines();
    };
    const std::string c = "static " + hostClass() + ".";
    // Adverts are off after start-up: of the eight requests only the privacy page and the exit,
    // which are no adverts, get through.
    EXPECT_EQ(requestAll(), (std::vector<std::string>{c + "GoPrivacy()", c + "DoExit()"}));
    gc->isAds = true;
    // With adverts on all eight arrive in call order, and the empty optional given to ShowInt is
    // passed as null.
    EXPECT_EQ(requestAll(),
              (std::vector<std::string>{c + "AddBannerAds()", c + "RemoveBannerAds()", c + "InitIntAds()",
                                        c + "ShowInt(null)", c + "InitRewardVideo()",
                                        c + "ShowRewardVideo(\"AddPromptProps\")", c + "GoPrivacy()",
                                        c + "DoExit()"}));
}

TEST_F(GlobalControlTest, OffAndroidTheHostCallsAreSilent) {
    GlobalControl* gc = start();
    // Adverts are enabled so that ShowRewardVideo is not held back by the switch and gets as far
    // as the missing host.
    gc->isAds = true;
    EXPECT_FALSE(gc->adsManager->CurJc());
    gc->ShowRewardVideo("1");
    gc->DoExit();
    gc->adsManager->ApplicationQuit();
    EXPECT_TRUE(app().log().contains("curl为空"));
    EXPECT_TRUE(app().log().contains("curJc == null"));
}

TEST_F(GlobalControlTest, FirstDayModeLivesInMemoryOnly) {
    GlobalControl* gc = start();
    EXPECT_FALSE(gc->IsFirstDay());
    gc->SetIsFirstDay(true);
    EXPECT_TRUE(gc->IsFirstDay());
    // The second control works over the same open store, so a flag that had been saved would show
    // up here as true.
    GlobalControl* next = app().engine().createObject("next")->addComponent<GlobalControl>();
    EXPECT_FALSE(next->IsFirstDay());
}

TEST_F(GlobalControlTest, SelectionIsSetAndClearedTogetherAndCompleteTextureLoadsBuiltIns) {
    GlobalControl* gc = start();
    auto info = GlobalControl::Instance()->ParseTextureInfo("not json");
    // Text that is not JSON gives a null result, not an empty object.
    EXPECT_EQ(info, nullptr);
    gc->SetSelectedLineDarft(std::make_shared<plat::Texture>(4, 4));
    gc->SetSelectedHistoricalObject(std::make_shared<Tintora1::HistoricalObject>());
    ASSERT_TRUE(gc->GetSelectedLineDarft() && gc->GetSelectedHistoricalObject());
    // One call drops the line drawing, the progress record and the texture info together, so no
    // part of an old selection is left beside a new one.
    gc->GameFieldManagerClear();
    EXPECT_FALSE(gc->GetSelectedLineDarft());
    EXPECT_FALSE(gc->GetSelectedHistoricalObject());
    EXPECT_FALSE(gc->GetSelectedTextureInfo());

    gc->SetSelectedCompleteTexture("ImageRes/sort_0");
    ASSERT_TRUE(gc->CompleteTexture);
    EXPECT_EQ(gc->CompleteTexture->width(), 120);
    // A name that cannot be loaded empties the field; the picture loaded just before is not kept.
    gc->SetSelectedCompleteTexture("ImageRes/none");
    EXPECT_FALSE(gc->CompleteTexture);
}

// Small stand-ins for the gallery's tile and popup, to see what the host call-back does.
struct Tile : Tintora1::UnlockableTile {
    std::vector<std::string>* order = nullptr;
    void UnlockItem() override { order->push_back("unlock"); }
};
struct Popup : WatchVideoPopup {
    std::vector<std::string>* order = nullptr;
    void CloseButtonClick() override { order->push_back("close"); }
};

TEST_F(GlobalControlTest, UnlockItemClosesThePopupThenUnlocksTheTileAndNeedsBoth) {
    GlobalControl* gc = start();
    // Nothing has been selected yet, so the call can only log an error.
    gc->UnlockItem();
    EXPECT_TRUE(app().log().contains(plat::LogLevel::Error, "UnlockItem"));

    std::vector<std::string> order;
    plat::GameObject* holder = app().engine().createObject("tile");
    Tile* tile = holder->addComponent<Tile>();
    Popup* popup = holder->addComponent<Popup>();
    tile->order = popup->order = &order;
    gc->SetselectedTextureItem(tile);
    gc->SetWatchVideoPopup(popup);
    gc->UnlockItem();
    EXPECT_EQ(order, (std::vector<std::string>{"close", "unlock"}));

    // Tile and popup sit on one object, so both vanish together, and the control must notice that
    // its stored selections are gone.
    app().engine().destroy(holder);
    app().step();
    gc->UnlockItem(); // gone: logged, no crash
    EXPECT_EQ(order.size(), 2u);
}

// The stored form ends each entry with a line feed, the last one too: {"a", "b"} becomes "a\nb\n".
// An empty list is stored as an empty text, and no list at all leaves the stored value as it was.
TEST_F(GlobalControlTest, StringListsStoreEachEntryWithALineFeed) {
    struct Case {
        const char* name;
        std::optional<std::vector<std::string>> list;
        std::string stored;
    };
    const Case cases[] = {
        {"two entries", std::vector<std::string>{"a", "b"}, "a\nb\n"},
        {"empty list", std::vector<std::string>{}, ""},
        {"Chinese names", std::vector<std::string>{"猫", "狗 2"}, "猫\n狗 2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlobalControl::SetStringList("list", c.list);
        // The fallback text shows that the empty list really writes an empty value instead of
        // leaving the key out.
        EXPECT_EQ(prefs().getString("list", "<absent>"), c.stored);
        EXPECT_EQ(GlobalControl::GetStringList("list"), *c.list);
    }
    GlobalControl::SetStringList("list", std::vector<std::string>{"kept"});
    GlobalControl::SetStringList("list", std::nullopt);
    EXPECT_EQ(prefs().getString("list"), "kept\n");

    // Empty pieces between line feeds are skipped, so "\n\na\n" reads as the single entry "a".
    prefs().setString("list", "\n\na\n");
    EXPECT_EQ(GlobalControl::GetStringList("list"), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(GlobalControl::GetStringList("absent").empty());

    // The unlocked pictures: a fresh list per read, changed only when set back.
    auto unlocked = GlobalControl::UnlockedImages();
    // Changes the caller's copy only; the next read still gives an empty list until
    // SetUnlockedImages stores it.
    unlocked.push_back("pic_1");
    EXPECT_TRUE(GlobalControl::UnlockedImages().empty());
    GlobalControl::SetUnlockedImages(unlocked);
    EXPECT_EQ(prefs().getString("unlocked_images"), "pic_1\n");
    openPrefs();
    EXPECT_EQ(GlobalControl::UnlockedImages(), (std::vector<std::string>{"pic_1"})) << "kept across runs";
}

TEST_F(GlobalControlTest, StoredDatesAndLoadsReachTheContentServices) {
    GlobalControl* gc = start();
    // The first question about a picture stores a date for it, and later questions must return
    // that same date.
    const plat::DateTime first = gc->GetTextureItemDate("pic_1");
    EXPECT_TRUE(prefs().hasKey("TextureItemDate_pic_1")) << "the app's store holds the dates";
    EXPECT_EQ(gc->GetTextureItemDate("pic_1"), first) << "and answer the stored date afterwards";

    // A built-in line drawing answers in a later frame through the loader.
    std::optional<std::string> error;
    std::shared_ptr<plat::Texture> texture;
    // The call-back writes to locals of this test, so the frames that deliver it have to be
    // stepped before the test returns. An empty error text means success.
    gc->LoadLineDarft("ImageRes/sort_1", "", [&](const std::string& e, std::shared_ptr<plat::Texture> t) {
        error = e;
        texture = std::move(t);
    });
    EXPECT_FALSE(error) << "never inside the call";
    ASSERT_TRUE(app().stepUntil([&] { return error.has_value(); }, 10));
    EXPECT_EQ(*error, "");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->height(), 48);
}

} // namespace

namespace {

TEST_F(GlobalControlTest, TheCatalogueLandsInTheSharedAlbumMap) {
    GlobalControl* gc = start();
    Tintora1::AlbumDict& albums = gc->GetAlbumDict();
    EXPECT_EQ(&albums, &gc->GetAlbumDict()) << "one map for the run";
    // The two entries are keyed by their names, and each folder ends up in albumFolderName.
    ASSERT_TRUE(gc->ParseAlbumData(
        R"({"AlbumCategory":[{"name":"精选","folder":"Album0"},{"name":"花园","folder":"Album3"}]})",
        albums));
    ASSERT_EQ(albums.size(), 2u);
    ASSERT_TRUE(albums.find("花园"));
    EXPECT_EQ((*albums.find("花园"))->albumFolderName, "Album3");

    // Parsing fails on the unfinished text, and the two albums already in the shared map must
    // survive it.
    EXPECT_FALSE(gc->ParseAlbumData("{", albums));
    EXPECT_EQ(albums.size(), 2u) << "a broken catalogue adds nothing";
    EXPECT_FALSE(gc->ParseImagesData(R"({"TextureItems":[]})", nullptr));
    EXPECT_TRUE(app().log().contains(plat::LogLevel::Error, "ParseImagesData: no album"));
}

} // namespace
