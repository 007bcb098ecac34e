// Pictures the player imported: coloured to the end on the real app and through the completed
// screen with no content server at all (their finished image is the one the import wrote).
#include "gallery_fixture.h"

#include "app/AdsManager.h"
#include "completion/CompletedPanel.h"
#include "content/ContentAddress.h"
#include "content/ResourceLoaderManager.h"
#include "gallery/ImportPicture.h"
#include "game/GamePanel.h"
#include "main/start/OpenPicture.h"
#include "model/TextureInfo.h"
#include "platform/device.h"
#include "platform/fs.h"

#include <algorithm>
#include <fstream>

namespace gallerytest {
namespace {

using Tintora1::ContentAddress;
using Tintora1::PanelType;

const std::string images = std::string(TINTORA_TEST_DATA_DIR) + "/import/";

class MyPictures : public GalleryTest {
protected:
    MyPictures() { rendered_ = true; }

    static std::vector<std::string> pngsIn(const stdfs::path& folder) {
        std::vector<std::string> out;
        std::error_code ec;
        for (auto it = stdfs::directory_iterator(folder, ec); !ec && it != stdfs::directory_iterator();
             it.increment(ec))
            if (it->path().extension() == ".png")
                out.push_back(it->path().filename().string());
        return out;
    }

    bool onTop(PanelType type) { return gc().uIManager->TopPanel() == gc().uIManager->GetPanel(type); }
    Tintora1::GamePanel* game() {
        return dynamic_cast<Tintora1::GamePanel*>(gc().uIManager->GetPanel(PanelType::GamePanel));
    }
    Tintora1::CompletedPanel* completed() {
        return dynamic_cast<Tintora1::CompletedPanel*>(gc().uIManager->GetPanel(PanelType::CompletedPanel));
    }
    // Taps one uncoloured region of the selected colour; false when none could be hit.
    bool colourOneRegion(Tintora1::GamePanel& panel) {
        for (const Tintora1::Part& part : panel.currentTextureInfo->PartsList) {
            if (part.ColorId != panel.selectedColorId || part.isColored)
                continue;
            for (int y = part.PosYMin; y <= part.PosYMax; ++y)
                for (int x = part.PosXMin; x <= part.PosXMax; ++x)
                    if (panel.GetTouchPart(Tintora1::Vec2(x, y)) == &part) {
                        app().tap(panel.coloringBoard->transform().localToWorld(
                            {static_cast<float>(x) + 0.5f - 512, static_cast<float>(y) + 0.5f - 512}));
                        app().step();
                        return part.isColored;
                    }
        }
        return false;
    }
};

TEST_F(MyPictures, AnImportedPictureColouredToTheEndIsReplayedSavedAndSharedWithoutAServer) {
    start(Transport::Refused);
    prefs().setInt("HelpShow", 1);
    // The app runs as on a phone (the recording bridge): saving goes to the phone's gallery,
    // sharing to the share sheet.
    const stdfs::path phoneGallery = app().dataDir() / "phone_gallery";
    stdfs::create_directories(phoneGallery);
    bridge().answer(Tintora1::CompletedPanel::UtilsClass, "returnGalleryFolder", phoneGallery.string());
    for (const char* field : {"ACTION_SEND", "EXTRA_STREAM", "EXTRA_TEXT", "EXTRA_SUBJECT"})
        bridge().answer("android.content.Intent", field, std::string("android.intent.") + field);
    ASSERT_TRUE(settle());
    std::string stored;
    ASSERT_TRUE(Tintora1::ImportPicture(gc(), images + "drawing.png", [&](const std::string& name) {
        stored = name;
        Tintora1::OpenPicture(gc(), ContentAddress::ImportedPictureFolder(name), false);
    }));
    ASSERT_TRUE(waitFor([&] { return onTop(PanelType::GamePanel) && game()->IsBoardReady(); }, 60000));
    ASSERT_FALSE(stored.empty());
    Tintora1::GamePanel& panel = *game();

    // The finished image is the import's own file, read without asking any server.
    ASSERT_TRUE(waitFor([&] { return panel.completeTexture != nullptr; }));
    EXPECT_EQ(panel.completeTexture->width(), 1024);
    EXPECT_FALSE(app().log().contains("ServerLoadCompleteTexture"));

    const size_t regions = panel.currentTextureInfo->PartsList.size();
    ASSERT_GT(regions, 1u);
    for (size_t i = 0; i < regions && onTop(PanelType::GamePanel); ++i)
        ASSERT_TRUE(colourOneRegion(panel)) << "region " << i << " of " << regions;
    ASSERT_TRUE(waitFor([&] { return onTop(PanelType::CompletedPanel); }));
    Tintora1::CompletedPanel& done = *completed();
    ASSERT_TRUE(waitFor([&] { return done.isDisplayed; })) << "the replay ends";

    done.SaveAsPicture();
    const stdfs::path album = phoneGallery / Tintora1::CompletedPanel::GalleryAlbum;
    ASSERT_TRUE(waitFor([&] { return pngsIn(album).size() == 1; }));
    done.Share();
    ASSERT_TRUE(
        waitFor([&] { return stdfs::exists(app().dataDir() / Tintora1::CompletedPanel::ShareFileName); }));
    app().step();
    EXPECT_GT(hostCalls("putExtra"), 0u) << "the share sheet was asked";
    EXPECT_FALSE(app().log().contains(plat::LogLevel::Error, "CompletedPanel"));

    // The saved progress says finished, and the finished picture's files are still there.
    EXPECT_TRUE(
        stdfs::exists(app().dataDir() / ContentAddress::ImportedPictureFile(stored, ".finished.png")));
}

} // namespace
} // namespace gallerytest

