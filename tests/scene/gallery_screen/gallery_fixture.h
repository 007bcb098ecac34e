// gallery_fixture.h — the real app with its gallery screen, on a headless engine, reading
// the content pack the build made.
//
// GalleryTest serves a mirror of the build's pack (build/pack/merged: links to its files,
// so a test can replace one document without touching the build) over HTTPS from nginx,
// as file:/// addresses, or from a plain HTTP server that holds back the advert
// configuration until the test lets it go. start() then starts the app as the program
// does (global control, services, panel stack, the gallery pushed at once) with a fresh
// preference store and a recording host bridge, so advert and exit calls can be read; the
// privacy notice counts as accepted unless a test says otherwise.
// Tests that open the colouring or completed screen, which draw and capture, ask for a
// renderer (rendered_ = true in the constructor).
//
// Downloads finish on the fetcher's thread, so waiting steps frames a millisecond apart
// until a condition holds, with a generous bound so that a lost answer fails the test.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/services/GlobalControl.h"
#include "content/Album.h"
#include "gallery/SelectionPanel.h"
#include "gallery/TextureItem.h"
#include "gallery/VHScrollRect.h"
#include "headless/headless_app.h"
#include "held_server.h"
#include "nginx/nginx_server.h"
#include "platform/android.h"
#include "platform/http.h"
#include "platform/prefs.h"
#include "platform/ui.h"

namespace gallerytest {

namespace stdfs = std::filesystem;

class GalleryTest : public ::testing::Test {
protected:
    // Refused: every server address is a port where nothing listens (a phone offline).
    enum class Transport { Https, File, Held, Refused };

    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // --- content ---
    // The served folder (a mirror of the build's pack) and the built-in resources in use.
    static const stdfs::path& served();
    // Replaces (or adds) a served file; the pack itself stays as it is.
    void writeServed(const std::string& relative, const std::string& text);
    void removeServed(const std::string& relative);
    // The advert configuration for this build's store flavour, as the test wants it.
    void writeAdsConfig(bool adsOn, bool firstDay);
    // Uses a resource root of its own (links to the build's resources) whose built-in
    // albums the test replaces: writeBuiltIn("Album/album_config.json", ...).
    void ownBuiltInAlbums();
    void writeBuiltIn(const std::string& relative, const std::string& text);

    // --- the app ---
    void start(Transport transport = Transport::Https);
    tintora::test::HeadlessApp& app() { return *app_; }
    Tintora1::GlobalControl& gc() { return *gc_; }
    Tintora1::SelectionPanel& panel() { return *panel_; }
    plat::RecordingAndroidBridge& bridge() { return *bridge_; }
    plat::Prefs& prefs() { return *prefs_; }
    HeldServer& held() { return *held_; }

    // Steps frames (a millisecond apart) until pred() holds; false when it never did.
    bool waitFor(const std::function<bool()>& pred, int maxFrames = 4000);
    // Steps until no download has been pending for a while (every answer is in).
    bool settle();
    // Jumps the pager to a page as a special entry would, and lets the slide and the
    // downloads of the tiles that appear finish.
    void goToPage(int page);
    // Frames stop handing finished downloads and file reads over until releaseAnswers(): a
    // test can then act while an answer is certainly still out, however fast the machine.
    void holdAnswers();
    void releaseAnswers();

    // --- reading the screen ---
    Tintora1::Album* album(const std::string& name);
    Tintora1::VHScrollRect& pager() { return *panel_->panel_All_Scroll_AlbumParent; }
    std::vector<std::string> albumOrder();
    // The albums of the pager's pages, of the Main rows and of the tab buttons, in screen order.
    std::vector<std::string> pageOrder();
    std::vector<std::string> rowOrder();
    std::vector<std::string> tabOrder();
    // Tile objects in use (on a strip or page), and tile objects made in total.
    size_t tilesInUse();
    size_t tilesMade();
    // Names of the albums whose tiles may show in that presentation.
    std::vector<std::string> albumsShown(Tintora1::SelectionPanelEnum panelEnum);
    Tintora1::TextureItem* tile(const std::string& albumName, const std::string& picture);
    // The sprite an object's image shows ("" for none).
    static std::string spriteOf(const plat::GameObject* object);
    // The sprite name of a button record's on or off image.
    std::string recordSprite(const std::string& record, bool on);
    // Host calls recorded so far whose method is `method`.
    size_t hostCalls(const std::string& method);

    bool rendered_ = false;
    // The path the Held transport holds back.
    std::string heldPath_ = "/Testing/configads.json";
    // The app runs in a headless AppWindow of this size whose event handlers read SDL's
    // queue at the start of every frame, so tests can push real SDL events (0 = no window).
    int windowWidth_ = 0, windowHeight_ = 0;
    plat::AppWindow& window() { return *window_; }
    // SDL events in window points (from the top-left): the mouse moves there, the wheel turns.
    void sdlMouseMove(int x, int y);
    void sdlWheel(float stepsY, float stepsX = 0);
    // A left click (press and release, `clicks` = 2 for the second of a double-click).
    void sdlClick(int x, int y, int clicks = 1);
    // Window point of a screen point (screen pixels from the bottom-left).
    std::pair<int, int> windowPoint(plat::Vec2f screen);
    // The privacy notice was accepted in an earlier run, so it does not cover the gallery.
    bool privacyAccepted_ = true;

private:
    std::unique_ptr<tintora::test::HeadlessApp> app_;
    std::unique_ptr<plat::AppWindow> window_;
    std::unique_ptr<plat::Prefs> prefs_;
    std::shared_ptr<plat::RecordingAndroidBridge> bridge_;
    std::unique_ptr<HeldServer> held_;
    std::optional<plat::FetchLimits> heldLimits_; // the fetcher's own, while a held transport runs
    Tintora1::GlobalControl* gc_ = nullptr;
    Tintora1::SelectionPanel* panel_ = nullptr;
    int fetcherPollHook_ = -1; // the engine hook handing answers over, -1 while held
    stdfs::path resourceRoot_; // own resource root, empty for the build's
    std::string builtResources_;
};

} // namespace gallerytest
