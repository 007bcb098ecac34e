// The privacy notice and the feedback overlay on the real app, drawn headless: a gallery
// stand-in builds them at its creation as the gallery does, the preference store lives in a
// folder that outlasts each run, and the recording bridge stands in for the host activity.
#include "app/AdsManager.h"
#include "app/PrivacyScreens.h"
#include "app_fixture.h"
#include "platform/device.h"
#include "platform/ui.h"
#include "render_headless/render_headless.h"

#include <stdlib.h>

namespace {

namespace stdfs = std::filesystem;
using tintora::test::HeadlessApp;
using Tintora1::GlobalControl;
using Tintora1::PrivacyScreens;

// The gallery as far as these screens go: builds them when it is created.
class PrivacyGalleryStandIn : public Tintora1::BasePanel {
public:
    // The name given here must equal the component type in the SelectionPanel template written by
    // SetUp, because the template refers to the class by that text.
    static void Register() { plat::ComponentRegistry::add<PrivacyGalleryStandIn>("PrivacyGalleryStandIn"); }
    PrivacyScreens screens;

protected:
    void awake() override {
        BasePanel::awake();
        // Passing this object as the parent puts both screens under the gallery, so they are drawn
        // with it and count as shown only while it is active.
        screens = Tintora1::CreatePrivacyScreens(engine(), &gameObject());
    }
};

// Keeps what must survive a restart, the state folder and the resource setting, apart from what
// belongs to one run: the app, the open store, the bridge and the control pointer. A test may call
// start() several times to act out several launches.
class PrivacyScreensTest : public apptest::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        PrivacyGalleryStandIn::Register();
        writeFile(
            "UIPanelPrefabs/SelectionPanel.json",
            R"({"name": "SelectionPanel", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                      "components": [{"type": "CanvasGroup"}, {"type": "PrivacyGalleryStandIn"}]})");
        // copyPanel reads the built templates through TINTORA_RESOURCES, so the copies must be
        // made before that variable is pointed at the test's own folder.
        for (const char* screen : {"PrivacyPolicy.json", "Opinion.json"})
            copyPanel(screen);
        std::string pattern = (stdfs::temp_directory_path() / "tintora-privacy-XXXXXX").string();
        // mkdtemp replaces the X characters in the buffer itself, so it needs writable text, and
        // the folder's real name can be read from pattern only after the call.
        ASSERT_TRUE(mkdtemp(pattern.data()));
        stateDir_ = pattern;
        // Remembered because the next line overwrites the variable; TearDown puts it back so that
        // later tests find the built resources again.
        builtResources_ = std::getenv("TINTORA_RESOURCES");
        setenv("TINTORA_RESOURCES", resRoot().c_str(), 1);
    }
    void TearDown() override {
        // Ends the run and closes the store before the folder holding the store's file is deleted.
        stop();
        setenv("TINTORA_RESOURCES", builtResources_.c_str(), 1);
        // With an error code remove_all reports a failure instead of throwing, so the base
        // TearDown below is still reached.
        std::error_code ec;
        stdfs::remove_all(stateDir_, ec);
        AppFixture::TearDown();
    }

    void copyPanel(const char* name) {
        stdfs::copy_file(stdfs::path(std::getenv("TINTORA_RESOURCES")) / "UIPanelPrefabs" / name,
                         resRoot() / "UIPanelPrefabs" / name, stdfs::copy_options::overwrite_existing);
    }

    // One run of the app: a new engine, the store read again from its file, the gallery entered.
    PrivacyGalleryStandIn* start() {
        // Ends the run before, if there is one, so that its store is closed before the same file
        // is opened again.
        stop();
        run_ = std::make_unique<tintora::test::RenderedApp>();
        EXPECT_TRUE(run_->ok()) << "no offscreen renderer";
        // The path is the same for every run of a test, which is how a choice made in one run is
        // seen by the next.
        store_ = std::make_unique<plat::Prefs>((stateDir_ / "prefs.json").string());
        // The store and the bridge are both in place before StartApp, so code that runs during
        // start-up already finds them.
        Tintora1::SetAppPrefs(store_.get());
        // Each run gets a new recorder, so calls made in an earlier run cannot be mistaken for
        // this run's.
        bridge = std::make_shared<plat::RecordingAndroidBridge>();
        plat::setAndroidBridge(bridge);
        gc_ = Tintora1::StartApp(run_->engine());
        if (gc_)
            gc_->SetCacheExpiry(nullptr); // would ask the build's content server
        EXPECT_TRUE(gc_);
        run_->step(2);
        return gc_ ? dynamic_cast<PrivacyGalleryStandIn*>(gc_->uIManager->TopPanel()) : nullptr;
    }
    void stop() {
        // The app goes first, while the store it may still use is alive. The shared pointer to the
        // store is then cleared before the store itself is freed, so it never points at a dead
        // object. Each step also works when nothing is running, which start() and TearDown rely
        // on.
        run_.reset();
        Tintora1::SetAppPrefs(nullptr);
        store_.reset();
        plat::setAndroidBridge(nullptr);
        gc_ = nullptr;
    }

    static bool shown(const plat::Ref<Tintora1::privacyPolicyMgr>& screen) {
        // An unset reference counts as not shown. The check includes the ancestors, so a screen
        // that is switched on under a hidden gallery is not shown either.
        return screen && screen->gameObject().activeInHierarchy();
    }
    void tap(plat::GameObject& object) { run_->tap(HeadlessApp::centreOf(object)); }
    plat::GameObject& child(plat::GameObject& root, const char* path) {
        plat::GameObject* o = root.findChild(path);
        EXPECT_TRUE(o) << path;
        // On a wrong path the failure is recorded above and the root stands in, so the caller
        // still gets a valid reference and the test can go on to its other checks.
        return o ? *o : root;
    }
    std::string text(plat::GameObject& root, const char* path) {
        plat::Text* t = child(root, path).getComponent<plat::Text>();
        // A missing label gives a visible marker rather than empty text, so it cannot pass for a
        // label that is merely blank.
        return t ? t->text() : "<no label>";
    }
    static std::string hostCall(const std::string& method) {
        // Builds the line the recording bridge writes for a static call without arguments: the
        // word static, then package, class and method joined by dots, then empty brackets.
        return "static " + plat::packageId() + "." + Tintora1::AdsManager::HostActivityClass() + "." +
               method + "()";
    }

    tintora::test::RenderedApp& run() { return *run_; }
    GlobalControl& gc() { return *gc_; }
    plat::Prefs& store() { return *store_; }
    std::shared_ptr<plat::RecordingAndroidBridge> bridge;

