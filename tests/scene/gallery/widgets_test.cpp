/*
 * Runs gallery widgets inside a started app: the watch-video popup, the special entries that lead
 * to an album page, and the paged help view. A base fixture boots the engine and the app with a
 * recording Android bridge, and derived fixtures add their own objects under the canvas. Tests
 * press buttons or call handlers directly, then read the results from the widget's state, the
 * recorded bridge calls, the broadcast page jumps or the log. Where an effect is animated, the
 * test steps frames before checking where it ends up.
 */
#include "../app/app_fixture.h"
#include "app/EventCenter.h"
#include "app/WatchVideoPopup.h"
#include "gallery/GalleryComponents.h"
#include "gallery/HelpScroll.h"
#include "gallery/special.h"
#include "platform/device.h"
#include "platform/ui.h"

namespace {

using Tintora1::GlobalControl;

class GalleryWidgets : public apptest::AppFixture {
protected:
    // The recording bridge is installed before StartApp, so calls to Android are captured from the
    // app's start onwards. Derived fixtures must run this first, because they need the engine, its
    // canvas and the registered components.
    void SetUp() override {
        AppFixture::SetUp();
        writePanelTemplate("SelectionPanel");
        startEngine();
        plat::setAndroidBridge(bridge);
        gc = Tintora1::StartApp(app().engine());
        ASSERT_TRUE(gc);
        Tintora1::RegisterGalleryComponents();
    }

    // Created with the fixture object, so it already exists when SetUp hands it to the platform.
    // Both sides share the one recorder, which lets a test clear it and read it back.
    std::shared_ptr<plat::RecordingAndroidBridge> bridge = std::make_shared<plat::RecordingAndroidBridge>();
    GlobalControl* gc = nullptr;
};

class Popup : public GalleryWidgets {
protected:
    void SetUp() override {
        GalleryWidgets::SetUp();
        plat::GameObject* object =
            app().engine().instantiateTemplate("SelectionPrefabs/WatchVideoPopup", app().find("Canvas"));
        ASSERT_TRUE(object);
        popup = object->getComponent<WatchVideoPopup>();
        ASSERT_TRUE(popup);
    }
    // Gives null both when the path is missing and when the object there has no button, so callers
    // assert the result before pressing it.
    plat::Button* button(const char* path) {
        plat::GameObject* o = popup->gameObject().findChild(path);
        return o ? o->getComponent<plat::Button>() : nullptr;
    }
    WatchVideoPopup* popup = nullptr;
};

TEST_F(Popup, RegistersItselfAndLocalisesItsLabels) {
    EXPECT_EQ(gc->GetWatchVideoPopup(), popup);
    for (const auto& [path, key] : {std::pair{WatchVideoPopup::titlePath, "subscr_video_title"},
                                    std::pair{WatchVideoPopup::textPath, "subscr_video_text"}}) {
        auto* text = popup->gameObject().findChild(path)->getComponent<plat::Text>();
        ASSERT_TRUE(text) << path;
        // Checked apart from the comparison below, which would also pass if the label and the
        // lookup were both empty.
        EXPECT_FALSE(text->text().empty()) << path;
        EXPECT_EQ(text->text(), gc->GetLocalizationContent(key)) << path;
    }
    ASSERT_TRUE(popup->animator);
    EXPECT_TRUE(popup->animator->hasState(WatchVideoPopup::showState));
    EXPECT_TRUE(popup->animator->hasState(WatchVideoPopup::hideState));
    EXPECT_TRUE(popup->image);
}

TEST_F(Popup, AsksForAnInterstitialFromTheRecommendedTabAndARewardedVideoElsewhere) {
    // The recorder writes a call as one line: "static", the package, the host class, the method
    // and its quoted argument. This is the part shared by the expected lines.
    const std::string host =
        "static " + plat::packageId() + "." + Tintora1::AdsManager::HostActivityClass() + ".";
    struct Case {
        const char* lastTab;
        std::string call;
    };
    // The last album tab pressed decides the kind of advert: "推荐" expects ShowInt, while the other
    // rows expect ShowRewardVideo with the same argument.
    const Case cases[] = {{"推荐", host + "ShowInt(\"UnLockTextureItem\")"},
                          {"精选", host + "ShowRewardVideo(\"UnLockTextureItem\")"},
                          {"Animals", host + "ShowRewardVideo(\"UnLockTextureItem\")"},
                          {"", host + "ShowRewardVideo(\"UnLockTextureItem\")"}};
    gc->isAds = true;
    plat::Button* watch = button("subscr_video_content/content/watchvideo_button");
    ASSERT_TRUE(watch);
    for (const Case& c : cases) {
        // Emptied for each row, since the comparison below demands exactly one recorded call and
        // would otherwise see those of earlier rows too.
        bridge->clear();
        gc->cutlastClickBtn_AlbumName = c.lastTab;
        // Set by hand because no show animation is played here; the check after the press then
        // proves that asking for an advert leaves the flag alone.
        popup->isShowing = true;
        watch->invoke();
        EXPECT_EQ(bridge->callLines(), std::vector<std::string>{c.call}) << c.lastTab;
        EXPECT_TRUE(popup->isShowing) << "the popup stays open while the advert runs";
    }

    gc->isAds = false; // adverts off: nothing is asked for
    bridge->clear();
    watch->invoke();
    EXPECT_TRUE(bridge->callLines().empty());
}

TEST_F(Popup, CloseButtonPlaysTheHideAnimation) {
    // Brings the popup to its open state first, so that the content being inactive at the end is
    // the work of the hide animation.
    popup->animator->play(WatchVideoPopup::showState);
    popup->isShowing = true;
    app().step(30);
    EXPECT_TRUE(popup->gameObject().findChild("subscr_video_content")->activeSelf());

    plat::Button* close = button("subscr_video_content/content/btn_Close");
    ASSERT_TRUE(close);
    close->invoke();
    // The flag and the animator state change within the press itself, before another frame runs;
    // the content is checked only after the animation has had frames to play.
    EXPECT_FALSE(popup->isShowing);
    EXPECT_EQ(popup->animator->currentState(), WatchVideoPopup::hideState);
    app().step(30);
    EXPECT_FALSE(popup->gameObject().findChild("subscr_video_content")->activeSelf());
}

// The featured album's page inside a gallery root with the buttons a special entry switches.
class SpecialEntry : public GalleryWidgets, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        GalleryWidgets::SetUp();
        plat::Engine& engine = app().engine();
        root = engine.createObject("SelectionPanel", app().find("Canvas"));
        panelAll = engine.createObject("panel_All", root);
        styleBg = engine.createObject("styleBg", panelAll);
        styleBg->addComponent<plat::UiImage>();
        // Starts hidden, as does btn_Back, so that finding them active later shows that the press
        // switched them on.
        styleBg->setActive(false);
        engine.createObject("btn_Audio", root);
        engine.createObject("btn_Moregame", root);
        engine.createObject("btn_Back", root)->setActive(false);
        page = engine.createObject("Content", panelAll);
        EventCenter::AddListener(EventDefine::ScrollViewRoll,
                                 CallBack<int, std::string>(this, 1, [this](int style, std::string album) {
                                     rolls.emplace_back(style, std::move(album));
                                 }));
    }
    bool active(const char* name) const { return root->findChild(name)->activeSelf(); }

    plat::GameObject *root = nullptr, *panelAll = nullptr, *styleBg = nullptr, *page = nullptr;
    std::vector<std::pair<int, std::string>> rolls;
};

