// The timelapse: its frame budget, the file the completed screen writes (read back with
// libwebp's demuxer), the last frame against the finished picture, cancelling with the
// back key, and the Android share of the file.
#include <webp/demux.h>

#include "completion/Timelapse.h"
#include "completion_fixture.h"

namespace completiontest {
namespace {

using Tintora1::Timelapse;

// Checks the timelapse from its frame budget to the file on disk. The plan test does the
// arithmetic alone; the screen tests open a finished picture, start the encoding, step the app
// until it ends, and decode the written WebP to compare frames, colours and times. Frame 0 is the
// blank drawing and later frames add regions in the order of the record. Pictures are 1024 pixels
// wide with rows counted from the bottom, while decoded frames are half that size with rows from
// the top, so sample points are halved and flipped. The other tests cover cancelling with the back
// key and handing the file to Android.
struct DecodedWebp {
    int width = 0, height = 0;
    std::vector<std::vector<uint8_t>> frames; // RGBA, rows from the top
    std::vector<int> ends;                    // each frame's end time, ms
};

// Reads an animated WebP through libwebp's demuxer; false when libwebp rejects it.
bool decodeWebp(const std::vector<uint8_t>& bytes, DecodedWebp& out) {
    // WebPData only points into the caller's bytes, so they must stay unchanged until the decoder
    // is deleted below.
    WebPData data{bytes.data(), bytes.size()};
    WebPAnimDecoderOptions options;
    // Fails when the header and the linked library do not agree on the demuxer's interface
    // version.
    if (!WebPAnimDecoderOptionsInit(&options))
        return false;
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (!decoder)
        return false;
    WebPAnimInfo info;
    bool ok = WebPAnimDecoderGetInfo(decoder, &info) != 0;
    out.width = static_cast<int>(info.canvas_width);
    out.height = static_cast<int>(info.canvas_height);
    while (ok && WebPAnimDecoderHasMoreFrames(decoder)) {
        uint8_t* pixels = nullptr;
        int end = 0;
        ok = WebPAnimDecoderGetNext(decoder, &pixels, &end) != 0;
        if (ok) {
            // The decoder owns this buffer and reuses it for the next frame, so the pixels are
            // copied out. Each one is the whole canvas, already composed, at four bytes a pixel.
            out.frames.emplace_back(pixels, pixels + static_cast<size_t>(out.width) * out.height * 4);
            out.ends.push_back(end);
        }
    }
    WebPAnimDecoderDelete(decoder);
    // A frame that fails midway makes the whole file count as rejected, even though earlier frames
    // are already in out; so does a file without frames.
    return ok && !out.frames.empty();
}

plat::Color32 pixelAt(const std::vector<uint8_t>& rgba, int x, int yFromTop) {
    // Assumes the frame is Timelapse::Size pixels wide. With a size of 512, x 75 and row 411 give
    // byte (75 + 411 * 512) * 4 = 842028.
    const uint8_t* p = &rgba[(static_cast<size_t>(x) + static_cast<size_t>(yFromTop) * Timelapse::Size) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// A grid of `count` raster regions of 40 x 40 pixels, three colours in turn.
std::shared_ptr<TextureInfo> gridRaster(const std::string& name, int count) {
    gametest::RasterPicture pic(name);
    const plat::Color32 colours[] = {gametest::red, gametest::green, gametest::blue};
    // Twenty cells to a row, 50 pixels apart, starting 16 pixels in. Region 200 has i = 199:
    // column 19, row 9, so its corner is at 966, 466 and its colour is number 199 % 3 = 1, green.
    // Twenty rows fit the picture's height, so count may go up to 400.
    for (int i = 0; i < count; ++i)
        pic.region(i + 1, i % 3 + 1, colours[i % 3], 16 + (i % 20) * 50, 16 + (i / 20) * 50, 40, 40);
    return pic.info;
}

std::vector<int32_t> idsUpTo(int count) {
    std::vector<int32_t> ids;
    // Starts at 1 to match the region ids that gridRaster gives out.
    for (int i = 1; i <= count; ++i)
        ids.push_back(i);
    return ids;
}

TEST(TimelapsePlan, AnyNumberOfRegionsFitsSixSecondsEndingOnAOneSecondHold) {
    for (size_t regions :
         {size_t{0}, size_t{1}, size_t{49}, size_t{50}, size_t{51}, size_t{200}, size_t{5000}}) {
        const int32_t perFrame = Timelapse::RegionsPerFrame(regions);
        // The next line divides by this value, so zero must end the test first.
        ASSERT_GE(perFrame, 1);
        // Division rounded up, so a last frame with fewer regions still counts: 51 regions at two
        // a frame take (51 + 1) / 2 = 26 frames. No regions give 0 frames and leave only the hold.
        const size_t paintFrames = (regions + perFrame - 1) / perFrame;
        EXPECT_LE(paintFrames, static_cast<size_t>(Timelapse::MaxPaintFrames)) << regions;
        EXPECT_LE(static_cast<int>(paintFrames) * Timelapse::FrameMs + Timelapse::HoldMs, Timelapse::MaxMs)
            << regions;
        // No coarser than needed: one region fewer per frame would not fit.
        if (perFrame > 1) {
            // The same rounded-up division with perFrame - 1 in place of perFrame. For 51 regions
            // at two a frame it gives (51 + 0) / 1 = 51 frames, which must be over the limit.
            EXPECT_GT((regions + perFrame - 2) / (perFrame - 1),
                      static_cast<size_t>(Timelapse::MaxPaintFrames));
        }
    }
}

class TimelapseTest : public CompletedScreenTest {
protected:
    // The desktop writes beside the saved pictures: into the album of a pictures folder
    // that the test's own user-dirs.dirs names.
    void SetUp() override {
        CompletedScreenTest::SetUp();
        // Home and album are separate folders here, so a panel that ignored the configuration and
        // used ~/Pictures would leave the album empty.
        folder_ =
            std::make_unique<TestPicturesFolder>(app().dataDir() / "home", app().dataDir() / "xdg-pictures");
    }
    void TearDown() override {
        folder_.reset();
        CompletedScreenTest::TearDown();
    }
    const stdfs::path& album() const { return folder_->album(); }
    // Takes the folder as an argument because the tests look in two places: the album for desktop
    // files and the data directory for Android ones.
    static std::vector<std::string> webpsIn(const stdfs::path& folder) {
        std::vector<std::string> out;
        for (const std::string& n : filesIn(folder))
            if (n.ends_with(".webp"))
                out.push_back(n);
        return out;
    }
    std::vector<std::string> webpsInData() { return webpsIn(app().dataDir()); }
    // Every file in a folder that a write left half-done.
    static std::vector<std::string> temporariesIn(const stdfs::path& folder) {
        std::vector<std::string> out;
        // A folder that cannot be read gives an empty list, so the check also works when the album
        // was never created.
        std::error_code ec;
        for (const auto& e : stdfs::directory_iterator(folder, ec))
            if (plat::fs::isTemporaryName(e.path().filename().string()))
                out.push_back(e.path().filename().string());
        return out;
    }
    std::unique_ptr<TestPicturesFolder> folder_;
    DecodedWebp readWebp(const stdfs::path& path) {
        std::vector<uint8_t> bytes;
        std::string error;
        // Fatal assertions need a function that returns void, so a failure is only noted here and
        // the caller gets a result without usable frames. Callers check the frame count or size
        // before they index.
        EXPECT_TRUE(plat::fs::readFile(path.string(), bytes, error)) << error;
        DecodedWebp decoded;
        EXPECT_TRUE(decodeWebp(bytes, decoded)) << path << " is not an animated WebP libwebp reads";
        return decoded;
    }
    // Steps until the encoding is over and the status line says so.
    bool finishEncoding(const CompletedPanel& panel, const char* key) {
        // Both conditions are needed: the encoding flag also clears when the encoding is
        // cancelled, and only the message tells that from success. Any other outcome runs out the
        // 400 steps and returns false.
        return app().stepUntil(
            [&] {
                return !panel.IsEncodingTimelapse() && message(panel) == gc().GetLocalizationContent(key);
            },
            400);
    }
    void checkTiming(const DecodedWebp& d) {
        ASSERT_FALSE(d.ends.empty());
        EXPECT_LE(d.ends.back(), Timelapse::MaxMs);
        // Times are frame ends counted from the start, so the length of the last frame is the
        // difference of the last two: ends of 200 and 1200 mean a hold of 1000 ms. A single frame
        // is measured from 0.
        const int before = d.ends.size() > 1 ? d.ends[d.ends.size() - 2] : 0;
        EXPECT_GE(d.ends.back() - before, Timelapse::HoldMs) << "the finished picture is held";
    }
};

TEST_F(TimelapseTest, RasterTimelapseIsSavedDatedAndEndsOnTheFinishedPicture) {
    auto info = threeRegionRaster("done_timelapse");
    // A line drawing: a dark vertical bar across the picture between regions 1 and 2.
    auto lineDraft = std::make_shared<plat::Texture>(1024, 1024, plat::TextureFormat::RGBA32);
    // The bar covers columns 340 to 351 over the full height. Halved, that is 170 to 175, which is
    // why column 173 is sampled in the last frame.
    for (int y = 0; y < 1024; ++y)
        for (int x = 340; x < 352; ++x)
            lineDraft->setPixel(x, y, {20, 20, 20, 255});
    // The record's order 3, 1, 2 differs from the order of the ids, so frames painted by id would
    // fail the checks below.
    CompletedPanel* panel = open(info, finishedRecord(info->Name, {3, 1, 2}), lineDraft);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(finishReplay(*panel));
    plat::GameObject* button = panel->gameObject().findChild("btn_SaveTimelapse");
    ASSERT_TRUE(button);
    app().tap(app().centreOf(*button));
    // The bar has to be caught while encoding is still going on, so this wait comes before
    // finishEncoding.
    ASSERT_TRUE(app().stepUntil([&] { return panel->panel_TimelapseProgress->activeSelf(); }, 5))
        << "a progress bar while it encodes";
    EXPECT_EQ(message(*panel), gc().GetLocalizationContent("completedpanel_text_message_savingtimelapse"));
    ASSERT_TRUE(finishEncoding(*panel, "completedpanel_text_message_timelapsesaved"));
    EXPECT_FALSE(panel->panel_TimelapseProgress->activeSelf());

    EXPECT_TRUE(webpsInData().empty()) << "nothing in the private data directory";
    const std::vector<std::string> files = webpsIn(album());
    ASSERT_EQ(files.size(), 1u) << "beside the saved pictures, in " << album();
    EXPECT_EQ(files[0].find('_'), 8u) << "named by the date as saved pictures are: " << files[0];
    // The log has to give the full path of the file, not just its name.
    EXPECT_TRUE(app().log().contains(plat::LogLevel::Info, (album() / files[0]).string()));
    const DecodedWebp d = readWebp(album() / files[0]);
    EXPECT_EQ(d.width, Timelapse::Size);
    EXPECT_EQ(d.height, Timelapse::Size);
    // The blank drawing, then one region a frame.
    EXPECT_EQ(d.frames.size(), 4u);
    checkTiming(d);

    // Frame by frame in the record's order: region 3 (blue) first, then 1 (red), then 2.
    const int rowOfRegions = 511 - 100; // board row 200 from the bottom, halved
    const plat::Color32 white{255, 255, 255, 255};
    // Columns 75, 225 and 375 are picture columns 150, 450 and 750 halved, one inside each of
    // regions 1, 2 and 3. Checking the region still to come as well shows that each frame adds
    // just one.
    EXPECT_EQ(pixelAt(d.frames[0], 75, rowOfRegions), white);
    EXPECT_EQ(pixelAt(d.frames[0], 375, rowOfRegions), white);
    EXPECT_EQ(pixelAt(d.frames[1], 375, rowOfRegions), gametest::blue);
    EXPECT_EQ(pixelAt(d.frames[1], 75, rowOfRegions), white);
    EXPECT_EQ(pixelAt(d.frames[2], 75, rowOfRegions), gametest::red);
    EXPECT_EQ(pixelAt(d.frames[2], 225, rowOfRegions), white);
    const std::vector<uint8_t>& last = d.frames.back();
    EXPECT_EQ(pixelAt(last, 75, rowOfRegions), gametest::red);
    EXPECT_EQ(pixelAt(last, 225, rowOfRegions), gametest::green);
    EXPECT_EQ(pixelAt(last, 375, rowOfRegions), gametest::blue);
    EXPECT_EQ(pixelAt(last, 173, 20), (plat::Color32{20, 20, 20, 255})) << "the line drawing is on top";
    EXPECT_EQ(pixelAt(last, 300, 20), white);

    // The last frame is the finished picture as the timelapse draws it, exactly (lossless).
    std::string error;
    // The ids are passed as 1, 2, 3 although the record says 3, 1, 2: once all three are painted
    // the order no longer shows. The bytes must match exactly, so a lossy encoding would fail.
    auto again = Timelapse::Create(*info, idsUpTo(3), lineDraft.get(), error);
    ASSERT_TRUE(again) << error;
    EXPECT_TRUE(again->Draw(3) == last);
}

TEST_F(TimelapseTest, TwoHundredRegionsStillFitTheFrameBudget) {
    auto info = gridRaster("done_grid", 200);
    CompletedPanel* panel = open(info, finishedRecord(info->Name, idsUpTo(200)));
    ASSERT_TRUE(panel);
    // Called without waiting for the replay, so the encoding must not depend on it being over.
    panel->SaveTimelapse();
    ASSERT_TRUE(finishEncoding(*panel, "completedpanel_text_message_timelapsesaved"));
    const std::vector<std::string> files = webpsIn(album());
    ASSERT_EQ(files.size(), 1u);
    const DecodedWebp d = readWebp(album() / files[0]);
    EXPECT_EQ(d.width, Timelapse::Size);
    // The one extra frame is the blank drawing, which the painting limit does not count.
    EXPECT_LE(d.frames.size(), static_cast<size_t>(Timelapse::MaxPaintFrames) + 1);
    EXPECT_GE(d.frames.size(), 40u) << "four regions a frame: 50 painting frames and the blank one";
    checkTiming(d);
    // Every region is coloured at the end: the last grid cell and the first.
    EXPECT_EQ(pixelAt(d.frames.back(), (16 + 19 * 50 + 20) / 2, 511 - (16 + 9 * 50 + 20) / 2),
              gametest::green);
    // The first cell covers 16 to 55, so its centre 36 halves to 18, and the row is flipped to 511
    // - 18 = 493.
    EXPECT_EQ(pixelAt(d.frames.back(), 18, 511 - 18), gametest::red);
}

TEST_F(TimelapseTest, BackKeyCancelsTheEncodingStaysOnTheScreenAndLeavesNoFile) {
    // Two hundred regions keep the encoder busy long enough to be still at work when the back key
    // comes.
    auto info = gridRaster("done_cancel", 200);
    CompletedPanel* panel = open(info, finishedRecord(info->Name, idsUpTo(200)));
    ASSERT_TRUE(panel);
    panel->SaveTimelapse();
    ASSERT_TRUE(app().stepUntil([&] { return panel->panel_TimelapseProgress->activeSelf(); }, 5));
    app().step(3);
    // If the encoding had already ended, the back key would close the screen and the checks below
    // would mean nothing, so the test stops here.
    ASSERT_TRUE(panel->IsEncodingTimelapse());
    app().pressKey(plat::Key::Back);
    EXPECT_FALSE(panel->IsEncodingTimelapse());
    EXPECT_EQ(gc().uIManager->TopPanel(), panel) << "back stops the encoding, not the screen";
    EXPECT_FALSE(panel->panel_TimelapseProgress->activeSelf());
    EXPECT_EQ(message(*panel), "");
    // Gives any work left over from the encoding 120 steps in which it could still write a file
    // before the folders are checked.
    app().step(120);
    EXPECT_TRUE(webpsInData().empty());
    EXPECT_TRUE(webpsIn(album()).empty());
    EXPECT_TRUE(temporariesIn(app().dataDir()).empty());
    EXPECT_TRUE(temporariesIn(album()).empty());
    EXPECT_TRUE(app().log().contains(plat::LogLevel::Info, "timelapse cancelled"));

    // With nothing encoding, back leaves the screen as before.
    app().pressKey(plat::Key::Back);
    // Only the pointer is compared; the panel is not used again after it has left the screen.
    EXPECT_NE(gc().uIManager->TopPanel(), panel);
}

TEST_F(TimelapseTest, PureVectorTimelapsePaintsTheShapes) {
    gametest::PureVectorPicture pic;
    // Halved, the first square covers 50 to 200 and the second 300 to 450. The samples at 125 and
    // 375 are their centres, and 256 lies in the gap between them.
    pic.rects = {{100, 100, 300, 300, {200, 10, 10, 255}, gametest::red},
                 {600, 600, 300, 300, {10, 200, 10, 255}, gametest::blue}};
    auto info = pic.build("done_vector");
    ASSERT_TRUE(info);
    // The second shape is recorded first, so blue must appear before red. The ids are read from
    // the built parts list instead of being assumed.
    CompletedPanel* panel =
        open(info, finishedRecord(info->Name, {info->PartsList[1].PartId, info->PartsList[0].PartId}, true));
    ASSERT_TRUE(panel);
    ASSERT_TRUE(finishReplay(*panel));
    panel->SaveTimelapse();
    ASSERT_TRUE(finishEncoding(*panel, "completedpanel_text_message_timelapsesaved"));
    const std::vector<std::string> files = webpsIn(album());
    ASSERT_EQ(files.size(), 1u);
    const DecodedWebp d = readWebp(album() / files[0]);
    // Two shapes and the blank drawing make three frames; the count is fatal because frames 0 to 2
    // are indexed below.
    ASSERT_EQ(d.frames.size(), 3u);
    // SVG rows run from the top, as WebP's do: the blue square is at the bottom right.
    const plat::Color32 white{255, 255, 255, 255};
    EXPECT_EQ(pixelAt(d.frames[0], 125, 125), white);
    EXPECT_EQ(pixelAt(d.frames[1], 375, 375), gametest::blue);
    EXPECT_EQ(pixelAt(d.frames[1], 125, 125), white);
    EXPECT_EQ(pixelAt(d.frames[2], 125, 125), gametest::red);
    EXPECT_EQ(pixelAt(d.frames[2], 256, 256), white);
    checkTiming(d);
}

TEST_F(TimelapseTest, AndroidHandsTheTimelapseToTheShareIntent) {
    auto bridge = std::make_shared<plat::RecordingAndroidBridge>();
    plat::setAndroidBridge(bridge);
    bridge->answer("android.content.Intent", "EXTRA_STREAM", std::string("android.intent.extra.STREAM"));
    bridge->answer("android.content.Intent", "ACTION_SEND", std::string("android.intent.action.SEND"));
    bridge->answer("android.content.Intent", "EXTRA_TEXT", std::string("android.intent.extra.TEXT"));
    bridge->answer("android.content.Intent", "EXTRA_SUBJECT", std::string("android.intent.extra.SUBJECT"));
    auto info = threeRegionRaster("done_timelapse_android");
    CompletedPanel* panel = open(info, finishedRecord(info->Name, {1, 2, 3}));
    ASSERT_TRUE(panel);
    // Drops the calls made while the panel opened, so the lines searched below belong to the
    // timelapse.
    bridge->clear();
    panel->SaveTimelapse();
    ASSERT_TRUE(finishEncoding(*panel, "completedpanel_text_message_timelapsesaved"));
    const stdfs::path file = app().dataDir() / CompletedPanel::TimelapseShareFileName;
    // Comparing the whole list shows both that the fixed share name is used and that no second,
    // dated file lies beside it.
    EXPECT_EQ(webpsInData(), std::vector<std::string>{CompletedPanel::TimelapseShareFileName});
    EXPECT_TRUE(webpsIn(album()).empty()) << "Android shares the file from its private folder";
    EXPECT_EQ(readWebp(file).frames.size(), 4u);
    const std::vector<std::string> lines = bridge->callLines();
    // Looks for a part of a line, so these checks do not depend on the handle numbers the bridge
    // gives its objects.
    auto has = [&](const std::string& part) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(has("static android.net.Uri.parse(\"file://" + file.string() + "\")"));
    EXPECT_TRUE(has(".setType(\"image/webp\")"));
    // The empty test comes first so that back() is never called on an empty list. Starting the
    // activity must be the last call, after the intent has been filled in.
    EXPECT_FALSE(lines.empty() || lines.back().find("startActivity") == std::string::npos);
}

} // namespace
} // namespace completiontest
