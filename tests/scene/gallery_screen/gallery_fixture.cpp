/*
 * Runs the gallery against a temporary folder of served content and gives the tests ways to step
 * frames, feed input and read what the screen shows. One server and one served folder last for the
 * whole suite; SetUp refills the folder with links for each test, so documents can be replaced or
 * removed before start(). start() chooses the content address, builds the engine and an optional
 * window, installs the preferences and launches the app, and the later helpers use the pointers it
 * leaves behind. Time moves on as frames are stepped, directly or through waitFor, settle and
 * sdlClick. TearDown undoes the process-wide settings for the next test.
 */
#include "gallery_fixture.h"

#include <chrono>
#include <cmath>

#include <SDL.h>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/AppPrefs.h"
#include "app/EventCenter.h"
#include "app/PoolManager.h"
#include "app/SubPool.h"
#include "app/privacyPolicyMgr.h"
#include "content/ObjectsFullName.h"
#include "main/start/StartApp.h"
#include "platform/http.h"
#include "render_headless/render_headless.h"
#include "support/resource_root.h"

namespace gallerytest {

namespace {

using Tintora1::Album;
using Tintora1::SelectionPanelEnum;

// Set up in SetUpTestSuite and shared by the suite's tests. A failure there is kept as text and
// SetUp asserts that it is empty, so each test reports the reason instead of running without a
// server.
nginxtest::NginxServer* server = nullptr;
std::string serverError;
stdfs::path servedDir;

// Reads the environment at each call, so after ownBuiltInAlbums() it names the linked root. SetUp
// finds the pack beside this folder and so needs the original value, which TearDown puts back.
stdfs::path builtResources() {
    const char* env = std::getenv("TINTORA_RESOURCES");
    return env ? stdfs::path(env) : stdfs::path();
}

// Makes `dir` a folder that links every entry of `source`.
void mirror(const stdfs::path& source, const stdfs::path& dir) {
    // Links go one level deep: a subfolder becomes a single link, which unlinkPath opens up when
    // something below it has to change. create_symlink throws on a name that exists, so dir must
    // not hold one of source's names yet.
    stdfs::create_directories(dir);
    for (const auto& entry : stdfs::directory_iterator(source))
        stdfs::create_symlink(entry.path(), dir / entry.path().filename());
}

// Turns every linked folder along `relative` (under root) into a real folder of links, so a
// file in it can be replaced without touching what the links point at.
stdfs::path unlinkPath(const stdfs::path& root, const std::string& relative) {
    // For "Testing/Album4/images.json", the link Testing becomes a real folder of links, then the
    // link Album4 inside it does too. The last part is left alone and its path returned, so it may
    // still be a link to the source file.
    stdfs::path at = root;
    const stdfs::path rel(relative);
    for (auto it = rel.begin(); it != rel.end(); ++it) {
        at /= *it;
        if (std::next(it) == rel.end())
            break;
        if (stdfs::is_symlink(at) && stdfs::is_directory(at)) {
            // The target has to be read before the link is removed; remove() deletes the link
            // itself and leaves the folder it points at.
            const stdfs::path target = stdfs::read_symlink(at);
            stdfs::remove(at);
            mirror(target, at);
        } else {
            // Does nothing for a folder that is already real, so a second write beside an earlier
            // one keeps the earlier replacement. A missing folder is created.
            stdfs::create_directories(at);
        }
    }
    return at;
}

void writeUnder(const stdfs::path& root, const std::string& relative, const std::string& text) {
    const stdfs::path file = unlinkPath(root, relative);
    // Without this, opening a linked file for writing would follow the link and overwrite the
    // source document that other tests use.
    stdfs::remove(file);
    std::ofstream(file, std::ios::binary) << text;
}

// Gives null when the album has no strip for that panel or the strip is of another type.
const Tintora1::VHScrollRect* stripOf(const Album& album, SelectionPanelEnum panelEnum) {
    return dynamic_cast<const Tintora1::VHScrollRect*>(panelEnum == SelectionPanelEnum::Main
                                                           ? album.Main_Scroll_AlbumChildren.get()
                                                           : album.All_Scroll_AlbumChildren.get());
}

} // namespace

void GalleryTest::SetUpTestSuite() {
    std::string pattern = (stdfs::temp_directory_path() / "tintora-gallery-served-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        serverError = "no temporary folder";
        return;
    }
    // The root is a subfolder of the temporary folder; TearDownTestSuite removes its parent, which
    // takes both away.
    servedDir = stdfs::path(pattern) / "root";
    stdfs::create_directories(servedDir);
    server = new nginxtest::NginxServer(servedDir.string());
    server->start(serverError);
}

void GalleryTest::TearDownTestSuite() {
    delete server;
    server = nullptr;
    std::error_code ec;
    stdfs::remove_all(servedDir.parent_path(), ec);
}

const stdfs::path& GalleryTest::served() {
    return servedDir;
}

void GalleryTest::SetUp() {
    ASSERT_TRUE(serverError.empty()) << serverError;
    const stdfs::path pack = builtResources().parent_path() / "pack" / "merged";
    ASSERT_TRUE(stdfs::is_directory(pack)) << pack;
    std::error_code ec;
    // Has to come before the linking below, which throws on a name left by the previous test.
    // Removing a link leaves the pack itself untouched.
    for (const auto& entry : stdfs::directory_iterator(servedDir))
        stdfs::remove_all(entry.path(), ec);
    for (const auto& entry : stdfs::directory_iterator(pack))
        stdfs::create_symlink(entry.path(), servedDir / entry.path().filename());
    builtResources_ = builtResources().string();
    EventCenter::Clear();
    // A new recorder for each test, so hostCalls() counts from zero.
    bridge_ = std::make_shared<plat::RecordingAndroidBridge>();
    plat::setAndroidBridge(bridge_);
}

void GalleryTest::TearDown() {
    // The window was created on the app's engine, so it goes first. The app goes before the
    // preferences, and the global pointer to them is cleared before the object is destroyed.
    window_.reset();
    app_.reset();
    Tintora1::SetAppPrefs(nullptr);
    prefs_.reset();
    held_.reset();
    // The fetcher is shared by the process; the limits were saved only if start() ran with
    // Transport::Held.
    if (heldLimits_)
        plat::appFetcher().setLimits(*heldLimits_);
    heldLimits_.reset();
    plat::setAndroidBridge(nullptr);
    Tintora1::ObjectsFullName::ResetContentBases();
    EventCenter::Clear();
    setenv("TINTORA_RESOURCES", builtResources_.c_str(), 1);
    if (!resourceRoot_.empty()) {
        std::error_code ec;
        stdfs::remove_all(resourceRoot_, ec);
    }
}

void GalleryTest::writeServed(const std::string& relative, const std::string& text) {
    writeUnder(servedDir, relative, text);
}

void GalleryTest::removeServed(const std::string& relative) {
    // Deletes the link, or the file a test wrote in its place; the pack keeps its document.
    stdfs::remove(unlinkPath(servedDir, relative));
}

void GalleryTest::writeAdsConfig(bool adsOn, bool firstDay) {
    using Tintora1::SelectionPanel;
    const std::optional<std::string> key =
        SelectionPanel::AdsStateKey(SelectionPanel::BuildAdsFlavour(), SelectionPanel::BuildAdsVariant());
    ASSERT_TRUE(key) << "this build's store flavour has no advert switch";
    // The other stores' switches stay false, so adverts come on only if the app reads its own
    // member. For flavour oppo and variant 1, adsOn sets oppoAds1 and leaves oppoAds false.
    nlohmann::json hasAd = {{"huaweiAds", false}, {"huaweiAds1", false}, {"oppoAds", false},
                            {"oppoAds1", false},  {"vivoAds", false},    {"vivoAds1", false}};
    hasAd[*key] = adsOn;
    hasAd["isFirstDay"] = firstDay;
    writeServed("Testing/configads.json", nlohmann::json{{"isHasAd", hasAd}}.dump());
}

void GalleryTest::ownBuiltInAlbums() {
    resourceRoot_ = testsupport::makeLinkedResourceRoot("tintora-gallery-res", {});
    ASSERT_FALSE(resourceRoot_.empty());
    // The panel templates are copies; every other folder stays a link.
    for (const auto& entry : stdfs::directory_iterator(builtResources() / "UIPanelPrefabs"))
        stdfs::copy_file(entry.path(), resourceRoot_ / "UIPanelPrefabs" / entry.path().filename(),
                         stdfs::copy_options::overwrite_existing);
    // start() reads this variable when it builds the app, so the call has to come before start().
    setenv("TINTORA_RESOURCES", resourceRoot_.c_str(), 1);
}

void GalleryTest::writeBuiltIn(const std::string& relative, const std::string& text) {
    ASSERT_FALSE(resourceRoot_.empty()) << "call ownBuiltInAlbums() first";
    writeUnder(resourceRoot_, relative, text);
}

void GalleryTest::start(Transport transport) {
    std::string base;
    switch (transport) {
    case Transport::Https:
        base = server->baseUrl();
        break;
    case Transport::File:
        base = "file://" + servedDir.string() + "/";
        break;
    case Transport::Held: {
        // The held answer waits on the test, not on a clock: on a loaded machine the hold can
        // outlast the fetcher's stall and total limits, which would end it as a failure.
        heldLimits_ = plat::appFetcher().limits();
        plat::FetchLimits patient = *heldLimits_;
        patient.stallSeconds = 3600;
        patient.totalSeconds = 3600;
        plat::appFetcher().setLimits(patient);
        held_ = std::make_unique<HeldServer>(servedDir, heldPath_);
        std::string error;
        ASSERT_TRUE(held_->start(error)) << error;
        base = held_->baseUrl();
        break;
    }
    case Transport::Refused:
        // Relies on nothing listening on this loopback port, so that connections fail at once
        // instead of waiting for a timeout.
        base = "http://127.0.0.1:9/";
        break;
    }
    // Set before StartApp, so the app's first requests already go to the chosen address.
    ASSERT_TRUE(Tintora1::ObjectsFullName::SetContentBase(base));
    plat::appFetcher().setExtraCaFile(server->caFile());

    if (rendered_) {
        auto rendered = std::make_unique<tintora::test::RenderedApp>();
        ASSERT_TRUE(rendered->ok()) << "no offscreen renderer";
        app_ = std::move(rendered);
    } else {
        tintora::test::HeadlessApp::Options options;
        options.resourceRoot = builtResources().string();
        if (const char* env = std::getenv("TINTORA_RESOURCES"))
            options.resourceRoot = env;
        app_ = std::make_unique<tintora::test::HeadlessApp>(options);
    }
    if (windowWidth_ > 0) {
        plat::RendererOptions ro;
        ro.headless = true;
        ro.width = windowWidth_;
        ro.height = windowHeight_;
        ro.fitPortrait = true;
        window_ = plat::AppWindow::create(app_->engine(), ro);
        ASSERT_TRUE(window_) << "no offscreen window";
        // SDL's event queue belongs to the process: this drops what creating the window or an
        // earlier test left in it, so the polls below don't take it for input.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        // Events pushed by the sdl helpers wait in the queue until the next frame begins, so a
        // test has to step the app before it sees their effect.
        app_->engine().addFrameHook(plat::FramePhase::BeginFrame, [this] { window_->pollEvents(); });
        window_->pollEvents(); // the engine takes the drawing area's size at once
    }
    prefs_ = std::make_unique<plat::Prefs>((app_->dataDir() / "prefs.json").string());
    Tintora1::SetAppPrefs(prefs_.get());
    // Written before StartApp, so the app finds the consent already stored when it starts.
    if (privacyAccepted_)
        prefs_->setInt(Tintora1::privacyPolicyMgr::privacyKey, 1);
    // Finished downloads reach the app through this hook. Its id also records the state: zero or
    // more while answers are delivered, -1 while holdAnswers() keeps them back.
    fetcherPollHook_ = plat::pollFetcherEachFrame(app_->engine());
    Tintora1::RegisterAppComponents();
    gc_ = Tintora1::StartApp(app_->engine());
    ASSERT_TRUE(gc_);
    // Cache expiry asks the domestic server for its date; nothing here is about it.
    gc_->SetCacheExpiry(nullptr);
    panel_ = dynamic_cast<Tintora1::SelectionPanel*>(
        gc_->uIManager->GetPanel(Tintora1::PanelType::SelectionPanel));
    ASSERT_TRUE(panel_) << "the gallery was not pushed at start";
}

// Screen points count up from the bottom of the drawing area, SDL's count down from the top of the
// window. In an 800 by 500 window with a 281 wide area at x 259 and y 0, screen point (100, 120)
// becomes (359, 380).
std::pair<int, int> GalleryTest::windowPoint(plat::Vec2f screen) {
    const plat::PixelRect a = window_->renderer().area();
    return {static_cast<int>(std::floor(screen.x + a.x)),
            static_cast<int>(std::floor(window_->renderer().outputHeight() - a.y - screen.y))};
}

void GalleryTest::sdlMouseMove(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    // SDL copies the event into its queue, so the local one may go out of scope.
    SDL_PushEvent(&e);
}

void GalleryTest::sdlWheel(float stepsY, float stepsX) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    // The whole-number fields drop fractions: half a step gives y 0 and preciseY 0.5.
    e.wheel.y = static_cast<Sint32>(stepsY);
    e.wheel.x = static_cast<Sint32>(stepsX);
    e.wheel.preciseY = stepsY;
    e.wheel.preciseX = stepsX;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
}

