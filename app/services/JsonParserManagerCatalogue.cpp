// The catalogue operations of JsonParserManager: album catalogue, picture lists and the
// recommendation list merged into the album map, and the tiles' layout positions.
#include "app/services/JsonParserManager.h"

#include "app/AppPrefs.h"
#include "app/services/GlobalControl.h"
#include "content/ObjectsFullName.h"
#include "platform/json.h"
#include "platform/limits.h"
#include "platform/log.h"

#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Tintora1 {

namespace {

// Tile layout of the two presentations, local units of the strip's or page's content.
constexpr int mainStride = 400 + 30;     // tile size + gap along a Main strip
constexpr int mainFirst = 20 + 400 / 2;  // margin + half a tile
constexpr int allStride = 500 + 20;      // tile size + gap in the All grid
constexpr int allFirst = 30 + 500 / 2;   // margin + half a tile
constexpr int recommendRowStride = 480;  // the recommended album's smaller tiles sit closer
constexpr int featuredPageHeight = 2080; // room for the four special entries
// The recommended album's 400-unit tiles are centred where the 500-unit ones are, so they
// start 80 below the page's top; the same margin closes the page under its last row.
constexpr int recommendMargin = allFirst - 400 / 2;

// Reports a failed merge: one error line, the reason to the caller, false.
bool fail(const std::string& operation, const std::string& why, std::string* error) {
    plat::logError(operation + ": " + why);
    if (error)
        *error = why;
    return false;
}

// The array under `key` of a document; false with the reason when there is none.
bool documentArray(std::string_view json, const char* key, nlohmann::json& document,
                   const nlohmann::json*& array, std::string& why) {
    if (!plat::parseJson(json, document, why)) {
        why = "not valid JSON: " + why;
        return false;
    }
    if (!document.is_object() || !document.contains(key) || !document[key].is_array()) {
        why = std::string("no \"") + key + "\" array";
        return false;
    }
    array = &document[key];
    return true;
}

// A required member of an entry, read strictly.
template <class T> bool required(const nlohmann::json& entry, const char* key, T& out, std::string& why) {
    auto it = entry.find(key);
    if (it == entry.end()) {
        why = std::string("no \"") + key + "\"";
        return false;
    }
    std::string error;
    if (!plat::readJsonValue(*it, out, error)) {
        why = std::string("\"") + key + "\": " + error;
        return false;
    }
    return true;
}

// An optional boolean member; `out` keeps its default when the key is absent.
bool optionalFlag(const nlohmann::json& entry, const char* key, bool& out, std::string& why) {
    return !entry.contains(key) || required(entry, key, out, why);
}

// One entry of a picture list.
struct PictureEntry {
    std::string name;
    bool isLock = false;
    bool isNew = false;
    bool isPureVector = false;
    bool isLoad = true;     // picture lists: the "isLoad" value, default true
    bool hasIsLoad = false; // the recommendation list only asks whether the key is there
};

bool readPictureName(const nlohmann::json& entry, PictureEntry& out, std::string& why) {
    if (!entry.is_object()) {
        why = "not an object but " + plat::describeJsonValue(entry);
        return false;
    }
    return required(entry, "name", out.name, why);
}

bool readPictureFlags(const nlohmann::json& entry, bool readIsLoad, PictureEntry& out, std::string& why) {
    if (!required(entry, "isLock", out.isLock, why) || !required(entry, "isNew", out.isNew, why) ||
        !optionalFlag(entry, "isPureVector", out.isPureVector, why))
        return false;
    out.hasIsLoad = entry.contains("isLoad");
    return !readIsLoad || optionalFlag(entry, "isLoad", out.isLoad, why);
}

// A document past its entry limit is refused whole, before any tile is made; the gallery keeps
// what it had.
std::string tooMany(size_t count, const char* what, size_t limit) {
    return std::to_string(count) + " " + what + ", more than the limit of " + std::to_string(limit) +
           "; nothing merged";
}

std::string entryLabel(const char* key, size_t index) {
    return std::string(key) + "[" + std::to_string(index) + "]";
}

// The content object of a scroll view, null when the view or its content is gone.
plat::GameObject* contentOf(const plat::Ref<plat::ScrollRect>& scroll) {
    plat::ScrollRect* view = scroll.get();
    plat::RectTransform* content = view ? view->content() : nullptr;
    return content ? &content->gameObject() : nullptr;
}

void setContentSize(plat::GameObject* content, plat::Axis axis, int size) {
    if (content)
        content->transform().setSizeWithCurrentAnchors(axis, static_cast<float>(size));
}

// Height of an All page holding n tiles in two columns, with `extra` units of margins and header.
int allPageHeight(int n, int extra) {
    return (n / 2) * 500 + (n / 2) * 20 + (n % 2) * 520 + extra;
}

} // namespace

