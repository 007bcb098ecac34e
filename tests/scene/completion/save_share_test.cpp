// Saving the finished picture and sharing it: date file names, the files written on the
// desktop, the status texts, and the exact Android calls through the recording bridge.
#include "completion_fixture.h"

#include "platform/ui.h"

#include <algorithm>

namespace completiontest {
namespace {

// Drives the completed screen through saving and sharing, and checks what reaches the disk, the
// status line and the Android bridge. Each screen test opens a picture whose record already holds
// its three regions, starts a save or a share, and steps the app until a file or a message
// appears. The desktop tests read the written PNG files back pixel by pixel. The Android tests put
// a recording bridge in place before the panel opens, give it the answers the panel will ask for,
// and compare the calls it kept. A separate plain test pins the date naming that the saved files
// rely on.
struct DateCase {
    int year, month, day, hour, minute, second;
    const char* name;
};

TEST(CompletedPanelDateName, NumbersWithoutLeadingZerosOrSeparators) {
    // The parts are joined unpadded, with one underscore between date and time: 2024, 3, 5 at
    // 7:08:09 gives "2024" "3" "5" "_" "7" "8" "9". Midnight still keeps one zero for each of its
    // three parts, hence "_000".
    const DateCase cases[] = {
        {2024, 3, 5, 7, 8, 9, "202435_789"},
        {2024, 12, 25, 14, 30, 5, "20241225_14305"},
        {2025, 1, 1, 0, 0, 0, "202511_000"},
        {1999, 10, 31, 23, 59, 59, "19991031_235959"},
    };
    for (const DateCase& c : cases) {
        auto when = plat::DateTime::fromParts(c.year, c.month, c.day, c.hour, c.minute, c.second);
        // The result is dereferenced on the next line, so parts that make no date must end the
        // test here.
        ASSERT_TRUE(when);
        EXPECT_EQ(CompletedPanel::DateFileName(*when), c.name);
    }
}

class SaveShareTest : public CompletedScreenTest {
protected:
    // The desktop saves into the user's pictures folder: a home of the test's own, where
    // xdg-user-dir finds no configuration and ~/Pictures is the answer.
    void SetUp() override {
        // The base set-up comes first because the folder is placed under app().dataDir().
        CompletedScreenTest::SetUp();
        folder_ = std::make_unique<TestPicturesFolder>(app().dataDir() / "home");
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the pictures folder goes while the app whose data
        // directory holds it is still there.
        folder_.reset();
        CompletedScreenTest::TearDown();
    }
    stdfs::path pictures() const { return folder_->album(); }
    // Lists the PNG names in sorted order, so callers can rely on positions: a dated name begins
    // with a digit and sorts before one that begins with "share_".
    std::vector<std::string> pngsInPictures() const {
        std::vector<std::string> out;
        // With an error code a folder that does not exist yet reads as an empty list instead of
        // throwing, which lets the tests poll before the first file is written.
        std::error_code ec;
        for (auto it = stdfs::directory_iterator(pictures(), ec); !ec && it != stdfs::directory_iterator();
             it.increment(ec))
            if (it->path().extension() == ".png")
                out.push_back(it->path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::unique_ptr<TestPicturesFolder> folder_;

    // The record names all three regions, so the panel opens on a completed picture; its replay
    // still has to run, and tests that need it over call finishReplay.
    CompletedPanel* openFinished() {
        auto info = threeRegionRaster("done_share");
        return open(info, finishedRecord(info->Name, {1, 2, 3}));
    }
    // Taps the middle of the button through the app instead of calling the panel's method. A
    // failed assertion leaves only this helper, not the test that called it.
    void press(CompletedPanel& panel, const char* button) {
        plat::GameObject* b = panel.gameObject().findChild(button);
        ASSERT_TRUE(b) << button;
        app().tap(app().centreOf(*b));
    }
    // Steps until the status line is hidden again after a save or a share.
    bool settle(const CompletedPanel& panel) {
        // An already empty status line counts as settled, so this tells something only once a
        // message has been shown. It gives up after 200 steps.
        return app().stepUntil([&] { return message(panel).empty(); }, 200);
    }
    // The caller keeps a share of the same bridge the platform uses, so it can set answers before
    // an action and read the recorded calls after it.
    std::shared_ptr<plat::RecordingAndroidBridge> installBridge() {
        auto bridge = std::make_shared<plat::RecordingAndroidBridge>();
        plat::setAndroidBridge(bridge);
        return bridge;
    }
    // The picture's centre and a point inside the info panel's strip at its bottom, in
    // pixels of a 1024 x 1024 capture (rows from the bottom).
    static plat::Color32 at(const plat::Image& image, int x, int y) {
        // Rows are stored one after another, so for x 900, y 20 in an RGB image 1024 wide the
        // offset is (900 + 20 * 1024) * 3 = 64140. Both coordinates must lie inside the image, as
        // nothing is checked here.
        const uint8_t* p = &image.pixels[(static_cast<size_t>(x) + static_cast<size_t>(y) * image.width) *
                                         static_cast<size_t>(image.channels)];
        // Alpha is set to 255 because a saved picture has three channels, while the colours it is
        // compared with are opaque.
        return {p[0], p[1], p[2], 255};
    }
};

TEST_F(SaveShareTest, SaveDuringTheReplayWaitsForItThenWritesTheDatedPictureIntoThePicturesFolder) {
    CompletedPanel* panel = openFinished();
    ASSERT_TRUE(panel);
    // Read before the save starts, so that the second used in the file name cannot be earlier than
    // this.
    const plat::DateTime before = plat::DateTime::now();
    panel->SaveAsPicture();
    app().step();
    EXPECT_EQ(message(*panel), gc().GetLocalizationContent("completedpanel_text_message_saving"));
    // Nothing is written while regions are still being painted.
    while (!panel->isDisplayed) {
        // The save was asked for above but the replay is still running, so each step up to
        // isDisplayed has to leave the folder empty.
        EXPECT_TRUE(pngsInPictures().empty());
        app().step();
    }
    // Only ten steps are allowed from the end of the replay to the file, so a save that forgot its
    // waiting request fails here.
    ASSERT_TRUE(app().stepUntil([&] { return !pngsInPictures().empty(); }, 10));
    const plat::DateTime after = plat::DateTime::now();
    EXPECT_TRUE(pngsInData().empty()) << "nothing in the private data directory";

    const std::vector<std::string> files = pngsInPictures();
    ASSERT_EQ(files.size(), 1u);
    // The name is the capture's second; it lies between the two readings taken around it.
    bool dated = false;
    // Time passes between the two readings, so every second in the range is a candidate: readings
    // of 14:30:05 and 14:30:07 allow three names.
    for (plat::DateTime t = before; t <= after; t = t.addSeconds(1))
        dated = dated || files[0] == CompletedPanel::DateFileName(t) + ".png";
    EXPECT_TRUE(dated) << files[0];
    // The message says where the picture went.
    EXPECT_EQ(message(*panel), "已保存到 " + (pictures() / files[0]).string());

    // IHDR: 8 bits per channel, colour type 2 (RGB, no alpha).
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(plat::fs::readFile((pictures() / files[0]).string(), bytes, error)) << error;
    // In a PNG the signature takes 8 bytes, the chunk length and type 8 more, and width and height
    // another 8, so bit depth is byte 24 and colour type byte 25.
    ASSERT_GT(bytes.size(), 26u);
    EXPECT_EQ(bytes[24], 8);
    EXPECT_EQ(bytes[25], 2) << "saved pictures are RGB";
    const plat::Image image = readPng(pictures() / files[0]);
    EXPECT_EQ(image.width, 1024);
    EXPECT_EQ(image.height, 1024);
    // The capture is the finished picture: every region in its colour, white between them.
    EXPECT_TRUE(tintora::test::near(at(image, 150, 150), gametest::red))
        << tintora::test::describe(at(image, 150, 150));
    EXPECT_TRUE(tintora::test::near(at(image, 750, 150), gametest::blue));
    EXPECT_TRUE(tintora::test::near(at(image, 350, 700), {255, 255, 255, 255}));

    EXPECT_TRUE(settle(*panel)) << "the status line goes after a second";
}

TEST_F(SaveShareTest, ShareCapturesTheInfoPanelOnceIntoThePicturesFolderAndSaysWhere) {
    CompletedPanel* panel = openFinished();
    ASSERT_TRUE(panel);
    // With the replay over, neither the save nor the share below has to wait for it.
    ASSERT_TRUE(finishReplay(*panel));
    press(*panel, "btn_SaveAsPicture");
    ASSERT_TRUE(settle(*panel));
    std::vector<std::string> files = pngsInPictures();
    ASSERT_EQ(files.size(), 1u);
    // Kept because the share is compared with this plain picture further down.
    const std::string saved = files[0];

    panel->Share();
    app().step();
    EXPECT_EQ(message(*panel), gc().GetLocalizationContent("completedpanel_text_message_waitingtoshare"));
    // The dated picture is still in the folder, so the share image is the second file.
    ASSERT_TRUE(app().stepUntil([&] { return pngsInPictures().size() == 2; }, 20));
    files = pngsInPictures();
    ASSERT_TRUE(files[1].starts_with("share_")) << files[1];
    const stdfs::path share = pictures() / files[1];
    // The file is seen first; the overlay and the message are looked at one step later.
    app().step();
    EXPECT_FALSE(panel->gamePanelCanvas_CompletedPanel->activeSelf())
        << "the overlay is hidden right after the capture";
    EXPECT_FALSE(panel->panel_Info->activeSelf());
    // The message names the file; the path is on the clipboard where the video driver has one.
    const std::string said = message(*panel);
    EXPECT_NE(said.find(share.string()), std::string::npos) << said;
    // The clipboard is compared only when the message has this opening ("share"); with any other
    // wording the path in the message is enough.
    if (said.starts_with("分享")) {
        EXPECT_EQ(plat::clipboardText(), share.string());
    }
    EXPECT_TRUE(settle(*panel)) << "the message goes after a while";
    // That fixed name in the data directory belongs to the Android share, tested below; on the
    // desktop it must not appear.
    EXPECT_FALSE(stdfs::exists(app().dataDir() / CompletedPanel::ShareFileName));

    const plat::Image shared = readPng(share);
    const plat::Image plain = readPng(pictures() / saved);
    // Equal sizes let the same coordinates be sampled in both images.
    ASSERT_EQ(shared.width, plain.width);
    ASSERT_EQ(shared.height, plain.height);
    // Inside the info strip (bottom 120 pixels, right of the icon) the two differ; above it
    // they are the same picture.
    EXPECT_FALSE(tintora::test::near(at(shared, 900, 20), at(plain, 900, 20), 10));
    EXPECT_TRUE(tintora::test::near(at(plain, 900, 20), {255, 255, 255, 255}))
        << "the saved picture has no info panel";
    EXPECT_TRUE(tintora::test::near(at(shared, 512, 700), at(plain, 512, 700)));

    // A second share writes a share image again.
    stdfs::remove(share);
    panel->Share();
    ASSERT_TRUE(app().stepUntil([&] { return pngsInPictures().size() == 2; }, 20));
}

TEST_F(SaveShareTest, AndroidSaveAsksTheUtilityLibraryAndWritesIntoTheGalleryAlbum) {
    auto bridge = installBridge();
    // UI tasks are held back until runUiTasks, so the list below can show that the scan was posted
    // and not yet run.
    bridge->setRunUiTasksAtOnce(false);
    const stdfs::path gallery = app().dataDir() / "phone_gallery";
    stdfs::create_directories(gallery);
    bridge->answer(CompletedPanel::UtilsClass, "returnGalleryFolder", gallery.string());
    CompletedPanel* panel = openFinished();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(finishReplay(*panel));
    // Forgets the calls made while the panel opened, so the exact list starts with the save; the
    // gallery answer set above still holds.
    bridge->clear();

    panel->SaveAsPicture();
    ASSERT_TRUE(app().stepUntil(
        [&] {
            return message(*panel) ==
                   gc().GetLocalizationContent("completedpanel_text_message_successfullysaved");
        },
        20));
    // The test creates only the gallery folder, so the album inside it has to be made by the save.
    const stdfs::path album = gallery / CompletedPanel::GalleryAlbum;
    const std::vector<std::string> files = filesIn(album);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(pngsInData().empty()) << "on Android the picture goes to the gallery only";
    const std::string path = (album / files[0]).string();

    // The numbers after # tell objects apart: library object 2 looks up the folder and object 3 is
    // prepared for the scan. The whole list is compared, so an added, missing or reordered call
    // fails.
    EXPECT_EQ(bridge->callLines(),
              (std::vector<std::string>{
                  "currentActivity",
                  "static com.webelinx.androidutils.Utils.CreateInstance()",
                  "call com.webelinx.androidutils.Utils#2.setContext(<android.app.Activity#1>)",
                  "call com.webelinx.androidutils.Utils#2.returnGalleryFolder()",
                  "currentActivity",
                  "static com.webelinx.androidutils.Utils.CreateInstance()",
                  "call com.webelinx.androidutils.Utils#3.setContext(<android.app.Activity#1>)",
                  "runOnUiThread",
              }));
    // The media scan runs on the UI thread with the written file's path.
    bridge->clear();
    // Exactly one task may be waiting. It must use object 3, the one given its context before the
    // task was posted.
    EXPECT_EQ(bridge->runUiTasks(), 1);
    EXPECT_EQ(bridge->callLines(),
              (std::vector<std::string>{"call com.webelinx.androidutils.Utils#3.RefreshGallery(\"" + path +
                                        "\")"}));
}

TEST_F(SaveShareTest, AndroidSaveWithoutAGalleryFolderReportsFailureAndWritesNothing) {
    auto bridge = installBridge(); // returnGalleryFolder answers nothing
    CompletedPanel* panel = openFinished();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(finishReplay(*panel));
    // Cleared so that the error found below can only come from this save.
    app().log().clear();
    panel->SaveAsPicture();
    ASSERT_TRUE(app().stepUntil(
        [&] {
            return message(*panel) == gc().GetLocalizationContent("completedpanel_text_message_savefailed");
        },
        20));
    EXPECT_TRUE(app().log().contains(plat::LogLevel::Error, "returnGalleryFolder"));
    EXPECT_TRUE(pngsInData().empty());
    // No file was written, so no media scan may be asked for either.
    for (const auto& line : bridge->callLines())
        EXPECT_EQ(line.find("RefreshGallery"), std::string::npos) << line;
    EXPECT_TRUE(settle(*panel));
}

TEST_F(SaveShareTest, AndroidShareOpensTheChooserForTheShareImage) {
    auto bridge = installBridge();
    // The panel reads these names as static fields of the Intent class; the strings answered here
    // come back as arguments in the expected calls below.
    bridge->answer("android.content.Intent", "ACTION_SEND", std::string("android.intent.action.SEND"));
    bridge->answer("android.content.Intent", "EXTRA_STREAM", std::string("android.intent.extra.STREAM"));
    bridge->answer("android.content.Intent", "EXTRA_TEXT", std::string("android.intent.extra.TEXT"));
    bridge->answer("android.content.Intent", "EXTRA_SUBJECT", std::string("android.intent.extra.SUBJECT"));
    CompletedPanel* panel = openFinished();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(finishReplay(*panel));
    bridge->clear();

    press(*panel, "btn_Share");
    const stdfs::path share = app().dataDir() / CompletedPanel::ShareFileName;
    ASSERT_TRUE(app().stepUntil([&] { return stdfs::exists(share); }, 20));
    // The image exists before the chooser is checked; one more step lets the Android calls follow.
    app().step();
    const std::vector<std::string> lines = bridge->callLines();
    const std::string file = "\"file://" + share.string() + "\"";
    // The handle numbers are part of the check. The gaps fit calls that return an object of their
    // own: setAction would take 2, the three putExtra calls and setType 4 to 7, leaving 8 for the
    // chooser and 9 for the activity.
    EXPECT_EQ(
        lines,
        (std::vector<std::string>{
            "new android.content.Intent()",
            "field android.content.Intent.ACTION_SEND",
            "call android.content.Intent#1.setAction(\"android.intent.action.SEND\")",
            "static android.net.Uri.parse(" + file + ")",
            "field android.content.Intent.EXTRA_STREAM",
            "call android.content.Intent#1.putExtra(\"android.intent.extra.STREAM\", <android.net.Uri#3>)",
            "field android.content.Intent.EXTRA_TEXT",
            "call android.content.Intent#1.putExtra(\"android.intent.extra.TEXT\", \"Check out my new "
            "design!\")",
            "field android.content.Intent.EXTRA_SUBJECT",
            "call android.content.Intent#1.putExtra(\"android.intent.extra.SUBJECT\", \"ZENDRA\")",
            "call android.content.Intent#1.setType(\"image/png\")",
            "static android.content.Intent.createChooser(<android.content.Intent#1>, \"SHARE IMAGE USING:\")",
            "currentActivity",
            "call android.app.Activity#9.startActivity(<android.content.Intent#8>)",
        }));
}

} // namespace
} // namespace completiontest
