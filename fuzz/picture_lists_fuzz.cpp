// The picture lists and the recommendation list merged into an album map, as the gallery
// merges the built-in lists and then the server's. Input: a picture list, a NUL byte, a
// recommendation list (no NUL: the recommendation list is empty text).
//
// The albums get a Main strip and an All page made in a windowless engine, the gallery's
// own tile factory, and a global control over a scratch resource root that holds only the
// tile template, so its object pool can lend the tile the parser places the others with.
// The maps must stay sound: every tile non-null and listed exactly once, a second merge of
// the same document adds nothing, a recommended tile belongs to the first album in map
// order that holds the picture.
#include "app/services/GlobalControl.h"
#include "app/services/JsonParserManager.h"
#include "content/Album.h"
#include "content/ObjectsFullName.h"
#include "fuzz/fuzz_support.h"
#include "gallery/TextureItem.h"
#include "platform/resources.h"
#include "platform/scene.h"
#include "platform/ui.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Tintora1::Album;
using Tintora1::AlbumDict;
using Tintora1::JsonParserManager;
using Tintora1::TextureItemDict;

constexpr const char* catalogue = R"({"AlbumCategory": [
    {"name": "精选", "folder": "Album0"}, {"name": "推荐", "folder": "Album1"},
    {"name": "Animals", "folder": "Album2"}, {"name": "Plants", "folder": "Album3"}]})";
// What "Plants" holds before the fuzzed list: pictures a recommendation list can name.
constexpr const char* plantsList = R"({"TextureItems": [
    {"name": "fern", "isLock": false, "isNew": false},
    {"name": "owl", "isLock": true, "isNew": true, "isPureVector": true, "isLoad": false}]})";

// The scratch resource root: the tile template and nothing else (the gallery screen and
// the other resources are missing, which the global control logs and goes on without).
std::string makeResourceRoot() {
    char name[] = "/tmp/tintora-fuzz-picture-lists-XXXXXX";
    if (!mkdtemp(name)) {
        std::perror("mkdtemp");
        std::abort();
    }
    const std::filesystem::path tile =
        std::filesystem::path(name) / (std::string(Tintora1::ObjectsFullName::item_Texture) + ".json");
    std::filesystem::create_directories(tile.parent_path());
    std::ofstream(tile) << R"({"name": "item_Texture", "rect": {"sizeDelta": [400, 400]}})";
    plat::Resources::setRoot(name);
    return name;
}

struct Rig {
    std::string folder = makeResourceRoot();
    plat::Engine engine{plat::EngineSettings{.fixedTimeStep = true}};
    Tintora1::GlobalControl* gc =
        engine.createObject("GlobalControl")->addComponent<Tintora1::GlobalControl>();
    JsonParserManager parser{gc, nullptr};
    struct Views {
        plat::ScrollRect* main = nullptr;
        plat::ScrollRect* all = nullptr;
    };
    std::vector<Views> views;

    Rig() {
        parser.SetTextureItemFactory(Tintora1::TextureItem::Factory());
        for (int i = 0; i < 4; ++i)
            views.push_back({makeView({0, 0.5f}, {1000, 400}), makeView({0, 1}, {1080, 900})});
    }

    // A scroll view whose content grows from the given edge, as the gallery's templates do.
    plat::ScrollRect* makeView(plat::Vec2f edge, plat::Vec2f size) {
        plat::GameObject* view = engine.createObject("view");
        view->transform().setSize({1080, 1920});
        plat::GameObject* content = engine.createObject("Content", view);
        content->transform().setAnchorMin(edge);
        content->transform().setAnchorMax(edge);
        content->transform().setPivot(edge);
        content->transform().setSize(size);
        auto* scroll = view->addComponent<plat::ScrollRect>();
        scroll->setContent(content);
        return scroll;
    }

