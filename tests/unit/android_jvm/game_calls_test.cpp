// Every call the game makes into Java, made by the game's own code through the real JNI
// bridge: the host activity's advert, privacy and exit requests, the device language, saving
// to the gallery with its media scan on the UI thread, and the share intent.
#include "../../scene/completion/completion_fixture.h"
#include "app/AdsManager.h"
#include "app/LocalizationManager.h"
#include "jvm_fixture.h"
#include "platform/log.h"

namespace jvmtest {
namespace {

using completiontest::CompletedPanel;
namespace stdfs = std::filesystem;

// Turns the slash form of the class name into the dotted form that appears in the recorded calls,
// for example a/b/Host into a.b.Host.
std::string hostClass() {
    std::string name = TINTORA_JVM_HOST_CLASS;
    for (char& c : name)
        if (c == '/')
            c = '.';
    return name;
}

// The completed screen on the real app, started with the JNI bridge in place.
class GameOnJvmTest : public completiontest::CompletedScreenTest {
protected:
    // The order matters: locale and bridge must be in place before the base SetUp starts the app,
    // because start-up already asks Java for the language.
    void SetUp() override {
        ASSERT_TRUE(vm());
        ASSERT_TRUE(activity());
        setDefaultLocale("zh", "CN");
        // Taking the calls also empties the list, so calls left from before do not show up in this
        // test's expectations.
        takeCalls();
        // Marks where the JVM's output stands now; TearDown then looks only at what was printed
        // after this point.
        outputBefore_ = jvmOutput().size();
        bridge_ = plat::makeJniAndroidBridge(plat::jvmHost(vm(), activity()));
        plat::setAndroidBridge(bridge_);
        CompletedScreenTest::SetUp();
    }
    // Takes things down in reverse: the app goes first while its bridge still works, then both
    // holds on the bridge are released. The UI thread is drained before the output is read, so
    // text printed by late tasks is included.
    void TearDown() override {
        CompletedScreenTest::TearDown();
        // The process-wide bridge would otherwise hold the JNI bridge past the test.
        plat::setAndroidBridge(nullptr);
        bridge_.reset();
        drainUiThread();
        const std::string printed = jvmOutput().substr(outputBefore_);
        // A warning from the JVM fails the test even when every expectation in its body held.
        EXPECT_EQ(printed.find("WARNING"), std::string::npos) << printed;
    }
    // Opens the panel on a three-region picture with a finished record. The result can be null, so
    // callers assert it before use.
    CompletedPanel* openFinished() {
        auto info = completiontest::threeRegionRaster("done_jvm");
        return open(info, completiontest::finishedRecord(info->Name, {1, 2, 3}));
    }
    // The message appears some steps after the action that causes it, so this steps the app until
    // the localized text for key is shown, and gives false if the limit of 20 is reached first.
    bool showsMessage(const CompletedPanel& panel, const char* key) {
        return app().stepUntil([&] { return message(panel) == gc().GetLocalizationContent(key); }, 20);
    }

    // Shares ownership with the process-wide bridge, so the bridge lives until TearDown has let go
    // of both.
    std::shared_ptr<plat::AndroidBridge> bridge_;
    size_t outputBefore_ = 0;
    // Constructed with the fixture, before SetUp runs, so messages logged while the app starts are
    // captured too.
    plat::LogCapture log_;
};

TEST_F(GameOnJvmTest, HostRequestsAndTheDeviceLanguageReachJava) {
    // Start-up asked java.util.Locale for the device language.
    EXPECT_TRUE(log_.contains(plat::LogLevel::Info, "systemLanguage: zh-CN"));
    // Changes the locale while the app is running. A second manager then reports en-GB, which
    // shows that Init asks Java again and does not reuse the language found at start-up.
    setDefaultLocale("en", "GB");
    Tintora1::LocalizationManager localization(&gc());
    localization.Init();
    EXPECT_TRUE(log_.contains(plat::LogLevel::Info, "systemLanguage: en-GB"));

    Tintora1::AdsManager ads(&gc());
    ads.Init();
    // Drops whatever Init sent, so the expected list begins with AddBannerAds.
    takeCalls();
    ads.AddBannerAds();
    ads.RemoveBannerAds();
    ads.InitIntAds();
    // A missing placement must reach Java as null, and the next call's text as a String; the
    // recorded lines keep the two apart.
    ads.ShowInt(std::nullopt);
    ads.ShowInt(std::string("UnLockTextureItem"));
    ads.InitRewardVideo();
    ads.ShowRewardVideo(std::string("AddPromptProps"));
    ads.ShowRewardVideo(std::string("1"));
    ads.GoPrivacy();
    ads.DoExit();
    ads.ApplicationQuit();
    // The gallery's back key asks the activity object itself.
    plat::androidBridge().call(plat::androidBridge().currentActivity(), "QuitGame", {},
                               plat::JavaType::voidType());
    // The whole list is compared, so order counts and an extra or repeated request fails the test.
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{
                               "Host.AddBannerAds()",
                               "Host.RemoveBannerAds()",
                               "Host.InitIntAds()",
                               "Host.ShowInt(null)",
                               "Host.ShowInt(String UnLockTextureItem)",
                               "Host.InitRewardVideo()",
                               "Host.ShowRewardVideo(String AddPromptProps)",
                               "Host.ShowRewardVideo(String 1)",
                               "Host.GoPrivacy()",
                               "Host.DoExit()",
                               "Host.ApplicationQuit()",
                               "Host.QuitGame()",
                           }));