TEST_P(SpecialEntry, PressShowsItsStyleHeaderAndJumpsToItsAlbumPage) {
    const int index = GetParam();
    // Page expected for each entry index: entry 2, for example, must broadcast page 5 with album
    // "精选". The array must grow with the parameter list below, which indexes it directly.
    const int expectedPage[] = {2, 4, 5, 7};
    plat::GameObject* object = gc->Spawn("SelectionPrefabs/special", page);
    ASSERT_TRUE(object);
    auto* entry = object->getComponent<Tintora1::special>();
    ASSERT_TRUE(entry);
    entry->Init(index, panelAll);
    ASSERT_TRUE(gc->imageRes);
    EXPECT_EQ(object->getComponent<plat::UiImage>()->spriteName(),
              gc->imageRes->Sprite_ScrollSpecial[index]->name());
    EXPECT_EQ(object->findChild("name")->getComponent<plat::UiImage>()->spriteName(),
              gc->imageRes->Sprite_SpecialName[index]->name());
    EXPECT_EQ(entry->styleObj.get(), styleBg);

    object->getComponent<plat::Button>()->invoke();
    // Comparing the whole list also proves that one press broadcasts just once.
    EXPECT_EQ(rolls, (std::vector<std::pair<int, std::string>>{{expectedPage[index], "精选"}}));
    EXPECT_TRUE(styleBg->activeSelf());
    EXPECT_EQ(styleBg->getComponent<plat::UiImage>()->spriteName(),
              gc->imageRes->Sprite_StyleBg[index]->name());
    EXPECT_FALSE(active("btn_Audio"));
    EXPECT_FALSE(active("btn_Moregame"));
    EXPECT_TRUE(active("btn_Back"));
}