bool JsonParserManager::ParseAlbumData(std::string_view json, AlbumDict& dict_Album, std::string* error) {
    static const std::string op = "ParseAlbumData";
    nlohmann::json document;
    const nlohmann::json* entries = nullptr;
    std::string why;
    if (!documentArray(json, "AlbumCategory", document, entries, why))
        return fail(op, why, error);
    if (entries->size() > plat::limits::albums)
        return fail(op, tooMany(entries->size(), "albums", plat::limits::albums), error);
    for (size_t i = 0; i < entries->size(); ++i) {
        const nlohmann::json& entry = (*entries)[i];
        std::string name, folder;
        if (!entry.is_object())
            why = "not an object but " + plat::describeJsonValue(entry);
        if (!entry.is_object() || !required(entry, "name", name, why) ||
            !required(entry, "folder", folder, why))
            return fail(op, entryLabel("AlbumCategory", i) + ": " + why + "; merge stopped", error);
        if (dict_Album.contains(name))
            continue;
        dict_Album.insert(name, std::make_shared<Album>(AlbumCategory::Normal, name, folder));
    }
    return true;
}

std::optional<plat::Vec3f>
JsonParserManager::CaptureLocalPosition(plat::GameObject* parent, plat::Vec2f anchors, plat::Vec2f anchored) {
    if (!globalControl || !parent)
        return std::nullopt;
    plat::GameObject* tile = globalControl->Spawn(std::string(ObjectsFullName::item_Texture), parent);
    if (!tile)
        return std::nullopt;
    plat::RectTransform& rect = tile->transform();
    rect.setAnchorMin(anchors);
    rect.setAnchorMax(anchors);
    rect.setAnchoredPosition(anchored);
    const plat::Vec3f local = rect.localPosition();
    globalControl->UnSpawn(tile);
    return local;
}