    ~Rig() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

// Every tile of the map is non-null and its name is listed exactly once; the list names
// nothing else.
void checkTiles(const TextureItemDict& tiles, const std::vector<std::string>& names) {
    FUZZ_CHECK(names.size() == tiles.size());
    for (const auto& [name, tile] : tiles) {
        FUZZ_CHECK(tile != nullptr);
        FUZZ_CHECK(tile->textureInfoName == name);
        FUZZ_CHECK(std::count(names.begin(), names.end(), name) == 1);
    }
}

void checkAlbums(const AlbumDict& albums) {
    for (const auto& [name, album] : albums) {
        FUZZ_CHECK(album != nullptr);
        checkTiles(album->Dict_TextureItem, album->List_TextureInfoName);
        for (const auto& [picture, tile] : album->Dict_TextureItem)
            FUZZ_CHECK(tile->albumName == name);
        if (name == Album::featuredName || name == Album::recommendedName)
            FUZZ_CHECK(album->Dict_TextureItem.size() == 0);
        if (name != Album::recommendedName)
            FUZZ_CHECK(album->Dict_TextureItemRecommend.size() == 0);
    }
}

size_t tileCount(const AlbumDict& albums) {
    size_t n = 0;
    for (const auto& [name, album] : albums)
        n += album->Dict_TextureItem.size() + album->Dict_TextureItemRecommend.size();
    return n;
}

// Merges a picture list into one album; a failure comes with its reason.
void mergeList(Rig& rig, std::string_view json, Album& album) {
    std::string error;
    if (!rig.parser.ParseImagesData(json, album, &error))
        FUZZ_CHECK(!error.empty());
}

void mergeRecommendations(Rig& rig, std::string_view json, AlbumDict& albums) {
    std::string error;
    if (!rig.parser.ParseRecommenData(json, albums, &error))
        FUZZ_CHECK(!error.empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    static Rig rig;
    const char* text = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(data, 0, size);
    const size_t listSize = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : size;
    const std::string_view list(text, listSize);
    const std::string_view recommendations =
        nul ? std::string_view(text + listSize + 1, size - listSize - 1) : std::string_view();

    AlbumDict albums;
    FUZZ_CHECK(JsonParserManager::ParseAlbumData(catalogue, albums));
    size_t v = 0;
    for (auto& [name, album] : albums) {
        album->SetPanel_Main_Scroll_AlbumChildren(rig.views[v].main);
        album->SetPanel_All_Scroll_AlbumChildren(rig.views[v].all);
        ++v;
    }
    Album& animals = **albums.find("Animals");
    Album& plants = **albums.find("Plants");

    // The special albums take no pictures from any list.
    mergeList(rig, list, **albums.find(Album::featuredName));
    mergeList(rig, list, **albums.find(Album::recommendedName));
    mergeList(rig, list, animals);
    mergeList(rig, plantsList, plants);
    mergeList(rig, list, plants);
    checkAlbums(albums);

    // Merging the same lists again finds every picture there already.
    size_t before = tileCount(albums);
    mergeList(rig, list, animals);
    mergeList(rig, list, plants);
    FUZZ_CHECK(tileCount(albums) == before);
    checkAlbums(albums);

    Album& recommended = **albums.find(Album::recommendedName);
    mergeRecommendations(rig, recommendations, albums);
    checkAlbums(albums);
    checkTiles(recommended.Dict_TextureItemRecommend, recommended.List_TextureInfoRecommendName);
    // A recommended tile is made from the first album in map order holding the picture.
    for (const auto& [picture, tile] : recommended.Dict_TextureItemRecommend) {
        const Album* owner = nullptr;
        for (const auto& [name, album] : albums)
            if (!owner && album->Dict_TextureItem.contains(picture))
                owner = album.get();
        FUZZ_CHECK(owner != nullptr);
        FUZZ_CHECK(tile->albumName == owner->albumName);
        FUZZ_CHECK(tile->textureInfoFolderName == owner->albumFolderName);
    }

    before = tileCount(albums);
    mergeRecommendations(rig, recommendations, albums);
    FUZZ_CHECK(tileCount(albums) == before);
    checkTiles(recommended.Dict_TextureItemRecommend, recommended.List_TextureInfoRecommendName);
    return 0;
}
