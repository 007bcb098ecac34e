// completion_fixture.h — the completed-picture screen on the real app, drawn headless.
//
// CompletedScreenTest starts the app (global control, services, panel stack) on a rendered
// headless engine over the build's resources, with a stand-in gallery panel at the bottom
// of the stack. open() puts a finished picture into the selection as the gallery does
// (picture, record, line drawing) and pushes the completed screen; the colouring screen's
// real template is there for the flows that go on to it. The pictures are built
// with the colouring screen's test builders, which make them with the model's own classes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../game/game_fixture.h"
#include "completion/CompletedPanel.h"
#include "platform/android.h"
#include "platform/fs.h"
#include "platform/png.h"
#include "progress/HistoricalManager.h"
#include "support/resource_root.h"

namespace completiontest {

namespace stdfs = std::filesystem;
using Tintora1::CompletedPanel;
using Tintora1::HistoricalObject;
using Tintora1::Part;
using Tintora1::TextureInfo;

class CompletedScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        resRoot_ = testsupport::makeLinkedResourceRoot(
            "tintora-completion-res", {"SplashPanel.json", "CompletedPanel.json", "GamePanel.json"});
        ASSERT_FALSE(resRoot_.empty()) << "TINTORA_RESOURCES is not set";
        builtResources_ = std::getenv("TINTORA_RESOURCES");
        std::ofstream(resRoot_ / "UIPanelPrefabs/SelectionPanel.json")
            << R"({"name": "SelectionPanel", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                   "components": [{"type": "CanvasGroup"}, {"type": "GalleryStandIn"}]})";
        setenv("TINTORA_RESOURCES", resRoot_.c_str(), 1);

        EventCenter::Clear();
        app_ = std::make_unique<tintora::test::RenderedApp>();
        ASSERT_TRUE(app_->ok()) << "no offscreen renderer";
        // Saved records, pictures and share images go to this test's own folder.
        previousDataRoot_ = plat::fs::dataRoot();
        plat::fs::setDataRoot(app_->dataDir().string());
        prefs_ = std::make_unique<plat::Prefs>((app_->dataDir() / "prefs.json").string());
        Tintora1::SetAppPrefs(prefs_.get());
        if (bridgeAtStart_) {
            // The advert manager binds the host class when it starts.
            startBridge_ = std::make_shared<plat::RecordingAndroidBridge>();
            plat::setAndroidBridge(startBridge_);
        }
        Tintora1::RegisterAppComponents();
        gametest::GalleryStandIn::Register();
        gc_ = Tintora1::StartApp(app_->engine());
        ASSERT_TRUE(gc_);
        gc_->SetCacheExpiry(nullptr);
        app_->step(2);
    }

    void TearDown() override {
        plat::setAndroidBridge(nullptr);
        if (!previousDataRoot_.empty())
            plat::fs::setDataRoot(previousDataRoot_);
        app_.reset();
        Tintora1::SetAppPrefs(nullptr);
        prefs_.reset();
        EventCenter::Clear();
        if (!builtResources_.empty())
            setenv("TINTORA_RESOURCES", builtResources_.c_str(), 1);
        std::error_code ec;
        stdfs::remove_all(resRoot_, ec);
    }

    // Selects a finished picture as the gallery does and pushes the completed screen; the
    // replay has started but not painted yet.
    CompletedPanel* open(std::shared_ptr<TextureInfo> info, std::shared_ptr<HistoricalObject> record,
                         std::shared_ptr<plat::Texture> lineDraft = nullptr) {
        gc_->SetSelectedTextureInfo(info);
        gc_->SetSelectedHistoricalObject(record);
        gc_->SetSelectedLineDarft(lineDraft);
        gc_->PushPanel(Tintora1::PanelType::CompletedPanel);
        return dynamic_cast<CompletedPanel*>(gc_->uIManager->GetPanel(Tintora1::PanelType::CompletedPanel));
    }
    // Steps until the replay has finished (bounded by frames, not time).
    bool finishReplay(const CompletedPanel& panel) {
        return app_->stepUntil([&] { return panel.isDisplayed; }, 200);
    }

    // Files directly in a folder, by name.
    static std::vector<std::string> filesIn(const stdfs::path& folder) {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : stdfs::directory_iterator(folder, ec))
            if (e.is_regular_file())
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The PNG pictures the app wrote into the data directory (saved pictures and the share image).
    std::vector<std::string> pngsInData() const {
        std::vector<std::string> out;
        for (const std::string& n : filesIn(app_->dataDir()))
            if (n.size() > 4 && n.ends_with(".png"))
                out.push_back(n);
        return out;
    }
    static plat::Image readPng(const stdfs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        plat::Image image;
        std::string error;
        EXPECT_TRUE(plat::decodePng(bytes, image, error)) << path << ": " << error;
        return image;
    }
    // The text the status line shows, or "" when it is hidden.
    static std::string message(const CompletedPanel& panel) {
        const plat::Text* t = panel.text_Message.get();
        return t && t->gameObject().activeInHierarchy() ? t->text() : std::string();
    }

    tintora::test::RenderedApp& app() { return *app_; }
    // Set by a test fixture's constructor: the recording bridge is in place before the app starts.
    bool bridgeAtStart_ = false;
    std::shared_ptr<plat::RecordingAndroidBridge> startBridge_;
    Tintora1::GlobalControl& gc() { return *gc_; }
    plat::Prefs& prefs() { return *prefs_; }
    // The build's resource folder (the test's own root links into it).
    const std::string& builtResources() const { return builtResources_; }

