// The global control's forwarding to the services of model/, progress/ and content/. A service that
// this build could not make is logged and the request dropped.
#include "app/services/GlobalControl.h"
#include "app/services/JsonParserManager.h"
#include "content/Album.h"
#include "content/ContentAddress.h"
#include "content/PrefsManager.h"
#include "content/ResourceLoaderManager.h"
#include "platform/device.h"
#include "platform/log.h"
#include "progress/HistoricalManager.h"

namespace Tintora1 {

namespace {

// Hands the pointer back unchanged and only logs when it is null, so callers must still test the
// result. The name in what tells the log which operation was dropped.
template <class T> T* need(T* service, const char* what) {
    if (!service)
        plat::logError(std::string("GlobalControl::") + what + ": the service is not available");
    return service;
}

} // namespace

// The parser function is static, so this works without a parser service and needs no check through
// need.
std::shared_ptr<TextureInfo> GlobalControl::ParseTextureInfo(std::string_view json) {
    return JsonParserManager::ParseTextureInfo(json);
}

// When the service is missing, callBack is not called; the same holds for the other forwarding
// calls here that take a callback, so a caller must not count on an answer in that case.
void GlobalControl::ParseTextureInfoAsyn(std::string json,
                                         std::function<void(std::shared_ptr<TextureInfo>)> callBack) {
    if (auto* s = need(jsonParserManager, "ParseTextureInfoAsyn"))
        s->ParseTextureInfoAsyn(std::move(json), std::move(callBack));
}

std::shared_ptr<HistoricalObject> GlobalControl::ParseHistoricalObject(std::string_view json) {
    return JsonParserManager::ParseHistoricalObject(json);
}

void GlobalControl::AddScreenBannerAds() {
    // The random number is drawn only in the overseas build, thanks to the short circuit: 0.7
    // skips the banner, 0.3 goes on to AddBannerAds. There isAds still has the last word.
    if (plat::packageId() == ContentAddress::overseasPackageId && plat::randomValue() >= 0.5f)
        return;
    AddBannerAds();
}

bool GlobalControl::ParseAlbumData(std::string_view json, AlbumDict& dict_Album) {
    return JsonParserManager::ParseAlbumData(json, dict_Album);
}

bool GlobalControl::ParseImagesData(std::string_view json, Album* album) {
    // Tested before the service, since the parser takes the album by reference and a null one must
    // not be dereferenced.
    if (!album) {
        plat::logError("GlobalControl::ParseImagesData: no album");
        return false;
    }
    auto* s = need(jsonParserManager, "ParseImagesData");
    return s && s->ParseImagesData(json, *album);
}

bool GlobalControl::ParseRecommenData(std::string_view json, AlbumDict& dict_Album) {
    auto* s = need(jsonParserManager, "ParseRecommenData");
    return s && s->ParseRecommenData(json, dict_Album);
}

// False covers both a missing service and a save that the service reports as failed; only the log
// tells them apart. The other forwarding calls that return s && ... follow the same rule.
bool GlobalControl::SaveHistoricalObject(const std::string& textureInfoName, std::string_view json) {
    auto* s = need(historicalManager, "SaveHistoricalObject");
    return s && s->SaveHistoricalObject(textureInfoName, json);
}

void GlobalControl::LoadHistoricalObject(std::string textureInfoName,
                                         std::function<void(std::optional<std::string>)> callBack) {
    if (auto* s = need(historicalManager, "LoadHistoricalObject"))
        s->LoadHistoricalObject(std::move(textureInfoName), std::move(callBack));
}

void GlobalControl::LoadAlbumAllTextureItemHistoricalObject(
    std::vector<std::string> textureInfoNames,
    std::function<void(std::map<std::string, std::optional<std::string>>)> callBack) {
    if (auto* s = need(historicalManager, "LoadAlbumAllTextureItemHistoricalObject"))
        s->LoadAlbumAllTextureItemHistoricalObject(std::move(textureInfoNames), std::move(callBack));
}

bool GlobalControl::SaveHistoricalColoring(const std::string& textureInfoName,
                                           const plat::Texture& texture2D) {
    auto* s = need(historicalManager, "SaveHistoricalColoring");
    return s && s->SaveHistoricalColoring(textureInfoName, texture2D);
}

void GlobalControl::LoadHistoricalColoring(std::string textureInfoName,
                                           std::function<void(std::shared_ptr<plat::Texture>)> callBack) {
    if (auto* s = need(historicalManager, "LoadHistoricalColoring"))
        s->LoadHistoricalColoring(std::move(textureInfoName), std::move(callBack));
}

void GlobalControl::LoadAllHistorical(
    std::function<void(std::vector<std::shared_ptr<HistoricalObject>>)> callBack) {
    if (auto* s = need(historicalManager, "LoadAllHistorical"))
        s->LoadAllHistorical(std::move(callBack));
}

bool GlobalControl::DeleteHistoricalObject(const std::string& textureInfoName) {
    auto* s = need(historicalManager, "DeleteHistoricalObject");
    return s && s->DeleteHistoricalObject(textureInfoName);
}

void GlobalControl::LoadServerAlbumData(std::string path, TextCallBack callBack) {
    if (auto* s = need(resourceLoaderManager, "LoadServerAlbumData"))
        s->LoadServerAlbumData(std::move(path), std::move(callBack));
}

// The album travels as a bare pointer: it is not tested for null here, and this call takes no
// ownership of it.
void GlobalControl::LoadServerTextureItem(std::string path, Album* album, AlbumTextCallBack callBack) {
    if (auto* s = need(resourceLoaderManager, "LoadServerTextureItem"))
        s->LoadServerTextureItem(std::move(path), album, std::move(callBack));
}

void GlobalControl::ServerLoadCompleteTexture(std::string path, TextureCallBack callBack) {
    if (auto* s = need(resourceLoaderManager, "ServerLoadCompleteTexture"))
        s->ServerLoadCompleteTexture(std::move(path), std::move(callBack));
}

void GlobalControl::LoadTextureInfo(std::string path_local, std::string path_Server, TextCallBack callBack) {
    if (auto* s = need(resourceLoaderManager, "LoadTextureInfo"))
        s->LoadTextureInfo(std::move(path_local), std::move(path_Server), std::move(callBack));
}

void GlobalControl::LoadPureVectorTextureInfo(std::string path_json, std::string path_svg,
                                              std::string paht_recolor, PureVectorCallBack callBack) {
    if (auto* s = need(resourceLoaderManager, "LoadPureVectorTextureInfo"))
        s->LoadPureVectorTextureInfo(std::move(path_json), std::move(path_svg), std::move(paht_recolor),
                                     std::move(callBack));
}

void GlobalControl::LoadLineDarft(std::string path_local, std::string path_Server, TextureCallBack callBack) {
    if (auto* s = need(resourceLoaderManager, "LoadLineDarft"))
        s->LoadLineDarft(std::move(path_local), std::move(path_Server), std::move(callBack));
}

namespace {
// A picture whose documents do not make a picture must not stay broken until the next cache
// clearing: its cached copies go, so the next open downloads them again.
void forgetCachedPicture(const std::string& folder, const std::string& name, bool isPureVector) {
    // Takes the same folder, name and kind as LoadPicture, because the addresses built from them
    // must match the ones the download used; otherwise the broken copies would stay cached.
    plat::logWarning("LoadPicture: " + folder + "/" + name +
                     " cannot be read; its cached copies are removed and downloaded again next time");
    ResourceLoaderManager::DropCached(ContentAddress::TextureInfoJson(folder, name));
    // A pure-vector picture is read from three documents together, and a failed read does not say
    // which one is bad, so all three go.
    if (isPureVector) {
        ResourceLoaderManager::DropCached(ContentAddress::TextureInfoSvg(folder, name));
        ResourceLoaderManager::DropCached(ContentAddress::TextureInfoRecolor(folder, name));
    }
}
} // namespace

// A pure-vector picture is tried from its built-in parts first and from the server second; for a
// raster one, both addresses go to LoadTextureInfo in a single request. Either way callBack gets
// an empty error with a picture, or an error text with null. The strings are captured by value,
// since the answers arrive after this call has returned.
void GlobalControl::LoadPicture(const std::string& folder, const std::string& name, bool isPureVector,
                                PictureCallBack callBack) {
    if (isPureVector) {
        // Shared by the built-in and the server path, so both judge a picture by the same rules.
        // It captures only the name and therefore does not depend on this object still existing.
        auto read = [name](const std::string& json, const std::string& svg,
                           const std::vector<uint8_t>& recolor, std::string& why) {
            std::shared_ptr<TextureInfo> picture =
                TextureInfo::CreatePureVector(name, json, svg, recolor, true, &why);
            // Callers tell failure by a non-empty error text, so a null picture must not leave
            // with an empty one.
            if (!picture && why.empty())
                why = "the picture cannot be read";
            return picture;
        };
        // Holds a bare this, so it may be called only while the global control is known to exist;
        // the built-in answer below checks that first. The callback comes in as a parameter, so it
        // is handed over only if the server is really needed.
        auto fromServer = [this, folder, name, read](PictureCallBack done) {
            LoadPureVectorTextureInfo(
                ContentAddress::TextureInfoJson(folder, name), ContentAddress::TextureInfoSvg(folder, name),
                ContentAddress::TextureInfoRecolor(folder, name),
                [read, folder, name, done = std::move(done)](const std::string& error,
                                                             const std::string& json, const std::string& svg,
                                                             const std::vector<uint8_t>& recolor) {
                    // A failed download leaves the cache alone; only documents that arrived and
                    // could not be read are dropped.
                    if (!error.empty())
                        return done(error, nullptr);
                    std::string why;
                    std::shared_ptr<TextureInfo> picture = read(json, svg, recolor, why);
                    if (!picture)
                        forgetCachedPicture(folder, name, true);
                    done(picture ? std::string() : why, picture);
                });
        };
        // A picture that ships with the app plays without a server; any other (or a built-in
        // copy that does not read) comes from the server and its cache.
        auto* loader = need(resourceLoaderManager, "LoadPicture");
        // Without a loader neither source can be asked, so the request ends here and callBack is
        // not called.
        if (!loader)
            return;
        // Tracks the object across the wait for the built-in answer, during which a newer
        // GlobalControl may replace and destroy it.
        const plat::Ref<GlobalControl> self(this);
        // The answer lambda is mutable because it moves callBack on to the server path; a const
        // closure could only copy it.
        loader->LoadBuiltInPureVector(
            ContentAddress::LocalPureVectorJson(folder, name),
            ContentAddress::LocalPureVectorSvg(folder, name),
            ContentAddress::LocalPureVectorRecolor(folder, name),
            [self, name, read, fromServer, callBack = std::move(callBack)](
                const std::string& error, const std::string& json, const std::string& svg,
                const std::vector<uint8_t>& recolor) mutable {
                // An error here means the built-in parts did not load, which is normal for a
                // picture that does not ship with the app, so it goes to the server without a log
                // line. Parts that load but do not read are logged first.
                if (error.empty()) {
                    std::string why;
                    if (std::shared_ptr<TextureInfo> picture = read(json, svg, recolor, why))
                        return callBack(std::string(), picture);
                    plat::logWarning("GlobalControl::LoadPicture " + name + ": the built-in copy: " + why);
                }
                // Must come before fromServer, which uses this. The caller still gets an answer,
                // with an error text, when the object has gone.
                if (!self.get())
                    return callBack("no global control", nullptr);
                fromServer(std::move(callBack));
            });
        return;
    }
    // This answer needs no reference to the global control: it uses only captured values and
    // static functions, so it still works if the object is replaced meanwhile.
    LoadTextureInfo(
        ContentAddress::LocalTextureInfoJson(folder, name), ContentAddress::TextureInfoJson(folder, name),
        [folder, name, callBack = std::move(callBack)](const std::string& error, const std::string& json) {
            if (!error.empty())
                return callBack(error, nullptr);
            std::shared_ptr<TextureInfo> picture = JsonParserManager::ParseTextureInfo(json);
            // The answer does not say whether the document was built in or downloaded, so the
            // cached download is dropped in both cases.
            if (!picture)
                forgetCachedPicture(folder, name, false);
            callBack(picture ? std::string() : "the texture-info document cannot be read", picture);
        });
}

// Only delivers the document's text; isAds is not changed here, so the caller has to act on the
// answer.
void GlobalControl::LoadAdsState(std::string path, TextCallBack callBack) {
    if (auto* s = need(resourceLoaderManager, "LoadAdsState"))
        s->LoadAdsState(std::move(path), std::move(callBack));
}

// The stored dates answer "now" when the store's service is missing, as a first run would.
plat::DateTime GlobalControl::GetApplicationFirstLaunchDate() {
    auto* s = need(prefsManager, "GetApplicationFirstLaunchDate");
    return s ? s->GetApplicationFirstLaunchDate() : plat::DateTime::now();
}

// With "now" as the fallback, the time since the last clearing comes out as about zero, so a
// missing store does not make the cache look old.
plat::DateTime GlobalControl::GetLastClearCacheDate() {
    auto* s = need(prefsManager, "GetLastClearCacheDate");
    return s ? s->GetLastClearCacheDate() : plat::DateTime::now();
}

void GlobalControl::SetLastClearCacheDate(const plat::DateTime& dateTime) {
    if (auto* s = need(prefsManager, "SetLastClearCacheDate"))
        s->SetLastClearCacheDate(dateTime);
}

plat::DateTime GlobalControl::GetTextureItemDate(std::string_view textureInfoName) {
    auto* s = need(prefsManager, "GetTextureItemDate");
    return s ? s->GetTextureItemDate(textureInfoName) : plat::DateTime::now();
}

// Collects the names still listed in the albums and lets the store compare its dates against them.
// An empty album map yields an empty set, in which no picture counts as listed, hence the need to
// merge the picture lists first.
size_t GlobalControl::PruneTextureItemDates() {
    auto* s = need(prefsManager, "PruneTextureItemDates");
    if (!s)
        return 0;
    // std::less<> permits lookups by string_view without building a string. Being a set, it holds
    // a picture listed in several albums once.
    std::set<std::string, std::less<>> listed;
    for (const auto& [albumName, album] : GetAlbumDict()) {
        if (!album)
            continue;
        // Both maps count: a picture found only among an album's recommended ones is still live
        // and must keep its date. The list holds pointers, so neither map is copied.
        for (const TextureItemDict* tiles : {&album->Dict_TextureItem, &album->Dict_TextureItemRecommend})
            for (const auto& [name, tile] : *tiles)
                listed.insert(name);
    }
    return s->PruneTextureItemDates(listed);
}

} // namespace Tintora1
