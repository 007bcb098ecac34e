// The completed screen's replay: order and pace from the saved record, reconciliation of
// a record that disagrees with the picture, the re-save, restart and back.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "completion_fixture.h"
#include "platform/device.h"
#include "platform/log.h"

namespace completiontest {
namespace {

// The raster region a pixel of the replay buffer belongs to, by its colour; 0 for blank.
int32_t regionAt(const CompletedPanel& panel, int x, int y) {
    // The buffer is row-major with four bytes per pixel and 1024 pixels per row, so pixel (150,
    // 150) starts at byte (150 + 150 * 1024) * 4 = 615000. The coordinates are not range-checked;
    // callers must stay inside the picture.
    const uint8_t* p = &panel.pixels_coloring[(static_cast<size_t>(x) + static_cast<size_t>(y) * 1024) * 4];
    const plat::Color32 c{p[0], p[1], p[2], p[3]};
    if (c == gametest::red)
        return 1;
    if (c == gametest::green)
        return 2;
    if (c == gametest::blue)
        return 3;
    // An unexpected colour gives -1 rather than 0, so it counts as painted in paintedRaster and
    // breaks the list comparisons instead of passing for blank.
    return c == gametest::clear ? 0 : -1;
}

// Regions 1..3 painted so far, in the test picture's layout.
std::vector<int32_t> paintedRaster(const CompletedPanel& panel) {
    std::vector<int32_t> out;
    // One sample per region along row 150. The result is in layout order, left to right, whatever
    // order the regions were painted in; watchReplay recovers the paint order by comparing frames.
    for (int x : {150, 450, 750})
        if (int32_t id = regionAt(panel, x, 150))
            out.push_back(id);
    return out;
}

// Steps frame by frame until the replay ends and lists the regions in the order they
// appeared, with the frame each appeared in.
struct Appearance {
    int32_t id;
    // Counted from the start of the watchReplay call, so only the difference between two entries
    // says anything about the replay's pace.
    int frame;
};
// The painted callable returns the ids currently painted, which lets the same loop serve raster
// buffers and vector shapes.
template <class Painted>
std::vector<Appearance> watchReplay(tintora::test::RenderedApp& app, const CompletedPanel& panel,
                                    Painted painted) {
    std::vector<Appearance> seen;
    // Taken before the first step: a region already painted on entry is not reported unless it
    // disappears and comes back.
    std::vector<int32_t> before = painted();
    // The limit of 200 frames keeps a replay that never finishes from hanging the test. The list
    // is returned either way, so a caller that needs the replay to have ended must check
    // isDisplayed itself.
    for (int frame = 1; frame <= 200 && !panel.isDisplayed; ++frame) {
        app.step();
        const std::vector<int32_t> now = painted();
        // Regions that appear in the same frame are listed in the order painted() gives them, not
        // in paint order.
        for (int32_t id : now)
            if (std::find(before.begin(), before.end(), id) == before.end())
                seen.push_back({id, frame});
        before = now;
    }
    return seen;
}

std::vector<int32_t> ids(const std::vector<Appearance>& seen) {
    std::vector<int32_t> out;
    for (const Appearance& a : seen)
        out.push_back(a.id);
    return out;
}

TEST_F(CompletedScreenTest, RasterReplayPaintsTheRecordOrderOneRegionEverySecondFrame) {
    auto info = threeRegionRaster();
    // The order 3, 1, 2 differs from the left-to-right layout, so a replay that ignored the record
    // would fail.
    auto record = finishedRecord(info->Name, {3, 1, 2});
    CompletedPanel* panel = open(info, record);
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->isDisplayed);
    EXPECT_TRUE(paintedRaster(*panel).empty()) << "the replay starts from the blank drawing";
    ASSERT_TRUE(panel->rawImg_Coloring->texture());

    const std::vector<Appearance> seen = watchReplay(app(), *panel, [&] { return paintedRaster(*panel); });
    EXPECT_EQ(ids(seen), (std::vector<int32_t>{3, 1, 2}));
    // Fatal, because the next lines index the first three entries.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].frame - seen[0].frame, 2);
    EXPECT_EQ(seen[2].frame - seen[1].frame, 2);
    EXPECT_TRUE(panel->isDisplayed);
    EXPECT_FALSE(panel->IsReplaying());