void GalleryTest::sdlClick(int x, int y, int clicks) {
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        e.button.clicks = static_cast<Uint8>(clicks);
        SDL_PushEvent(&e);
        // Press and release each get a frame of their own, so the app sees the button held down
        // before it is let go.
        app_->step();
    }
}

// Tests the condition before the first step, so one that already holds costs no frame, and once
// more after the last: 600 frames allow 601 checks. The short sleep gives downloads real time,
// since stepped frames can run far faster than the network.
bool GalleryTest::waitFor(const std::function<bool()>& pred, int maxFrames) {
    for (int frame = 0; frame < maxFrames; ++frame) {
        if (pred())
            return true;
        app_->step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
}

bool GalleryTest::settle() {
    // Asks for 21 checks in a row with no request pending, and starts again from zero when one
    // appears, because an answer can lead to further requests a few frames later. An idle app
    // settles after 20 steps.
    int quiet = 0;
    return waitFor([&] {
        quiet = plat::appFetcher().pending() == 0 ? quiet + 1 : 0;
        return quiet > 20;
    });
}

void GalleryTest::goToPage(int page) {
    // Turns the page by event instead of by touch, then waits for the slide to end before
    // settling, as the new page may ask for pictures. The results of the waits are dropped, so a
    // test that depends on the page has to check it.
    EventCenter::Broadcast(EventDefine::ScrollViewRoll, page, std::string(Album::featuredName));
    waitFor([&] { return !pager().isSlide; });
    settle();
}

void GalleryTest::holdAnswers() {
    // With the hook gone, frames go on but downloads are not handed over. The assertions here and
    // in releaseAnswers() catch calls that are not paired.
    ASSERT_GE(fetcherPollHook_, 0) << "answers are already held";
    app_->engine().removeFrameHook(fetcherPollHook_);
    fetcherPollHook_ = -1;
}

void GalleryTest::releaseAnswers() {
    ASSERT_LT(fetcherPollHook_, 0) << "answers are not held";
    fetcherPollHook_ = plat::pollFetcherEachFrame(app_->engine());
}

Tintora1::Album* GalleryTest::album(const std::string& name) {
    std::shared_ptr<Album>* a = gc_->GetAlbumDict().find(name);
    return a ? a->get() : nullptr;
}

std::vector<std::string> GalleryTest::albumOrder() {
    std::vector<std::string> out;
    for (auto& [name, a] : gc_->GetAlbumDict())
        out.push_back(name);
    return out;
}

std::vector<std::string> GalleryTest::pageOrder() {
    std::vector<std::string> out;
    plat::GameObject& pages = pager().content()->gameObject();
    for (size_t i = 0; i < pages.childCount(); ++i) {
        // A page that matches no album stays in the list as "?", so positions still agree with the
        // pager's and a stray page shows up in the comparison.
        std::string name = "?";
        for (auto& [albumName, a] : gc_->GetAlbumDict())
            if (a && stripOf(*a, SelectionPanelEnum::All) ==
                         pages.child(i)->getComponent<Tintora1::VHScrollRect>())
                name = albumName;
        out.push_back(name);
    }
    return out;
}

std::vector<std::string> GalleryTest::rowOrder() {
    std::vector<std::string> out;
    plat::GameObject& rows = panel_->panel_Main_Scroll_AlbumParent->content()->gameObject();
    for (size_t i = 0; i < rows.childCount(); ++i) {
        std::string name = "?";
        // The strip sits inside its row, so the strip's parent is compared with the row, where
        // pageOrder() compares the page's own component.
        for (auto& [albumName, a] : gc_->GetAlbumDict())
            if (const Tintora1::VHScrollRect* strip = a ? stripOf(*a, SelectionPanelEnum::Main) : nullptr)
                if (strip->gameObject().parent() == rows.child(i))
                    name = albumName;
        out.push_back(name);
    }
    return out;
}

std::vector<std::string> GalleryTest::tabOrder() {
    std::vector<std::string> out;
    plat::GameObject& tabs = panel_->panel_All_Btn_Scroll->content()->gameObject();
    EXPECT_EQ(tabs.childCount(), panel_->List_StyleBtn.size()) << "every tab is in List_StyleBtn";
    for (size_t i = 0; i < panel_->List_StyleBtn.size(); ++i) {
        EXPECT_EQ(panel_->List_StyleBtn[i].get(), tabs.child(i)) << "List_StyleBtn[" << i << "] is tab " << i;
        std::string name = "?";
        // Tabs are matched through the panel's own lookup from album to button; a tab that belongs
        // to no album, such as an extra one, stays "?".
        for (auto& [albumName, a] : gc_->GetAlbumDict())
            if (panel_->TabButtonOf(albumName) == panel_->List_StyleBtn[i].get())
                name = albumName;
        out.push_back(name);
    }
    return out;
}

size_t GalleryTest::tilesInUse() {
    Tintora1::SubPool* pool =
        gc_->poolManager->FindPool(std::string(Tintora1::ObjectsFullName::item_Texture));
    // The pool also holds inactive tiles, which tilesMade() counts and this leaves out. No pool
    // yet counts as no tiles in both.
    size_t n = 0;
    for (plat::GameObject* o : pool ? pool->Objects() : std::vector<plat::GameObject*>{})
        if (o->activeSelf())
            ++n;
    return n;
}

size_t GalleryTest::tilesMade() {
    Tintora1::SubPool* pool =
        gc_->poolManager->FindPool(std::string(Tintora1::ObjectsFullName::item_Texture));
    return pool ? pool->Objects().size() : 0;
}

std::vector<std::string> GalleryTest::albumsShown(SelectionPanelEnum panelEnum) {
    std::vector<std::string> out;
    for (auto& [name, a] : gc_->GetAlbumDict())
        if (a && (panelEnum == SelectionPanelEnum::Main ? a->isAlubmShow_Main : a->isAlubmShow_All))
            out.push_back(name);
    return out;
}

// Looks among the album's own pictures, not its recommended ones. An item can be found while it
// has no tile object, so callers check TileObject() before using it.
Tintora1::TextureItem* GalleryTest::tile(const std::string& albumName, const std::string& picture) {
    Album* a = album(albumName);
    std::shared_ptr<Tintora1::TextureItem>* t = a ? a->Dict_TextureItem.find(picture) : nullptr;
    return t ? t->get() : nullptr;
}

std::string GalleryTest::spriteOf(const plat::GameObject* object) {
    const plat::UiImage* image = object ? object->getComponent<plat::UiImage>() : nullptr;
    return image ? image->spriteName() : std::string();
}

std::string GalleryTest::recordSprite(const std::string& record, bool on) {
    auto it = gc_->BtnImages().find(record);
    // A failed lookup returns a text in angle brackets, so a failing comparison prints what was
    // missing.
    if (it == gc_->BtnImages().end())
        return "<no record " + record + ">";
    const auto& sprite = on ? it->second.sprite_on : it->second.sprite_off;
    return sprite ? sprite->name() : std::string("<no sprite>");
}

// Counts by method name and ignores the arguments, from SetUp onwards.
size_t GalleryTest::hostCalls(const std::string& method) {
    size_t n = 0;
    for (const auto& call : bridge_->calls())
        if (call.member == method)
            ++n;
    return n;
}

} // namespace gallerytest
