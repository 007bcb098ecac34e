// The gallery under every network fault of the table: the real gallery screen opens with its
// content bases at the faulting server, so the advert configuration, the server catalogue,
// the picture lists and every picture that lives only on the server fail. The gallery keeps
// its built-in albums, opens built-in pictures and drops a server picture's open without
// leaving the loading indicator up; relaunched over the same data directory once the server
// has healed, it shows what the server adds and opens the picture that failed.
#include "network_faults.h"

#include "app/AppPrefs.h"
#include "app/EventCenter.h"
#include "app/LoadingItem.h"
#include "app/Tintora1UIManager.h"
#include "content/Album.h"
#include "content/ContentAddress.h"
#include "content/ObjectsFullName.h"
#include "content/ResourceLoaderManager.h"
#include "gallery/SelectionPanel.h"
#include "gallery/TextureItem.h"
#include "gallery/TileView.h"
#include "gallery/VHScrollRect.h"
#include "model/TextureInfo.h"
#include "platform/fs.h"
#include "platform/render/text.h"
#include "platform/resources.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>

namespace contenttest {

namespace {

namespace stdfs = std::filesystem;
using Tintora1::Album;
using Tintora1::ContentAddress;
using Tintora1::GlobalControl;
using Tintora1::ResourceLoaderManager;
using Tintora1::SelectionPanel;
using Tintora1::TextureItem;
using Tintora1::TileView;
using Names = std::vector<std::string>;

constexpr const char* albumFolder = "Album3";
// A pure-vector picture the app does not carry: its line drawing was cached in an earlier
// run, its data comes from the server.
constexpr const char* serverPicture = "flowers_candy";
// A raster picture built in completely.
constexpr const char* builtInPicture = "flowers_row";
// What the healed server adds: one album of its own, one picture in the album above.
constexpr const char* extraAlbum = "新专辑";
constexpr const char* extraAlbumFolder = "AlbumNew";
constexpr const char* extraAlbumPicture = "new_one";
constexpr const char* extraPicture = "flowers_extra";

nlohmann::json builtInDocument(const std::string& path) {
    const std::optional<std::string> text = plat::Resources::loadText(path);
    return text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
}

// The built-in catalogue's album names and folders, in its order.
std::vector<std::pair<std::string, std::string>> builtInAlbums() {
    std::vector<std::pair<std::string, std::string>> out;
    const nlohmann::json doc = builtInDocument(std::string(Tintora1::ObjectsFullName::localAlbumConfig));
    if (doc.is_object() && doc.contains("AlbumCategory"))
        for (const auto& entry : doc["AlbumCategory"])
            out.emplace_back(entry.value("name", ""), entry.value("folder", ""));
    return out;
}

// The picture names of an album's built-in list, sorted.
Names builtInPictures(const std::string& folder) {
    Names out;
    const nlohmann::json doc = builtInDocument(ContentAddress::LocalImagesJson(folder));
    if (doc.is_object() && doc.contains("TextureItems"))
        for (const auto& entry : doc["TextureItems"])
            out.push_back(entry.value("name", ""));
    std::sort(out.begin(), out.end());
    return out;
}

// Some warning or error line holds every one of the texts.
bool logged(const plat::LogCapture& log, std::initializer_list<std::string> parts) {
    return std::any_of(log.lines().begin(), log.lines().end(), [&](const plat::LogCapture::Line& line) {
        return line.level != plat::LogLevel::Info &&
               std::all_of(parts.begin(), parts.end(), [&](const std::string& part) {
                   return line.text.find(part) != std::string::npos;
               });
    });
}

bool entered(const std::string& panel) {
    const auto& journal = FaultApp::panelJournal();
    return std::find(journal.begin(), journal.end(), "Enter " + panel) != journal.end();
}

// The real gallery of a running FaultApp, read the way a player sees it.
class Gallery {
public:
    explicit Gallery(FaultApp& app) : app_(app) {}

    SelectionPanel* panel() const {
        return dynamic_cast<SelectionPanel*>(
            app_.gc().uIManager->GetPanel(Tintora1::PanelType::SelectionPanel));
    }
    bool onTop() const { return panel() && app_.gc().uIManager->TopPanel() == panel(); }