    // What the screen shows is the buffer: the texture got every region.
    const auto pixels = panel->rawImg_Coloring->texture()->getPixels();
    // getPixels yields one element per pixel, so the index has no factor of four, unlike the byte
    // offset in regionAt.
    EXPECT_EQ(pixels[150 + 150 * 1024], gametest::red);
    EXPECT_EQ(pixels[750 + 150 * 1024], gametest::blue);
    // x = 350 lies between the samples at 150 and 450 and belongs to no region, so it must stay
    // clear after the replay.
    EXPECT_EQ(pixels[350 + 150 * 1024], gametest::clear);
    // A record that agrees with the picture is not written again.
    EXPECT_TRUE(filesIn(Tintora1::HistoricalManager::JsonFolder()).empty());
}

TEST_F(CompletedScreenTest, PureVectorReplayRecoloursShapesInRecordOrderAcrossGroups) {
    // Twelve shapes: two mesh groups, the last two regions in the second one.
    gametest::PureVectorPicture pic;
    std::vector<int32_t> order;
    for (int i = 0; i < 12; ++i) {
        // Both colours vary with i, so no two shapes share one. The values stay within a byte: 10
        // to 175 here, and 250 down to 140 for the other colour. None of them is white, which is
        // the blank state checked below.
        const uint8_t k = static_cast<uint8_t>(10 + i * 15);
        // A grid of four columns and three rows. The steps of 240 and 300 exceed the shape size of
        // 200 by 250, so neighbours do not touch; shape 11 lands at (760, 640).
        pic.rects.push_back({40 + (i % 4) * 240,
                             40 + (i / 4) * 300,
                             200,
                             250,
                             {k, 30, 200, 255},
                             {static_cast<uint8_t>(250 - i * 10), 120, 40, 255}});
    }
    auto info = pic.build("done_vector");
    ASSERT_TRUE(info);
    // The record is the reverse of the parts list. Several regions painted in one frame would be
    // listed in parts order and so fail the comparison too.
    for (auto it = info->PartsList.rbegin(); it != info->PartsList.rend(); ++it)
        order.push_back(it->PartId);
    auto record = finishedRecord(info->Name, order, true);
    CompletedPanel* panel = open(info, record);
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->list_meshFilter.size(), 2u) << "one mesh holder per group of ten shapes";
    for (const Part& p : info->PartsList)
        ASSERT_EQ(plat::toColor32(p.Geom->color), (plat::Color32{255, 255, 255, 255}))
            << "region " << p.PartId;
    EXPECT_FALSE(panel->rawImg_Coloring->texture()) << "pure-vector pictures have no coloured layer";

    // Works only because a blank shape is white and no PartColor is, so a match means the replay
    // has recoloured that shape.
    auto painted = [&] {
        std::vector<int32_t> out;
        for (const Part& p : info->PartsList)
            if (plat::toColor32(p.Geom->color) == p.PartColor)
                out.push_back(p.PartId);
        return out;
    };
    const std::vector<Appearance> seen = watchReplay(app(), *panel, painted);
    EXPECT_EQ(ids(seen), order);
    // The second group's mesh carries the painted colour of a region of that group.
    const Part& last = info->PartsList.back();
    // Looks at the vertex colours of the second holder: changing a part's own colour is not enough
    // if its group's mesh is not updated.
    const plat::Mesh& mesh = panel->list_meshFilter[1]->mesh();
    EXPECT_NE(std::find(mesh.colors.begin(), mesh.colors.end(), last.PartColor), mesh.colors.end());
}

struct ReconcileCase {
    // Also becomes the suffix of the generated test name, so it must be unique and limited to
    // letters, digits and underscores.
    const char* name;
    std::vector<int32_t> history;
    std::vector<int32_t> reconciled; // the record after the replay
    std::vector<int32_t> painted;    // regions painted, in order
    bool resaved;
    bool mismatchLogged;
};

// Found by GoogleTest through argument-dependent lookup, so a failure shows the case name instead
// of a dump of the struct's bytes.
void PrintTo(const ReconcileCase& c, std::ostream* os) {
    *os << c.name;
}

class ReconcileTest : public CompletedScreenTest, public ::testing::WithParamInterface<ReconcileCase> {};