bool JsonParserManager::ParseImagesData(std::string_view json, Album& album, std::string* error) {
    const std::string op = "ParseImagesData(" + album.albumName + ")";
    plat::GameObject* mainContent = contentOf(album.Main_Scroll_AlbumChildren);
    plat::GameObject* allContent = contentOf(album.All_Scroll_AlbumChildren);
    if (!mainContent || !allContent)
        return fail(op, "the album has no Main strip or All page to place tiles in; nothing merged", error);
    const bool featured = album.albumName == Album::featuredName;
    const bool recommended = album.albumName == Album::recommendedName;
    TextureItemFactory* factory = tileFactory_.get();
    // Each new tile stores its picture's first-seen date: one store write for the list, not one per name.
    plat::Prefs::Batch prefsWrites(AppPrefs());

    std::string stopped;
    if (!featured && !recommended) {
        if (!factory)
            return fail(op, "the parser was given no tile factory; nothing merged", error);
        nlohmann::json document;
        const nlohmann::json* entries = nullptr;
        std::string why;
        if (!documentArray(json, "TextureItems", document, entries, why))
            return fail(op, why, error);
        if (entries->size() > plat::limits::picturesPerList)
            return fail(op, tooMany(entries->size(), "pictures", plat::limits::picturesPerList), error);
        for (size_t i = 0; i < entries->size() && stopped.empty(); ++i) {
            const nlohmann::json& entry = (*entries)[i];
            PictureEntry e;
            if (!readPictureName(entry, e, why)) {
                stopped = entryLabel("TextureItems", i) + ": " + why;
                break;
            }
            if (album.Dict_TextureItem.contains(e.name))
                continue;
            if (!readPictureFlags(entry, true, e, why)) {
                stopped = entryLabel("TextureItems", i) + " \"" + e.name + "\": " + why;
                break;
            }
            TextureItemSpec spec{album.albumName, album.albumFolderName, e.name,   e.isLock,
                                 e.isNew,         e.isPureVector,        e.isLoad, mainContent,
                                 allContent,      StyleSort::MengMei};
            TileHandle item = factory->Create(spec);
            if (!item) {
                stopped = entryLabel("TextureItems", i) + " \"" + e.name + "\": the tile could not be made";
                break;
            }
            album.Dict_TextureItem.insert(e.name, std::move(item));
            if (e.isNew)
                album.List_TextureInfoName.insert(album.List_TextureInfoName.begin(), e.name);
            else
                album.List_TextureInfoName.push_back(e.name);
        }
    }

    // Every tile of the album is placed again: a new picture in front moves the others on.
    for (size_t i = 0; i < album.List_TextureInfoName.size(); ++i) {
        const TileHandle* item = album.Dict_TextureItem.find(album.List_TextureInfoName[i]);
        CatalogueTile* tile = item ? item->catalogue() : nullptr;
        if (!tile)
            continue;
        const int k = static_cast<int>(i);
        const plat::Vec2f mainAnchored{static_cast<float>(mainStride * k + mainFirst), 0};
        const plat::Vec2f allAnchored{static_cast<float>((k % 2) * allStride + allFirst),
                                      static_cast<float>(-(k / 2) * allStride - allFirst)};
        auto mainLocal = CaptureLocalPosition(mainContent, {0, 0.5f}, mainAnchored);
        auto allLocal = CaptureLocalPosition(allContent, {0, 1}, allAnchored);
        if (!mainLocal || !allLocal)
            return fail(op,
                        std::string("no tile object (") + std::string(ObjectsFullName::item_Texture) +
                            ") to place the tiles with; tiles are not placed",
                        error);
        tile->SetTextureItemPosition(mainAnchored, *mainLocal, allAnchored, *allLocal);
    }

    const int n = static_cast<int>(album.Dict_TextureItem.size());
    setContentSize(mainContent, plat::Axis::Horizontal, n * 400 + n * 30 + 10);
    if (featured)
        setContentSize(allContent, plat::Axis::Vertical, featuredPageHeight);
    else if (!recommended)
        setContentSize(allContent, plat::Axis::Vertical, allPageHeight(n, 440));

    if (!stopped.empty())
        return fail(op, stopped + "; merge stopped, the pictures before it stay", error);
    return true;
}