    Album* album(const std::string& name) const {
        std::shared_ptr<Album>* a = app_.gc().GetAlbumDict().find(name);
        return a ? a->get() : nullptr;
    }
    TextureItem* tile(const std::string& albumName, const std::string& picture) const {
        Album* a = album(albumName);
        std::shared_ptr<TextureItem>* t = a ? a->Dict_TextureItem.find(picture) : nullptr;
        return t ? t->get() : nullptr;
    }
    Names pictures(const std::string& albumName) const {
        Names out;
        if (Album* a = album(albumName))
            for (auto& [name, t] : a->Dict_TextureItem)
                out.push_back(name);
        std::sort(out.begin(), out.end());
        return out;
    }

    Names albums() const {
        Names out;
        for (auto& [name, a] : app_.gc().GetAlbumDict())
            out.push_back(name);
        return out;
    }
    // The album of each pager page, Main row and tab button, in screen order.
    Names pages() const {
        return inOrder(panel()->panel_All_Scroll_AlbumParent->content()->gameObject(), [](const Album& a) {
            return a.All_Scroll_AlbumChildren ? &a.All_Scroll_AlbumChildren->gameObject() : nullptr;
        });
    }
    Names rows() const {
        return inOrder(panel()->panel_Main_Scroll_AlbumParent->content()->gameObject(), [](const Album& a) {
            return a.Main_Scroll_AlbumChildren ? a.Main_Scroll_AlbumChildren->gameObject().parent() : nullptr;
        });
    }
    Names tabs() const {
        Names out;
        for (const auto& tab : panel()->List_StyleBtn) {
            std::string name = "?";
            for (auto& [albumName, a] : app_.gc().GetAlbumDict())
                if (tab && panel()->TabButtonOf(albumName) == tab.get())
                    name = albumName;
            out.push_back(name);
        }
        return out;
    }

    // Every tile of every album, the recommended ones included.
    std::vector<TextureItem*> allTiles() const {
        std::vector<TextureItem*> out;
        for (auto& [name, a] : app_.gc().GetAlbumDict())
            for (auto* tiles : {&a->Dict_TextureItem, &a->Dict_TextureItemRecommend})
                for (auto& [picture, t] : *tiles)
                    out.push_back(t.get());
        return out;
    }

    // Jumps the pager to an album's page and lets the slide (and, with settle, the tiles'
    // requests) finish.
    bool goTo(const std::string& albumName, bool settle = true) {
        const Names order = albums();
        const auto at = std::find(order.begin(), order.end(), albumName);
        if (at == order.end())
            return false;
        EventCenter::Broadcast(EventDefine::ScrollViewRoll, static_cast<int>(at - order.begin()),
                               std::string(Album::featuredName));
        return app_.runUntil([&] { return !panel()->panel_All_Scroll_AlbumParent->isSlide; }, 600) &&
               (!settle || app_.runUntilQuiet());
    }

private:
    template <class ObjectOf> Names inOrder(plat::GameObject& container, ObjectOf objectOf) const {
        Names out;
        for (size_t i = 0; i < container.childCount(); ++i) {
            std::string name = "?";
            for (auto& [albumName, a] : app_.gc().GetAlbumDict())
                if (a && objectOf(*a) == container.child(i))
                    name = albumName;
            out.push_back(name);
        }
        return out;
    }

    FaultApp& app_;
};

// What a tile object shows.
struct TileLook {
    const plat::Texture* lineDraft = nullptr;
    const plat::Texture* coloring = nullptr;
    bool badge = false, completed = false, newIcon = false, lock = false;
    std::string progress;