INSTANTIATE_TEST_SUITE_P(Entries, SpecialEntry, ::testing::Values(0, 1, 2, 3));

TEST_F(GalleryWidgets, SpecialEntryOutsideTheFourIsRefusedWithoutBroadcasting) {
    plat::GameObject* object = gc->Spawn("SelectionPrefabs/special", nullptr);
    ASSERT_TRUE(object);
    auto* entry = object->getComponent<Tintora1::special>();
    int rolls = 0;
    EventCenter::AddListener(EventDefine::ScrollViewRoll,
                             CallBack<int, std::string>(this, 2, [&](int, std::string) { ++rolls; }));
    // Valid indexes are 0 to 3, so 4 is the first one beyond them. The click handler is then
    // called directly and must broadcast nothing, with an error naming "special" in the log.
    entry->Init(4, nullptr);
    entry->OnClick();
    EXPECT_EQ(rolls, 0);
    EXPECT_TRUE(app().log().contains(plat::LogLevel::Error, "special"));
}

TEST_F(GalleryWidgets, HelpPagesAreLocalisedAndPagedLikeThePager) {
    plat::Engine& engine = app().engine();
    plat::GameObject* view = engine.createObject("help", app().find("Canvas"));
    view->transform().setSize({1080, 1200});
    plat::GameObject* content = engine.createObject("Content", view);
    content->transform().setAnchorMin({0, 0.5f});
    content->transform().setAnchorMax({0, 0.5f});
    content->transform().setPivot({0, 0.5f});
    // Three pages in a view one page wide leave 2160 units of travel, so the pages rest at
    // normalized positions 0, 0.5 and 1.
    content->transform().setSize({3 * 1080, 1200});
    // The spaces, tab and newline around the keys must be ignored in the lookup. The first and
    // last differ only in that padding, so they must end up with the same text.
    const char* keys[] = {"  subscr_video_title\n", "subscr_video_text", "\tsubscr_video_title "};
    std::vector<plat::Text*> texts;
    for (int i = 0; i < 3; ++i) {
        plat::GameObject* pageObject = engine.createObject("page" + std::to_string(i), content);
        plat::GameObject* label = engine.createObject("label", engine.createObject("frame", pageObject));
        texts.push_back(label->addComponent<plat::Text>());
        texts.back()->setText(keys[i]);
    }
    auto* help = view->addComponent<Tintora1::HelpScroll>();
    help->setContent(content);
    help->setVertical(false);
    app().step();
    EXPECT_EQ(texts[0]->text(), gc->GetLocalizationContent("subscr_video_title"));
    EXPECT_EQ(texts[1]->text(), gc->GetLocalizationContent("subscr_video_text"));
    EXPECT_EQ(texts[2]->text(), texts[0]->text());
    EXPECT_FALSE(texts[0]->text().empty());

    // Three pages: a drag of a fifth of a page is 0.1 of the travel.
    plat::PointerEventData e;
    help->onBeginDrag(e);
    // 0.12 of the travel is about 259 units, past a fifth of a page (216), so the release turns to
    // page 1 and slides on to 0.5 over the next frames.
    help->setHorizontalNormalizedPosition(0.12f);
    help->onEndDrag(e);
    EXPECT_EQ(help->CurrentPage(), 1);
    EXPECT_TRUE(help->isSlide);
    app().step(60);
    EXPECT_FALSE(help->isSlide);
    EXPECT_NEAR(help->horizontalNormalizedPosition(), 0.5f, 1e-5);

    help->onBeginDrag(e);
    // Only 0.05 back from page 1, or 108 units, which is a tenth of a page and too little to turn
    // it.
    help->setHorizontalNormalizedPosition(0.45f);
    help->onEndDrag(e);
    EXPECT_EQ(help->CurrentPage(), 1); // springs back
    app().step(60);
    EXPECT_NEAR(help->horizontalNormalizedPosition(), 0.5f, 1e-5);

    // No frame is stepped before the checks, so Show must jump to the first page at once instead
    // of sliding there.
    help->Show();
    EXPECT_EQ(help->CurrentPage(), 0);
    EXPECT_NEAR(help->horizontalNormalizedPosition(), 0.0f, 1e-5);
}

} // namespace