bool JsonParserManager::ParseRecommenData(std::string_view json, AlbumDict& dict_Album, std::string* error) {
    static const std::string op = "ParseRecommenData";
    std::shared_ptr<Album>* found = dict_Album.find(Album::recommendedName);
    if (!found || !*found)
        return fail(op,
                    std::string("the album map has no \"") + Album::recommendedName +
                        "\"; no recommended tile is made",
                    error);
    Album& r = **found;
    plat::GameObject* page = contentOf(r.All_Scroll_AlbumChildren);
    if (!page)
        return fail(op, "the recommended album has no All page to place tiles in; nothing merged", error);
    TextureItemFactory* factory = tileFactory_.get();
    if (!factory)
        return fail(op, "the parser was given no tile factory; nothing merged", error);
    plat::Prefs::Batch prefsWrites(AppPrefs());

    nlohmann::json document;
    const nlohmann::json* entries = nullptr;
    std::string why;
    if (!documentArray(json, "TextureItems", document, entries, why))
        return fail(op, why, error);
    if (entries->size() > plat::limits::picturesPerList)
        return fail(op, tooMany(entries->size(), "pictures", plat::limits::picturesPerList), error);
    // The list only selects pictures and gives their flags; entries after a faulty one are not used.
    std::vector<PictureEntry> list;
    std::string stopped;
    for (size_t i = 0; i < entries->size(); ++i) {
        PictureEntry e;
        if (!readPictureName((*entries)[i], e, why) || !readPictureFlags((*entries)[i], false, e, why)) {
            stopped =
                entryLabel("TextureItems", i) + (e.name.empty() ? "" : " \"" + e.name + "\"") + ": " + why;
            break;
        }
        list.push_back(std::move(e));
    }

    // Every picture of every album is looked up by name, so the work is linear in the pictures.
    std::unordered_map<std::string_view, std::vector<const PictureEntry*>> byName;
    for (const PictureEntry& e : list)
        byName[e.name].push_back(&e);
    int k = 0;
    for (auto& [albumName, album] : dict_Album) {
        if (!album)
            continue;
        for (auto& [pictureName, tile] : album->Dict_TextureItem) {
            const auto listed = byName.find(pictureName);
            if (listed == byName.end())
                continue;
            for (const PictureEntry* entry : listed->second) {
                const PictureEntry& e = *entry;
                if (r.Dict_TextureItemRecommend.contains(e.name))
                    continue;
                TextureItemSpec spec{
                    album->albumName, album->albumFolderName, e.name, e.isLock, e.isNew,
                    e.isPureVector,   !e.hasIsLoad,           page,   page,     static_cast<StyleSort>(k)};
                TileHandle item = factory->Create(spec);
                if (!item)
                    return fail(op, "the tile of \"" + e.name + "\" could not be made; merge stopped", error);
                r.Dict_TextureItemRecommend.insert(e.name, std::move(item));
                if (const CatalogueTile* own = tile.catalogue(); own && own->isNew) {
                    r.List_TextureInfoRecommendName.insert(r.List_TextureInfoRecommendName.begin(), e.name);
                } else {
                    r.List_TextureInfoRecommendName.push_back(e.name);
                    ++k;
                }
            }
        }
    }

    for (size_t i = 0; i < r.List_TextureInfoRecommendName.size(); ++i) {
        const TileHandle* item = r.Dict_TextureItemRecommend.find(r.List_TextureInfoRecommendName[i]);
        CatalogueTile* tile = item ? item->catalogue() : nullptr;
        if (!tile)
            continue;
        const int idx = static_cast<int>(i);
        const plat::Vec2f mainAnchored{static_cast<float>(mainStride * idx + mainFirst), 0};
        const plat::Vec2f allAnchored{static_cast<float>((idx % 2) * allStride + allFirst),
                                      static_cast<float>(-(idx / 2) * recommendRowStride - allFirst)};
        auto allLocal = CaptureLocalPosition(page, {0, 1}, allAnchored);
        if (!allLocal)
            return fail(op,
                        std::string("no tile object (") + std::string(ObjectsFullName::item_Texture) +
                            ") to place the tiles with; tiles are not placed",
                        error);
        tile->SetTextureItemPosition(mainAnchored, {0, 0, 0}, allAnchored, *allLocal);
    }
    // The page ends one margin under its last row: a height counted in the ordinary 520-unit
    // rows left the player scrolling into an empty page.
    const int rows = (static_cast<int>(r.Dict_TextureItemRecommend.size()) + 1) / 2;
    setContentSize(page, plat::Axis::Vertical, rows * recommendRowStride + recommendMargin);

    if (!stopped.empty())
        return fail(op, stopped + "; the entries before it were used", error);
    return true;
}

} // namespace Tintora1