TEST_P(ReconcileTest, RecordAgreesWithThePictureAndIsSavedAgainOnlyWhenItsCountDiffered) {
    const ReconcileCase& c = GetParam();
    auto info = threeRegionRaster();
    auto record = finishedRecord(info->Name, c.history);
    // Starts unset, so a value found after the replay can only come from the re-save.
    ASSERT_FALSE(record->StorageTime);
    // Drops whatever the setup logged, so the mismatch check sees only messages from opening and
    // replaying.
    app().log().clear();
    CompletedPanel* panel = open(info, record);
    ASSERT_TRUE(panel);
    const std::vector<Appearance> seen = watchReplay(app(), *panel, [&] { return paintedRaster(*panel); });
    ASSERT_TRUE(panel->isDisplayed);
    EXPECT_EQ(ids(seen), c.painted);
    // The replay corrects the caller's record object itself, not a private copy.
    EXPECT_EQ(record->List_HistoricalColoring, c.reconciled);
    EXPECT_EQ(app().log().contains("历史记录与当前textureinfo存在不匹配"), c.mismatchLogged);

    // The resave is written by the store's worker.
    EXPECT_EQ(panel->SaveTicket() != 0, c.resaved && !info->IsPureVector);
    // Needed in the cases without a re-save as well: without the wait, an empty folder could just
    // mean that a write was still pending.
    ASSERT_TRUE(gc().historicalManager->Saver().waitIdle(std::chrono::seconds(30)));
    const auto documents = filesIn(Tintora1::HistoricalManager::JsonFolder());
    const auto images = filesIn(Tintora1::HistoricalManager::PictureFolder());
    if (!c.resaved) {
        EXPECT_TRUE(documents.empty());
        EXPECT_TRUE(images.empty());
        EXPECT_FALSE(record->StorageTime);
        return;
    }
    EXPECT_TRUE(record->StorageTime) << "a re-save stamps a new storage time";
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(images.size(), 1u) << "the raster re-save writes the coloured layer too";
    std::string text, error;
    ASSERT_TRUE(plat::fs::readText(Tintora1::HistoricalManager::JsonFolder() + documents[0], text, error))
        << error;
    // Parsed back from disk, so the corrected order is checked in the stored document and not only
    // in memory.
    HistoricalObject saved;
    ASSERT_TRUE(HistoricalObject::FromJson(text, saved, error)) << error;
    EXPECT_EQ(saved.List_HistoricalColoring, c.reconciled);
}

// The picture has regions 1 to 3. A record of {2} is short, so 1 and 3 are appended. {2, 9, 1, 3}
// has four entries, so the unknown 9 is dropped and logged. {2, 9, 1} has the matching count of
// three, so it is left as it is, and only 2 and 1 are painted.
INSTANTIATE_TEST_SUITE_P(
    Records, ReconcileTest,
    ::testing::Values(ReconcileCase{"agrees", {2, 3, 1}, {2, 3, 1}, {2, 3, 1}, false, false},
                      ReconcileCase{"fewer", {2}, {2, 1, 3}, {2, 1, 3}, true, false},
                      ReconcileCase{"more_with_unknown", {2, 9, 1, 3}, {2, 1, 3}, {2, 1, 3}, true, true},
                      ReconcileCase{"same_count_with_unknown", {2, 9, 1}, {2, 9, 1}, {2, 1}, false, false}),
    [](const ::testing::TestParamInfo<ReconcileCase>& i) { return std::string(i.param.name); });

// The resave goes through the worker off the main thread, writes what a save of the shown
// texture on the main thread writes, byte for byte, and back waits for it to be on disk.
TEST_F(CompletedScreenTest, ResaveIsWrittenByTheWorkerAndBackWaitsForIt) {
    auto info = threeRegionRaster();
    // One entry for three regions, so the end of the replay must correct the record and queue a
    // save.
    auto record = finishedRecord(info->Name, {2});
    CompletedPanel* panel = open(info, record);
    ASSERT_TRUE(panel);
    Tintora1::ProgressSaver& saver = gc().historicalManager->Saver();
    // Holding the worker keeps the queued save pending, which makes the checks before release()
    // independent of thread timing.
    saver.hold();
    ASSERT_TRUE(finishReplay(*panel));
    ASSERT_NE(panel->SaveTicket(), 0u);
    const std::string imagePath = Tintora1::HistoricalManager::PictureFilePath(info->Name);
    EXPECT_FALSE(plat::fs::fileExists(imagePath)) << "nothing is written on the main thread";

    plat::GameObject* back = panel->gameObject().findChild("btn_GoBack");
    ASSERT_TRUE(back);
    app().tap(app().centreOf(*back));
    app().step(3);
    EXPECT_EQ(gc().uIManager->TopPanel(), panel) << "the screen stays while its resave waits";
    // A second tap while the first is still waiting must not disturb the exit: the gallery still
    // has to end up on top.
    app().tap(app().centreOf(*back));
    saver.release();
    // The release has to come first, or this wait could not end. From here on panel serves only as
    // an address to compare and is not dereferenced.
    app().stepUntilWithin([&] { return gc().uIManager->TopPanel() != panel; }, 30);
    EXPECT_TRUE(dynamic_cast<gametest::GalleryStandIn*>(gc().uIManager->TopPanel()));
    ASSERT_TRUE(plat::fs::fileExists(imagePath)) << "written before the screen went";
    EXPECT_TRUE(plat::fs::fileExists(Tintora1::HistoricalManager::JsonFilePath(info->Name)));

    // The same texture saved the old way, on the main thread.
    std::string error;
    std::vector<uint8_t> written, direct;
    // The worker's file must be read before SaveHistoricalColoring below, which writes to the same
    // path.
    ASSERT_TRUE(plat::fs::readFile(imagePath, written, error)) << error;
    plat::Texture shown(1024, 1024, plat::TextureFormat::RGBA32);
    {
        std::vector<uint8_t> pixels(size_t{1024} * 1024 * 4, 0);
        // Rebuilds the finished picture from the parts alone, independently of the panel's buffer:
        // each listed pixel gets its part's colour and the rest stays zero.
        for (const Part& part : info->PartsList) {
            ASSERT_TRUE(part.PixelsVectors);
            for (const Tintora1::Vec2& p : *part.PixelsVectors)
                std::memcpy(&pixels[(static_cast<size_t>(p.y) * 1024 + p.x) * 4], &part.PartColor, 4);
        }
        shown.loadRawData(pixels);
    }
    ASSERT_TRUE(gc().historicalManager->SaveHistoricalColoring(info->Name, shown));
    ASSERT_TRUE(plat::fs::readFile(imagePath, direct, error)) << error;
    EXPECT_TRUE(written == direct) << "the worker writes the bytes a texture save writes";
}