private:
    stdfs::path resRoot_;
    std::string builtResources_;
    std::string previousDataRoot_;
    std::unique_ptr<tintora::test::RenderedApp> app_;
    std::unique_ptr<plat::Prefs> prefs_;
    Tintora1::GlobalControl* gc_ = nullptr;
};

// Points the desktop's pictures folder into a test's own folder while it lives: HOME (where
// ~/Pictures is the answer when nothing names another) and XDG_CONFIG_HOME, whose
// user-dirs.dirs xdg-user-dir reads. With `named`, that file names it as the pictures folder.
class TestPicturesFolder {
public:
    explicit TestPicturesFolder(const stdfs::path& home, const stdfs::path& named = {}) : home_(home) {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"})
            if (const char* v = std::getenv(name))
                saved_.emplace_back(name, v);
        stdfs::create_directories(home_ / ".config");
        if (!named.empty())
            std::ofstream(home_ / ".config/user-dirs.dirs")
                << "XDG_PICTURES_DIR=\"" << named.string() << "\"\n";
        setenv("HOME", home_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
        pictures_ = (named.empty() ? home_ / "Pictures" : named) / CompletedPanel::DesktopAlbum;
    }
    ~TestPicturesFolder() {
        unsetenv("HOME");
        unsetenv("XDG_CONFIG_HOME");
        for (auto& [name, value] : saved_)
            setenv(name.c_str(), value.c_str(), 1);
    }
    TestPicturesFolder(const TestPicturesFolder&) = delete;
    TestPicturesFolder& operator=(const TestPicturesFolder&) = delete;
    // Where the desktop saves pictures: the pictures folder's album.
    const stdfs::path& album() const { return pictures_; }

private:
    stdfs::path home_, pictures_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

// Three raster regions side by side, 1024 x 1024 pixels: ids 1, 2, 3.
inline std::shared_ptr<TextureInfo> threeRegionRaster(const std::string& name = "done_raster") {
    gametest::RasterPicture pic(name);
    pic.region(1, 1, gametest::red, 100, 100, 200, 200);
    pic.region(2, 2, gametest::green, 400, 100, 200, 200);
    pic.region(3, 3, gametest::blue, 700, 100, 200, 200);
    return pic.info;
}

inline std::shared_ptr<HistoricalObject> finishedRecord(const std::string& name, std::vector<int32_t> ids,
                                                        bool pureVector = false) {
    auto record = gametest::freshRecord(name, pureVector);
    record->List_HistoricalColoring = std::move(ids);
    record->SetColoringProgress("100%");
    return record;
}

} // namespace completiontest
