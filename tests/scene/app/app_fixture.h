// app_fixture.h — a headless engine over the build's resources plus small test files.
//
// AppFixture makes a temporary resource root that links every entry of the build's
// resources (TINTORA_RESOURCES) and adds the files a test writes, so a test can replace
// one template (e.g. the gallery's) without touching the rest. The preference store is a
// fresh file in the fixture's data directory. TestPanel is a real panel that writes its
// lifecycle calls into a journal.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppPrefs.h"
#include "app/BasePanel.h"
#include "app/EventCenter.h"
#include "app/services/GlobalControl.h"
#include "headless/headless_app.h"
#include "main/start/StartApp.h"
#include "platform/android.h"
#include "platform/fs.h"
#include "support/resource_root.h"

namespace apptest {

namespace stdfs = std::filesystem;

// Lifecycle calls of every TestPanel, in order: "Enter SelectionPanel", "Pause ...".
inline std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

class TestPanel : public Tintora1::BasePanel {
public:
    static void Register() { plat::ComponentRegistry::add<TestPanel>("TestPanel"); }

    void OnEnter() override {
        BasePanel::OnEnter();
        note("Enter");
        if (auto* gc = Tintora1::GlobalControl::Instance()) {
            // What the panel can rely on when it is entered during the global control's creation.
            enteredWithLocalization = gc->localizationManager != nullptr;
            enteredWithImageRes = gc->imageRes != nullptr;
        }
        enteredAfterInit = uIManager != nullptr;
    }
    void OnPause() override {
        note("Pause"); // before the base, which recycles
        BasePanel::OnPause();
    }
    void OnResume() override {
        BasePanel::OnResume();
        note("Resume");
    }
    void OnExit() override {
        note("Exit"); // before the base, which recycles
        BasePanel::OnExit();
    }
    void RecyclingResources() override { note("Recycle"); }
    void GoBack() override { note(IsOnTop() ? "GoBack" : "GoBackIgnored"); }

    bool enteredWithLocalization = false;
    bool enteredWithImageRes = true;
    bool enteredAfterInit = false;

protected:
    void awake() override {
        BasePanel::awake();
        note("Create");
    }

private:
    void note(const char* what) { journal().push_back(std::string(what) + " " + gameObject().name()); }
};

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        resRoot_ = testsupport::makeLinkedResourceRoot("tintora-app-res", {"SplashPanel.json"});
        ASSERT_FALSE(resRoot_.empty()) << "TINTORA_RESOURCES is not set";
        Tintora1::RegisterAppComponents();
        TestPanel::Register();
        journal().clear();
        EventCenter::Clear();
    }

    void TearDown() override {
        app_.reset();
        Tintora1::SetAppPrefs(nullptr);
        prefs_.reset();
        plat::setAndroidBridge(nullptr);
        EventCenter::Clear();
        stdfs::remove_all(resRoot_);
    }

    // A test template: a panel object carrying a group and a TestPanel.
    void writePanelTemplate(const std::string& type) {
        writeFile("UIPanelPrefabs/" + type + ".json",
                  R"({"name": ")" + type +
                      R"(", "components": [{"type": "CanvasGroup"}, {"type": "TestPanel"}]})");
    }
    // Replaces the link to a folder of the build's resources by an empty folder of its own,
    // so the test can write there without touching the build tree.
    void ownFolder(const std::string& name) {
        stdfs::remove(resRoot_ / name);
        stdfs::create_directories(resRoot_ / name);
    }
    // Writes a file under the resource root; its folder must not be a link (see ownFolder).
    void writeFile(const std::string& relative, const std::string& text) {
        stdfs::create_directories((resRoot_ / relative).parent_path());
        std::ofstream(resRoot_ / relative, std::ios::binary) << text;
    }

    // Starts the engine over the resource root, with a fresh preference store.
    tintora::test::HeadlessApp& startEngine() {
        tintora::test::HeadlessApp::Options options;
        options.resourceRoot = resRoot_.string();
        app_ = std::make_unique<tintora::test::HeadlessApp>(options);
        openPrefs();
        return *app_;
    }
    // (Re)opens the store file of the data directory, as a new run would.
    plat::Prefs& openPrefs() {
        Tintora1::SetAppPrefs(nullptr);
        prefs_ = std::make_unique<plat::Prefs>((app_->dataDir() / "prefs.json").string());
        Tintora1::SetAppPrefs(prefs_.get());
        return *prefs_;
    }

    tintora::test::HeadlessApp& app() { return *app_; }
    plat::Prefs& prefs() { return *prefs_; }
    const stdfs::path& resRoot() const { return resRoot_; }

private:
    stdfs::path resRoot_;
    std::unique_ptr<tintora::test::HeadlessApp> app_;
    std::unique_ptr<plat::Prefs> prefs_;
};

} // namespace apptest