TEST_F(CompletedScreenTest, PureVectorResaveWritesOnlyTheDocument) {
    gametest::PureVectorPicture pic;
    pic.rects = {{100, 100, 300, 300, {200, 10, 10, 255}, gametest::red},
                 {500, 100, 300, 300, {10, 200, 10, 255}, gametest::green}};
    auto info = pic.build("done_vector_short");
    ASSERT_TRUE(info);
    // Only the second part is recorded, so the missing first part must be appended after it,
    // giving the reversed order expected below.
    auto record = finishedRecord(info->Name, {info->PartsList[1].PartId}, true);
    CompletedPanel* panel = open(info, record);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(finishReplay(*panel));
    EXPECT_EQ(record->List_HistoricalColoring,
              (std::vector<int32_t>{info->PartsList[1].PartId, info->PartsList[0].PartId}));
    ASSERT_TRUE(gc().historicalManager->Saver().waitIdle(std::chrono::seconds(30)));
    EXPECT_EQ(filesIn(Tintora1::HistoricalManager::JsonFolder()).size(), 1u);
    EXPECT_TRUE(filesIn(Tintora1::HistoricalManager::PictureFolder()).empty());
}

TEST_F(CompletedScreenTest, ReplayButtonRestartsFromBlankWithOneReplayOnly) {
    auto info = threeRegionRaster();
    CompletedPanel* panel = open(info, finishedRecord(info->Name, {1, 2, 3}));
    ASSERT_TRUE(panel);
    // Stops in the middle of the replay with two of three regions painted; the assertion after it
    // catches the case where the step limit ran out first.
    app().stepUntil([&] { return paintedRaster(*panel).size() == 2; }, 50);
    ASSERT_EQ(paintedRaster(*panel).size(), 2u);

    plat::GameObject* replay = panel->gameObject().findChild("btn_ToReplay");
    ASSERT_TRUE(replay);
    app().tap(app().centreOf(*replay));
    // Fewer than two rather than none, because the tap itself runs frames in which the new replay
    // may already paint.
    EXPECT_LT(paintedRaster(*panel).size(), 2u) << "a restart clears the picture";
    EXPECT_TRUE(panel->IsReplaying());
    const std::vector<Appearance> seen = watchReplay(app(), *panel, [&] { return paintedRaster(*panel); });
    // The first region may already be back by the time the tap's frames have run; after
    // that every region appears once, in order, two frames apart: one replay, not two.
    std::vector<int32_t> all = paintedRaster(*panel);
    EXPECT_EQ(all, (std::vector<int32_t>{1, 2, 3}));
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_EQ(seen[i].frame - seen[i - 1].frame, 2);
    EXPECT_TRUE(panel->isDisplayed);
}