    // A host that throws is logged; the game goes on and the next request arrives.
    failNext("Host.GoPrivacy", "no browser");
    // Cleared so that the error found below can come only from the two calls that follow.
    log_.clear();
    // Neither call is wrapped in an expectation, so a Java exception that escaped AdsManager would
    // end the test here. The prepared failure hits the first call.
    ads.GoPrivacy();
    ads.GoPrivacy();
    EXPECT_TRUE(log_.contains(plat::LogLevel::Error, "IllegalStateException: no browser"));
    // The call that threw is recorded as well, which is why the list has two lines.
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"Host.GoPrivacy()", "Host.GoPrivacy()"}));
}

TEST_F(GameOnJvmTest, SaveWritesIntoTheGalleryAlbumAndTheUiThreadScansTheFile) {
    const stdfs::path gallery = app().dataDir() / "phone_gallery";
    // Only the parent folder is made here; the album folder inside it has to come from the save.
    stdfs::create_directories(gallery);
    setGalleryFolder(gallery.string());
    CompletedPanel* panel = openFinished();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(finishReplay(*panel));
    // Drops the calls made while the panel opened and the replay ran, leaving just those of the
    // save.
    takeCalls();

    panel->SaveAsPicture();
    ASSERT_TRUE(showsMessage(*panel, "completedpanel_text_message_successfullysaved"));
    const stdfs::path album = gallery / CompletedPanel::GalleryAlbum;
    const std::vector<std::string> files = filesIn(album);
    // An assertion and not an expectation, because files[0] is read below.
    ASSERT_EQ(files.size(), 1u);
    // The scan runs on the UI thread and may still be waiting when the success message shows.
    // Without this the RefreshGallery line could be absent from the list.
    drainUiThread();
    const std::string host = "String " + hostClass();
    // CreateInstance and setContext appear twice because the folder query and the scan each set up
    // the helper anew. The second setup comes before runOnUiThread, so only the scan itself is
    // handed to the UI thread.
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{
                               "Utils.CreateInstance()",
                               "Utils.setContext(" + host + ")",
                               "Utils.returnGalleryFolder()",
                               "Utils.CreateInstance()",
                               "Utils.setContext(" + host + ")",
                               "Activity.runOnUiThread(String org.plat.NativeTask)",
                               "Utils.RefreshGallery(String " + (album / files[0]).string() + ")",
                           }));
    // The stand-in's scan throws unless the file is there: it was written before the scan.
    EXPECT_EQ(threadOf("Utils.RefreshGallery"), "ui");
    // An exception in the task does not reach this thread; it would show only as this log line.
    EXPECT_FALSE(log_.contains(plat::LogLevel::Error, "UI-thread task failed"));
}

TEST_F(GameOnJvmTest, AGalleryFolderCallThatThrowsIsAFailedSave) {
    // The folder is named but not created, so the check below that the album does not exist also
    // shows the failed save made no folders.
    setGalleryFolder((app().dataDir() / "phone_gallery").string());
    failNext("Utils.returnGalleryFolder", "storage unmounted");
    CompletedPanel* panel = openFinished();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(finishReplay(*panel));
    takeCalls();
    panel->SaveAsPicture();
    ASSERT_TRUE(showsMessage(*panel, "completedpanel_text_message_savefailed"));
    EXPECT_TRUE(log_.contains(plat::LogLevel::Error, "IllegalStateException: storage unmounted"));
    EXPECT_FALSE(stdfs::exists(app().dataDir() / "phone_gallery" / CompletedPanel::GalleryAlbum));
    // No picture may stay behind in the app's own data folder either.
    EXPECT_TRUE(pngsInData().empty());
    // Calls leading up to the failure are allowed in the list; a scan is not, since there is no
    // file to announce.
    for (const std::string& line : takeCalls())
        EXPECT_EQ(line.find("RefreshGallery"), std::string::npos) << line;
}

TEST_F(GameOnJvmTest, ShareOpensTheChooserForTheShareImage) {
    CompletedPanel* panel = openFinished();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(finishReplay(*panel));
    takeCalls();
    panel->Share();
    const stdfs::path share = app().dataDir() / CompletedPanel::ShareFileName;
    // The calls are compared only after the message is gone and the image is on disk; a share that
    // does not get there within the limit fails here, before the list is read.
    ASSERT_TRUE(app().stepUntil([&] { return message(*panel).empty() && stdfs::exists(share); }, 40));
    const std::string uri = "file://" + share.string();
    // The printed form of the share intent is built once because it occurs twice below: as the
    // argument of createChooser and, nested, as an extra of the chooser that it returns.
    const std::string intent =
        "{action=android.intent.action.SEND, type=image/png, extras={android.intent.extra.STREAM=" + uri +
        ", android.intent.extra.TEXT=Check out my new design!, "
        "android.intent.extra.SUBJECT=ZENDRA}}";
    // The suffix after putExtra names the overload that ran. The Uri has to be declared as
    // Parcelable to reach the right one, while the texts use the String one. startActivity must
    // receive the chooser and not the share intent itself.
    EXPECT_EQ(takeCalls(),
              (std::vector<std::string>{
                  "new Intent()",
                  "Intent.setAction(String android.intent.action.SEND)",
                  "Uri.parse(String " + uri + ")",
                  "Intent.putExtra/Parcelable(String android.intent.extra.STREAM, Uri " + uri + ")",
                  "Intent.putExtra/String(String android.intent.extra.TEXT, String Check out my new design!)",
                  "Intent.putExtra/String(String android.intent.extra.SUBJECT, String ZENDRA)",
                  "Intent.setType(String image/png)",
                  "Intent.createChooser(Intent " + intent + ", String SHARE IMAGE USING:)",
                  "Activity.startActivity(Intent {action=android.intent.action.CHOOSER, type=null, "
                  "extras={android.intent.extra.INTENT=" +
                      intent + ", android.intent.extra.TITLE=SHARE IMAGE USING:}})",
              }));
}

} // namespace
} // namespace jvmtest