private:
    stdfs::path stateDir_;
    std::string builtResources_;
    std::unique_ptr<tintora::test::RenderedApp> run_;
    std::unique_ptr<plat::Prefs> store_;
    // Belongs to the running app and is not owned here, so stop() clears it together with the run.
    GlobalControl* gc_ = nullptr;
};

TEST_F(PrivacyScreensTest, TheNoticeShowsAtEveryStartUntilAccepted) {
    PrivacyGalleryStandIn* gallery = start();
    ASSERT_TRUE(gallery);
    ASSERT_TRUE(gallery->screens.privacy && gallery->screens.opinion);
    plat::GameObject& notice = gallery->screens.privacy->gameObject();
    EXPECT_TRUE(shown(gallery->screens.privacy)) << "first start";
    EXPECT_FALSE(gallery->screens.opinion->gameObject().activeSelf());
    EXPECT_EQ(notice.parent(), &gallery->gameObject());
    // Labels are compared with the localised text of the running app, so the test holds in
    // whatever language it started.
    EXPECT_EQ(text(notice, "content/text_Title"), gc().GetLocalizationContent("privacypanel_text_title"));
    EXPECT_EQ(text(notice, "content/btn_yes/text_Yes"),
              gc().GetLocalizationContent("privacypanel_text_agree"));
    EXPECT_FALSE(text(notice, "content/text_Body").empty());
    // Drawn over the gallery: the card's white shows beside its title (screen pixels).
    const plat::Vec2f card{960, 1500};
    EXPECT_EQ(run().pixel(card), (plat::Color32{255, 255, 255, 255}));

    tap(child(notice, "content/btn_No"));
    EXPECT_FALSE(shown(gallery->screens.privacy)) << "declined";
    // Declining must leave no key at all, not a key with 0; the next start then looks like a first
    // one.
    EXPECT_FALSE(store().hasKey("privacy"));
    // The same pixel is read again: the card has to vanish from the picture, not only be marked
    // inactive.
    EXPECT_NE(run().pixel(card), (plat::Color32{255, 255, 255, 255}));

    // start() ends the old run, so the earlier gallery pointer and the notice reference are dead
    // and everything is fetched again from the new one.
    gallery = start();
    ASSERT_TRUE(gallery);
    EXPECT_TRUE(shown(gallery->screens.privacy)) << "declining is not remembered";

    tap(child(gallery->screens.privacy->gameObject(), "content/btn_yes"));
    EXPECT_FALSE(shown(gallery->screens.privacy)) << "accepted";
    EXPECT_EQ(store().getInt("privacy"), 1);

    gallery = start();
    ASSERT_TRUE(gallery);
    EXPECT_FALSE(shown(gallery->screens.privacy)) << "accepting is remembered";
    EXPECT_EQ(store().getInt("privacy"), 1);
}