TEST_F(CompletedScreenTest, BackDuringTheReplayStopsItAndReturnsToTheGallery) {
    auto info = threeRegionRaster();
    CompletedPanel* panel = open(info, finishedRecord(info->Name, {1, 2, 3}));
    ASSERT_TRUE(panel);
    // Three frames cannot finish the replay: the first and third regions alone are four frames
    // apart.
    app().step(3);
    ASSERT_TRUE(panel->IsReplaying());
    plat::GameObject* back = panel->gameObject().findChild("btn_GoBack");
    ASSERT_TRUE(back);
    // The record is complete, so no re-save is pending and the screen leaves within the tap's own
    // frames.
    app().tap(app().centreOf(*back));
    EXPECT_FALSE(panel->IsReplaying());
    EXPECT_FALSE(panel->isDisplayed);
    EXPECT_NE(gc().uIManager->TopPanel(), panel);
    EXPECT_TRUE(dynamic_cast<gametest::GalleryStandIn*>(gc().uIManager->TopPanel()));
    EXPECT_FALSE(gc().GetSelectedTextureInfo()) << "leaving clears the selection";
    EXPECT_FALSE(panel->rawImg_Coloring->texture());
    // Ten frames are more than the remaining regions would need, so a replay that was still
    // running would show up here.
    app().step(10);
    EXPECT_FALSE(panel->isDisplayed) << "the stopped replay does not finish later";
    EXPECT_TRUE(filesIn(Tintora1::HistoricalManager::JsonFolder()).empty());
}

TEST_F(CompletedScreenTest, LabelsAreLocalisedAndTheShareOverlayStartsHidden) {
    auto info = threeRegionRaster();
    CompletedPanel* panel = open(info, finishedRecord(info->Name, {1, 2, 3}));
    ASSERT_TRUE(panel);
    const plat::Text* next =
        panel->gameObject().findChild("btn_NextPicture/text_NextPicture")->getComponent<plat::Text>();
    EXPECT_EQ(next->text(), gc().GetLocalizationContent("completedpanel_text_nextpicture"));
    // The comparison above would also hold if the lookup handed back the key itself, so this rules
    // out a missing translation.
    EXPECT_NE(next->text(), "completedpanel_text_nextpicture");
    ASSERT_TRUE(panel->panel_Info);
    const plat::Text* infoText =
        panel->panel_Info->findChild("background/text_Info")->getComponent<plat::Text>();
    EXPECT_EQ(infoText->text(), gc().GetLocalizationContent("completedpanel_text_info"));
    ASSERT_TRUE(panel->gamePanelCanvas_CompletedPanel);
    EXPECT_FALSE(panel->gamePanelCanvas_CompletedPanel->activeSelf());
    EXPECT_FALSE(panel->panel_Info->activeSelf());
    EXPECT_EQ(message(*panel), "");
}

} // namespace
} // namespace completiontest

namespace completiontest {
namespace {

class BannerTest : public CompletedScreenTest {
protected:
    // Set in the constructor because GoogleTest runs it before SetUp, where a value set in the
    // test body would come too late.
    BannerTest() { bridgeAtStart_ = true; }
    void TearDown() override {
        // The package id is global to the process; left set, it would carry over into later tests.
        plat::setPackageId("");
        CompletedScreenTest::TearDown();
    }
    // Enters and leaves the screen `times` times; how many entries asked for a banner.
    int bannersOver(int times) {
        auto info = threeRegionRaster();
        int banners = 0;
        for (int i = 0; i < times; ++i) {
            // Cleared for each entry, so calls from an earlier visit are not counted again.
            startBridge_->clear();
            CompletedPanel* panel = open(info, finishedRecord(info->Name, {1, 2, 3}));
            // ASSERT_TRUE would not compile in a function that returns int, hence the expectation
            // followed by an early return.
            EXPECT_TRUE(panel);
            if (!panel)
                return banners;
            // Each matching line adds one, since the bool converts to 0 or 1. Only the end of the
            // line is compared, so the receiver's name does not matter.
            for (const std::string& line : startBridge_->callLines())
                banners += line.ends_with(".AddBannerAds()");
            // Leaves while the replay is still running. The record is complete, so there is no
            // save to wait for, and the step lets the exit settle before the next open.
            panel->GoBack();
            app().step();
        }
        return banners;
    }
};

TEST_F(BannerTest, OverseasBuildShowsTheBannerAboutHalfTheTimeOthersAlways) {
    gc().isAds = true;
    // Seeded before both rounds, so the overseas count is the same on each run.
    plat::seedRandom(7);
    EXPECT_EQ(bannersOver(40), 40);
    plat::setPackageId("com.quorvane.tintora.haiwai");
    const int overseas = bannersOver(40);
    // A fair coin over 40 entries: far from none and from all (seeded, so it repeats).
    EXPECT_GT(overseas, 8);
    // The mean is 20 with a standard deviation of about 3.2, so the accepted range of 9 to 31
    // reaches more than three deviations either side.
    EXPECT_LT(overseas, 32);
}

} // namespace
} // namespace completiontest