    static TileLook of(plat::GameObject& tile) {
        const TileView view(&tile);
        const auto active = [&](const char* path) {
            plat::GameObject* o = tile.findChild(path);
            return o && o->activeSelf();
        };
        TileLook look;
        look.lineDraft = view.Texture(TileView::lineDraft).get();
        look.coloring = view.Texture(TileView::historicalColoring).get();
        look.badge = active(TileView::progressBg);
        look.completed = active(TileView::completed);
        look.newIcon = active(TileView::newIcon);
        look.lock = active(TileView::lockButton);
        if (plat::GameObject* o = tile.findChild(TileView::progressText))
            if (const auto* text = o->getComponent<plat::Text>())
                look.progress = text->text();
        return look;
    }
    bool operator==(const TileLook&) const = default;
};

// A folder for the data directory that both launches share.
struct DataRoot {
    stdfs::path path;
    DataRoot() {
        std::string pattern = (stdfs::temp_directory_path() / "tintora-gallery-fault-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~DataRoot() {
        std::error_code ec;
        if (!path.empty())
            stdfs::remove_all(path, ec);
    }
};

} // namespace

TEST_P(NetworkFaults, TheGalleryKeepsItsBuiltInAlbumsOpensBuiltInPicturesAndRecoversOnRelaunch) {
    const FaultCase& c = GetParam();
    DataRoot dataRoot;
    ASSERT_FALSE(dataRoot.path.empty());
    // The app goes before its data directory, however the test ends.
    struct AtExit {
        std::function<void()> run;
        ~AtExit() { run(); }
    } stopFirst{[this] { stopApp(); }};
    FaultApp::Options options;
    options.standInPanels = {"GamePanel", "CompletedPanel"}; // the real gallery
    options.dataRoot = dataRoot.path;
    // The privacy notice was accepted earlier, so nothing covers the gallery.
    options.beforeStart = [](const stdfs::path&) {
        Tintora1::AppPrefs().setInt("privacy", 1);
        // The cache was renewed after any date the server names, so expiry keeps the copy below.
        Tintora1::AppPrefs().setString("LastClearCacheDate", "2999-01-01 00:00:00");
        const std::string address = ContentAddress::LineDraft(albumFolder, serverPicture);
        std::ifstream in(packRoot() + "/" + address.substr(address.find("Testing/")), std::ios::binary);
        const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string error;
        ASSERT_FALSE(png.empty());
        ASSERT_TRUE(plat::fs::createFolders(ResourceLoaderManager::CacheFolder(), error)) << error;
        ASSERT_TRUE(plat::fs::writeText(ResourceLoaderManager::CacheFilePath(address), png, error)) << error;
    };
    FaultApp* app = &startApp(options);
    ASSERT_TRUE(app->started());

    // The server's catalogue lists one album more and its picture list of the album one
    // picture more than the built-in copies; both fault like everything else it serves.
    const auto pathOf = [&](const std::string& address) { return address.substr(baseUrl().size()); };
    const auto albumsBuiltIn = builtInAlbums();
    ASSERT_FALSE(albumsBuiltIn.empty());
    nlohmann::json catalogue = builtInDocument(std::string(Tintora1::ObjectsFullName::localAlbumConfig));
    catalogue["AlbumCategory"].push_back({{"name", extraAlbum}, {"folder", extraAlbumFolder}});
    server().put(pathOf(ContentAddress::AlbumConfig()), catalogue.dump());
    server().put(
        pathOf(ContentAddress::ImagesJson(extraAlbumFolder)),
        nlohmann::json{{"TextureItems", {{{"name", extraAlbumPicture}, {"isLock", false}, {"isNew", false}}}}}
            .dump());
    nlohmann::json pictureList = builtInDocument(ContentAddress::LocalImagesJson(albumFolder));
    pictureList["TextureItems"].push_back({{"name", extraPicture}, {"isLock", false}, {"isNew", false}});
    server().put(pathOf(ContentAddress::ImagesJson(albumFolder)), pictureList.dump());

    Names builtInNames, withExtra;
    std::string albumName;
    for (const auto& [name, folder] : albumsBuiltIn) {
        builtInNames.push_back(name);
        if (folder == albumFolder)
            albumName = name;
    }
    withExtra = builtInNames;
    withExtra.push_back(extraAlbum);
    // The player's own album closes the gallery whatever the servers do.
    builtInNames.push_back(Tintora1::SelectionPanel::MyPicturesAlbumName);
    withExtra.push_back(Tintora1::SelectionPanel::MyPicturesAlbumName);
    ASSERT_FALSE(albumName.empty());

    Gallery gallery(*app);
    ASSERT_TRUE(gallery.panel());
    GlobalControl& gc = app->gc();
    // Tiles are made once the advert configuration has answered. A catalogue that arrives
    // returns the pager to the featured page, so the jump waits for it; a failing one is
    // left to fail while the page's tiles and the tap below load.
    ASSERT_TRUE(app->runUntil([&] { return gallery.tile(albumName, builtInPicture); }));
    if (!c.failsText) {
        ASSERT_TRUE(app->runUntil([&] { return gallery.tile(extraAlbum, extraAlbumPicture); }));
    }
    ASSERT_TRUE(gallery.goTo(albumName, false));

    // A picture whose data comes from the server: the tap shows the indicator, the failure
    // is logged and takes it down again; nothing opens and the tile looks as it did.
    Tintora1::LoadingItem* loading = gc.GetLoadingItem();
    ASSERT_TRUE(loading);
    const std::vector<std::string> dataAddresses = {
        ContentAddress::TextureInfoJson(albumFolder, serverPicture),
        ContentAddress::TextureInfoSvg(albumFolder, serverPicture),
        ContentAddress::TextureInfoRecolor(albumFolder, serverPicture)};
    {
        SCOPED_TRACE(std::string("tapping ") + serverPicture);
        TextureItem* t = gallery.tile(albumName, serverPicture);
        ASSERT_TRUE(t && t->isPureVector);
        ASSERT_TRUE(app->runUntil(
            [&] { return t->TileObject() && t->isLineDarftLoaded && t->isHistoricalColoringLoaded; }));
        const TileLook before = TileLook::of(*t->TileObject());
        app->app().tap(tintora::test::HeadlessApp::centreOf(*t->TileObject()));
        EXPECT_TRUE(loading->gameObject().activeSelf()) << "the tap reached the tile";
        ASSERT_TRUE(app->runUntil([&] { return !loading->gameObject().activeSelf(); }))
            << "the loading indicator stays up";
        ASSERT_TRUE(app->runUntilQuiet());
        EXPECT_FALSE(loading->IsSpinning());
        EXPECT_TRUE(logged(app->log(), {dataAddresses.front()}));
        EXPECT_TRUE(logged(app->log(), {"TextureItem", serverPicture}));
        EXPECT_FALSE(entered("GamePanel"));
        EXPECT_TRUE(gallery.onTop());
        EXPECT_FALSE(gc.GetSelectedTextureInfo());
        ASSERT_TRUE(t->TileObject());
        EXPECT_TRUE(TileLook::of(*t->TileObject()) == before) << "the tile looks as it did";
        EXPECT_FALSE(t->textureInfo);
        EXPECT_TRUE(t->historicalObject) << "the tile can be tapped again";
    }

    {
        SCOPED_TRACE("under the fault");
        EXPECT_FALSE(gc.isAds) << "adverts stay off";
        EXPECT_FALSE(gc.IsFirstDay());
        // A body cut short under its own length is only another document to the catalogue,
        // so there the server's album list arrives; every other fault keeps the built-in one.
        const Names& expected = c.failsText ? builtInNames : withExtra;
        if (c.failsText) {
            EXPECT_TRUE(logged(app->log(), {ContentAddress::AdsState()}));
            EXPECT_TRUE(logged(app->log(), {ContentAddress::AlbumConfig()}));
        }
        EXPECT_EQ(gallery.albums(), expected);
        EXPECT_EQ(gallery.pages(), expected);
        EXPECT_EQ(gallery.rows(), expected);
        EXPECT_EQ(gallery.tabs(), expected);
        for (const auto& [name, folder] : albumsBuiltIn) {
            if (name == Album::featuredName || name == Album::recommendedName)
                continue;
            EXPECT_EQ(gallery.pictures(name), builtInPictures(folder))
                << name << " keeps its built-in pictures";
        }
        EXPECT_FALSE(gallery.album(Album::recommendedName)->Dict_TextureItemRecommend.empty());
        for (TextureItem* t : gallery.allTiles()) {
            EXPECT_FALSE(t->isLock) << t->textureInfoName;
            if (plat::GameObject* object = t->TileObject()) {
                EXPECT_FALSE(TileLook::of(*object).lock) << t->textureInfoName;
            }
        }
    }

    // The album's page: built-in line drawings show, server-only ones fail and are logged.
    const Names folderPictures = builtInPictures(albumFolder);
    std::vector<std::string> failedAddresses;
    for (const std::string& picture : folderPictures) {
        SCOPED_TRACE(picture);
        TextureItem* t = gallery.tile(albumName, picture);
        ASSERT_TRUE(t);
        const bool builtIn =
            picture == serverPicture ||
            plat::Resources::findFile(ContentAddress::LocalLineDraft(albumFolder, picture), {".png"})
                .has_value();
        plat::GameObject* object = t->TileObject();
        if (!object)
            continue; // below the screen
        EXPECT_EQ(t->isLineDarftLoaded, builtIn);
        EXPECT_EQ(TileLook::of(*object).lineDraft != nullptr, builtIn);
        if (!builtIn) {
            const std::string address = ContentAddress::LineDraft(albumFolder, picture);
            EXPECT_TRUE(logged(app->log(), {address})) << "the failed line drawing is logged";
            failedAddresses.push_back(address);
        }
    }
    EXPECT_FALSE(failedAddresses.empty()) << "some server-only line drawing was asked for";

    // A built-in picture still opens, and the gallery comes back when the screen is left.
    {
        SCOPED_TRACE(std::string("tapping ") + builtInPicture);
        TextureItem* t = gallery.tile(albumName, builtInPicture);
        ASSERT_TRUE(t && t->TileObject());
        ASSERT_TRUE(app->runUntil([&] { return t->isLineDarftLoaded && t->isHistoricalColoringLoaded; }));
        app->app().tap(tintora::test::HeadlessApp::centreOf(*t->TileObject()));
        ASSERT_TRUE(app->runUntil([] { return entered("GamePanel"); }, 600));
        ASSERT_TRUE(gc.GetSelectedTextureInfo());
        EXPECT_EQ(gc.GetSelectedTextureInfo()->Name, builtInPicture);
        EXPECT_FALSE(loading->gameObject().activeSelf());
        gc.PopPanel();
        gc.GameFieldManagerClear();
        ASSERT_TRUE(app->runUntil([&] { return gallery.onTop(); }, 600));
        ASSERT_TRUE(app->runUntilQuiet());
    }

    // Nothing of the failed downloads stayed in the cache.
    for (const std::vector<std::string>* addresses : {&std::as_const(failedAddresses), &dataAddresses})
        for (const std::string& address : *addresses)
            EXPECT_FALSE(plat::fs::fileExists(ResourceLoaderManager::CacheFilePath(address))) << address;

    // The back key works as on any gallery: nothing holds it, the run ends.
    EXPECT_FALSE(app->app().engine().quitRequested());
    app->app().pressKey(plat::Key::Back);
    EXPECT_TRUE(app->app().engine().quitRequested()) << "the back key is ignored";

    // Healed and started again over the same data directory.
    heal();
    const int dataAsked = server().requests(pathOf(dataAddresses.front()));
    FaultApp::Options again = options;
    again.beforeStart = nullptr;
    app = &startApp(again);
    ASSERT_TRUE(app->started());
    Gallery healed(*app);
    SCOPED_TRACE("healed, relaunched");
    ASSERT_TRUE(app->runUntil([&] {
        return healed.tile(extraAlbum, extraAlbumPicture) && healed.tile(albumName, extraPicture);
    })) << "the server's album and picture never came";
    ASSERT_TRUE(app->runUntilQuiet());
    EXPECT_EQ(healed.albums(), withExtra);
    EXPECT_EQ(healed.pages(), withExtra);
    EXPECT_EQ(healed.rows(), withExtra);
    EXPECT_EQ(healed.tabs(), withExtra);

    ASSERT_TRUE(healed.goTo(albumName));
    // The line drawings that failed come from the server now.
    for (const std::string& picture : folderPictures) {
        TextureItem* t = healed.tile(albumName, picture);
        ASSERT_TRUE(t);
        if (t->TileObject()) {
            EXPECT_TRUE(t->isLineDarftLoaded) << picture;
        }
    }
    TextureItem* t = healed.tile(albumName, serverPicture);
    ASSERT_TRUE(t && t->TileObject());
    ASSERT_TRUE(app->runUntil([&] { return t->isLineDarftLoaded && t->isHistoricalColoringLoaded; }));
    FaultApp::panelJournal().clear();
    app->app().tap(tintora::test::HeadlessApp::centreOf(*t->TileObject()));
    ASSERT_TRUE(app->runUntil([] { return entered("GamePanel"); })) << "the picture does not open";
    ASSERT_TRUE(app->gc().GetSelectedTextureInfo());
    EXPECT_EQ(app->gc().GetSelectedTextureInfo()->Name, serverPicture);
    EXPECT_TRUE(app->gc().GetSelectedTextureInfo()->IsPureVector);
    EXPECT_EQ(server().requests(pathOf(dataAddresses.front())), dataAsked + 1) << "downloaded afresh";
    EXPECT_FALSE(app->gc().GetLoadingItem()->gameObject().activeSelf());
}

} // namespace contenttest