TEST_F(PrivacyScreensTest, ThePrivacyButtonStillOpensTheNoticeAndEveryCloseButtonWorks) {
    PrivacyGalleryStandIn* gallery = start();
    ASSERT_TRUE(gallery);
    // The first run only serves to store the acceptance; the second then begins with the notice
    // hidden, which the loop below needs.
    tap(child(gallery->screens.privacy->gameObject(), "content/btn_yes"));
    gallery = start();
    ASSERT_TRUE(gallery);
    ASSERT_FALSE(shown(gallery->screens.privacy));
    plat::GameObject& notice = gallery->screens.privacy->gameObject();
    // Background, back and decline close it; it was first shown late in this run, so its
    // buttons and labels must be set up then.
    for (const char* button : {"btn_bg", "content/btn_goBack", "content/btn_No"}) {
        // Adds the button's path to any failure, since the three rounds share the same checks.
        SCOPED_TRACE(button);
        notice.setActive(true); // the gallery's privacy button
        run().step();
        EXPECT_EQ(text(notice, "content/text_Title"), gc().GetLocalizationContent("privacypanel_text_title"));
        plat::GameObject& b = child(notice, button);
        // The background is tapped beside the card.
        run().tap(std::string(button) == "btn_bg" ? plat::Vec2f{540, 60} : HeadlessApp::centreOf(b));
        EXPECT_FALSE(shown(gallery->screens.privacy));
        EXPECT_EQ(store().getInt("privacy"), 1) << "closing does not take the acceptance back";
    }
    // A tap on the card itself closes nothing.
    notice.setActive(true);
    run().tap(HeadlessApp::centreOf(child(notice, "content/text_Body")));
    EXPECT_TRUE(shown(gallery->screens.privacy));
}

TEST_F(PrivacyScreensTest, TheLinkAsksTheHostForThePrivacyPageAndKeepsTheNoticeOpen) {
    PrivacyGalleryStandIn* gallery = start();
    ASSERT_TRUE(gallery);
    // Start-up may have made host calls of its own; they are dropped so that the list below holds
    // only what the tap caused.
    bridge->clear();
    tap(child(gallery->screens.privacy->gameObject(), "content/btn_yinShi"));
    // The whole list is compared, so a second call would fail the test as much as a missing one.
    EXPECT_EQ(bridge->callLines(), (std::vector<std::string>{hostCall("GoPrivacy")}));
    EXPECT_TRUE(shown(gallery->screens.privacy));
    EXPECT_FALSE(store().hasKey("privacy"));
    EXPECT_EQ(text(gallery->screens.privacy->gameObject(), "content/btn_yinShi"),
              gc().GetLocalizationContent("privacypanel_text_link"));
}