namespace gallerytest {
namespace {

int pageOf(Tintora1::VHScrollRect& pager, Tintora1::Album& album) {
    plat::GameObject* content = &pager.content()->gameObject();
    for (size_t i = 0; i < content->childCount(); ++i)
        if (content->child(i) == &album.All_Scroll_AlbumChildren->gameObject())
            return static_cast<int>(i);
    return -1;
}

// The My pictures page: an import shows its progress there and ends as a tile, the tile
// opens the picture, and deleting it (after the question) takes the tile and the files.
TEST_F(MyPictures, APickedImageShowsItsProgressThenATileThatOpensKeepsProgressAndCanBeDeleted) {
    start(Transport::File);
    prefs().setInt("HelpShow", 1);
    ASSERT_TRUE(settle());
    Tintora1::Album* mine = album(Tintora1::SelectionPanel::MyPicturesAlbumName);
    ASSERT_TRUE(mine);
    EXPECT_TRUE(mine->Dict_TextureItem.empty());
    ASSERT_TRUE(tabOrder().back() == Tintora1::SelectionPanel::MyPicturesAlbumName) << "the last tab";

    // The add button opens the system picker (the app runs as on a phone), which hands the
    // chosen file over.
    ASSERT_TRUE(panel().MyPicturesAddButton());
    goToPage(pageOf(pager(), *mine));
    app().tap(tintora::test::HeadlessApp::centreOf(*panel().MyPicturesAddButton()));
    app().step();
    EXPECT_EQ(hostCalls("PickImage"), 1u);
    bridge().answer(plat::packageId() + "." + Tintora1::AdsManager::HostActivityClass(), "TakePickedImage",
                    images + "drawing.png");
    // The gallery goes to the page, where the bar fills as the converter reports.
    ASSERT_TRUE(waitFor([&] { return Tintora1::CurrentImport().running; }));
    std::vector<float> fills;
    ASSERT_TRUE(waitFor(
        [&] {
            if (const plat::UiImage* fill = panel().MyPicturesProgressFill();
                fill && panel().MyPicturesProgressBar()->activeSelf() &&
                (fills.empty() || fills.back() != fill->fillAmount()))
                fills.push_back(fill->fillAmount());
            return !Tintora1::CurrentImport().running;
        },
        60000));
    EXPECT_GE(fills.size(), 2u) << "the bar moved";
    EXPECT_TRUE(std::is_sorted(fills.begin(), fills.end()));
    EXPECT_EQ(pager().CurrentPage(), pageOf(pager(), *mine));
    ASSERT_TRUE(waitFor([&] { return mine->Dict_TextureItem.size() == 1; }));
    EXPECT_FALSE(panel().MyPicturesProgressBar()->activeSelf());
    const std::string name = mine->List_TextureInfoName.front();
    goToPage(pageOf(pager(), *mine));
    Tintora1::TextureItem* t = tile(Tintora1::SelectionPanel::MyPicturesAlbumName, name);
    ASSERT_TRUE(t && t->TileObject());
    ASSERT_TRUE(waitFor([&] { return t->isLineDarftLoaded; }));

    app().tap(tintora::test::HeadlessApp::centreOf(*t->TileObject()));
    ASSERT_TRUE(waitFor([&] { return onTop(PanelType::GamePanel) && game()->IsBoardReady(); }));
    EXPECT_EQ(game()->currentTextureInfo->Name, name);
    ASSERT_TRUE(colourOneRegion(*game()));
    app().pressKey(plat::Key::Back);
    ASSERT_TRUE(waitFor([&] { return onTop(PanelType::SelectionPanel); }));
    ASSERT_TRUE(settle());
    // Back on the page, the tile shows the saved progress like any other.
    ASSERT_TRUE(
        waitFor([&] { return t->TileObject() && t->isHistoricalColoringLoaded && t->historicalObject; }));
    plat::GameObject* badge = t->TileObject()->findChild("img_ColoringProgressBg");
    EXPECT_TRUE(badge->activeSelf());
    EXPECT_NE(badge->findChild("text_ColoringProgress")->getComponent<plat::Text>()->text(), "0%");

    // Delete asks first; cancel keeps everything.
    plat::GameObject* del = panel().MyPicturesDeleteButton(name);
    ASSERT_TRUE(del);
    app().tap(tintora::test::HeadlessApp::centreOf(*del));
    app().step();
    ASSERT_TRUE(panel().IsMyPicturesConfirmShowing());
    app().tap(tintora::test::HeadlessApp::centreOf(
        *panel().MyPicturesConfirm()->findChild("img_Dialog/btn_Cancel")));
    app().step();
    EXPECT_FALSE(panel().IsMyPicturesConfirmShowing());
    EXPECT_EQ(mine->Dict_TextureItem.size(), 1u);
    const stdfs::path folder = app().dataDir() / ContentAddress::ImportedPictureFolder(name);
    EXPECT_TRUE(stdfs::exists(folder));

    app().tap(tintora::test::HeadlessApp::centreOf(*panel().MyPicturesDeleteButton(name)));
    app().step();
    app().tap(tintora::test::HeadlessApp::centreOf(
        *panel().MyPicturesConfirm()->findChild("img_Dialog/btn_Delete")));
    app().step();
    EXPECT_FALSE(panel().IsMyPicturesConfirmShowing());
    EXPECT_TRUE(mine->Dict_TextureItem.empty());
    EXPECT_TRUE(mine->List_TextureInfoName.empty());
    EXPECT_FALSE(panel().MyPicturesDeleteButton(name));
    EXPECT_FALSE(stdfs::exists(folder));
    EXPECT_FALSE(stdfs::exists(Tintora1::ResourceLoaderManager::CacheFilePath(
        ContentAddress::TextureInfoJson(ContentAddress::importedFolderName, name))));
    EXPECT_TRUE(Tintora1::ImportedPictureNames().empty());

    // A file that is no image says so on the page, and no tile comes.
    const stdfs::path notes = app().dataDir() / "notes.png";
    std::ofstream(notes) << "not a picture at all";
    const uint64_t failed = Tintora1::CurrentImport().failed;
    ASSERT_TRUE(Tintora1::ImportPicture(gc(), notes.string()));
    ASSERT_TRUE(waitFor([&] { return Tintora1::CurrentImport().failed > failed; }, 60000));
    app().step();
    EXPECT_EQ(panel().MyPicturesNote(), gc().GetLocalizationContent("mypictures_text_failed"));
    EXPECT_TRUE(panel().MyPicturesProgressBar()->activeSelf());
    EXPECT_TRUE(mine->Dict_TextureItem.empty());
}

} // namespace
} // namespace gallerytest