TEST_F(PrivacyScreensTest, OffAndroidTheLinkWithoutAPolicyAddressKeepsThePolicyTextInView) {
    PrivacyGalleryStandIn* gallery = start();
    ASSERT_TRUE(gallery);
    // The bridge is taken away after start-up, so only the tap runs without a host.
    plat::setAndroidBridge(nullptr);
    tap(child(gallery->screens.privacy->gameObject(), "content/btn_yinShi"));
    EXPECT_TRUE(run().log().contains("no privacy policy address in this build"));
    EXPECT_FALSE(run().log().contains("curl为空")) << "the link is not a dead host call";
    EXPECT_TRUE(shown(gallery->screens.privacy));
    EXPECT_EQ(text(gallery->screens.privacy->gameObject(), "content/text_Body"),
              gc().GetLocalizationContent("privacypanel_text_body"));
}

TEST_F(PrivacyScreensTest, TheFeedbackOverlayOpensAndClosesWithItsBackButton) {
    PrivacyGalleryStandIn* gallery = start();
    ASSERT_TRUE(gallery);
    tap(child(gallery->screens.privacy->gameObject(), "content/btn_No"));
    plat::GameObject& overlay = gallery->screens.opinion->gameObject();
    // The screen's tran refers to the overlay's own root object, the one the gallery's button
    // switches on.
    EXPECT_EQ(gallery->screens.opinion->tran.get(), &overlay);
    overlay.setActive(true); // the gallery's feedback button
    run().step();
    EXPECT_EQ(text(overlay, "content/text_Title"), gc().GetLocalizationContent("feedbackpanel_text_title"));
    EXPECT_EQ(text(overlay, "content/text_Body"), gc().GetLocalizationContent("feedbackpanel_text_body"));
    EXPECT_EQ(text(overlay, "content/btn_back/text_Back"),
              gc().GetLocalizationContent("feedbackpanel_text_back"));
    run().tap(HeadlessApp::centreOf(child(overlay, "content/text_Body")));
    EXPECT_TRUE(overlay.activeSelf()) << "only the back button closes it";
    tap(child(overlay, "content/btn_back"));
    EXPECT_FALSE(overlay.activeSelf());
    // A second round shows that closing leaves the back button working for the next opening.
    overlay.setActive(true);
    run().step();
    tap(child(overlay, "content/btn_back"));
    EXPECT_FALSE(overlay.activeSelf()) << "and again";
}

TEST_F(PrivacyScreensTest, TheTestPageHidesFromItsOwnButton) {
    PrivacyGalleryStandIn* gallery = start();
    ASSERT_TRUE(gallery);
    plat::GameObject* testPage = gallery->screens.privacy->testMgr.get();
    ASSERT_TRUE(testPage);
    testPage->setActive(true);
    run().step();
    tap(child(*testPage, "btn_TestBack"));
    EXPECT_FALSE(testPage->activeSelf());
    EXPECT_TRUE(shown(gallery->screens.privacy)) << "the notice itself stays";
}

TEST_F(PrivacyScreensTest, AMissingScreenTemplateIsLoggedAndTheOtherStillWorks) {
    // SetUp has already copied both templates, so removing one before start() leaves exactly this
    // screen without a source.
    stdfs::remove(resRoot() / "UIPanelPrefabs/Opinion.json");
    PrivacyGalleryStandIn* gallery = start();
    ASSERT_TRUE(gallery);
    EXPECT_TRUE(run().log().contains(plat::LogLevel::Error,
                                     "CreatePrivacyScreens: cannot build UIPanelPrefabs/Opinion"));
    // The failed screen is an empty reference, so users of the pair have to test each one before
    // touching it.
    EXPECT_FALSE(gallery->screens.opinion);
    EXPECT_TRUE(shown(gallery->screens.privacy));
}

} // namespace
