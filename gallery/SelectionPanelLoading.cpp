// SelectionPanel: loading the catalogue and the advert configuration, and the server's answers.
#include "app/PanelKit.h"
#include "gallery/SelectionPanel.h"

#include <charconv>

#include "app/AppPrefs.h"
#include "app/services/GlobalControl.h"
#include "content/Album.h"
#include "content/ContentAddress.h"
#include "content/ObjectsFullName.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/resources.h"

#ifndef TINTORA_ADS_FLAVOUR
// Fills the gallery in stages, each started by the answer to the one before. The built-in
// catalogue is parsed first and the advert configuration requested; its answer, good or bad, leads
// to the built-in picture lists and then to the request for the server catalogue. That answer in
// turn requests one picture list per album. The stages share dict_Album, which must be set before
// the callbacks can do anything, and the pair serverListsAwaited_ and serverListsWhole_, which
// decide whether old picture dates may be pruned at the end.
#define TINTORA_ADS_FLAVOUR "oppo"
#endif
#ifndef TINTORA_ADS_VARIANT
#define TINTORA_ADS_VARIANT "1"
#endif

namespace Tintora1 {

namespace {

constexpr const char* recommendationFolder = "Album9";

// A boolean member of an object, read strictly; false with the reason otherwise.
bool requiredFlag(const nlohmann::json& object, const std::string& key, bool& out, std::string& why) {
    auto it = object.find(key);
    if (it == object.end()) {
        why = "\"isHasAd\" has no \"" + key + "\"";
        return false;
    }
    std::string error;
    if (!plat::readJsonValue(*it, out, error)) {
        why = "\"isHasAd\"/\"" + key + "\": " + error;
        return false;
    }
    return true;
}

} // namespace

// Looks the flavour up by exact match. "oppo" with variant 0 gives "oppoAds"; with 1, or the -1 of
// an unreadable variant, it gives "oppoAds1". An unlisted flavour gives no key, which is not an
// error.
std::optional<std::string> SelectionPanel::AdsStateKey(std::string_view flavour, int variant) {
    struct Row {
        std::string_view flavour, variant0, otherVariants;
    };
    static constexpr Row keys[] = {
        {"huawei", "huaweiAds", "huaweiAds1"},
        {"oppo", "oppoAds", "oppoAds1"},
        {"vivo", "vivoAds", "vivoAds1"},
    };
    for (const Row& row : keys)
        if (row.flavour == flavour)
            return std::string(variant == 0 ? row.variant0 : row.otherVariants);
    return std::nullopt;
}

std::string_view SelectionPanel::BuildAdsFlavour() {
    return TINTORA_ADS_FLAVOUR;
}

int SelectionPanel::BuildAdsVariant() {
    const std::string_view text = TINTORA_ADS_VARIANT;
    int variant = 0;
    // from_chars stops at the first character that is not a digit and still reports success, so
    // "1b" would read as 1 without the check that end reached the end of the text.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), variant);
    // A variant that is not a number is some variant other than 0.
    if (ec != std::errc() || end != text.data() + text.size())
        return -1;
    return variant;
}

// With the key "oppoAds1", {"isHasAd": {"oppoAds1": true, "isFirstDay": false}} gives isAds true
// and isFirstDay false. A missing or unreadable flag rejects the whole document, with the reason
// in why, so the caller never gets a half-read state.
std::optional<SelectionPanel::AdsState>
SelectionPanel::ReadAdsState(std::string_view json, const std::optional<std::string>& key, std::string& why) {
    nlohmann::json document;
    if (!plat::parseJson(json, document, why)) {
        why = "not valid JSON: " + why;
        return std::nullopt;
    }
    if (!document.is_object()) {
        why = "not a JSON object but " + plat::describeJsonValue(document);
        return std::nullopt;
    }
    auto hasAd = document.find("isHasAd");
    if (hasAd == document.end() || !hasAd->is_object()) {
        why =
            hasAd == document.end() ? "no \"isHasAd\"" : "\"isHasAd\" is " + plat::describeJsonValue(*hasAd);
        return std::nullopt;
    }
    AdsState state;
    // Without a key isAds stays unset, which is different from false: ApplyAdsState then leaves
    // gc->isAds as it was.
    if (key) {
        bool isAds = false;
        if (!requiredFlag(*hasAd, *key, isAds, why))
            return std::nullopt;
        state.isAds = isAds;
    }
    if (!requiredFlag(*hasAd, "isFirstDay", state.isFirstDay, why))
        return std::nullopt;
    return state;
}

void SelectionPanel::LoadAlbumData() {
    GlobalControl* gc = Control();
    if (!gc)
        return;
    // Points at GlobalControl's own dictionary, so whatever the parsers merge later shows up here
    // too.
    dict_Album = &gc->GetAlbumDict();
    if (std::optional<std::string> text = plat::Resources::loadText(ObjectsFullName::localAlbumConfig))
        gc->ParseAlbumData(*text, *dict_Album);
    else
        plat::logError("SelectionPanel: the built-in catalogue " +
                       std::string(ObjectsFullName::localAlbumConfig) + " is missing");
    AddMyPicturesAlbum();
    InjectAlbumScroll();

    gc->LoadAdsState(ContentAddress::AdsState(), WhileAlive(*this, &SelectionPanel::LoadAdsStateCallBack));
}

// Every early return leaves the advert settings untouched and skips InitRewardVideo as well.
void SelectionPanel::ApplyAdsState(const std::string& error, const std::string& body) {
    GlobalControl* gc = Control();
    if (!gc)
        return;
    if (!error.empty()) {
        plat::logWarning("SelectionPanel: advert configuration: " + error + "; adverts and locks stay off");
        return;
    }
    std::string why;
    const std::optional<AdsState> state =
        ReadAdsState(body, AdsStateKey(BuildAdsFlavour(), BuildAdsVariant()), why);
    if (!state) {
        plat::logWarning("SelectionPanel: advert configuration cannot be used (" + why +
                         "); adverts and locks stay off");
        return;
    }
    if (state->isAds)
        gc->isAds = *state->isAds;
    gc->SetIsFirstDay(state->isFirstDay);
    // Tests the stored flag, not the answer, because the answer may carry no isAds for this
    // flavour. The check below keeps a second banner routine from starting beside a running one.
    if (gc->isAds) {
        gc->AddBannerAds();
        if (!IsBannerRefreshRunning())
            bannerRoutine = startRoutine(jishiBanner(), "jishiBanner");
    }
    gc->InitRewardVideo();
}

void SelectionPanel::LoadAdsStateCallBack(const std::string& error, const std::string& body) {
    GlobalControl* gc = Control();
    if (!gc || !dict_Album)
        return;
    // Tiles are made from here on: their locks depend on what the configuration said.
    ApplyAdsState(error, body);

    // The copies share ownership of the albums, so the parsing loop does not depend on the
    // dictionary staying unchanged under an iterator.
    std::vector<std::shared_ptr<Album>> albums;
    for (auto& [name, album] : *dict_Album)
        if (album)
            albums.push_back(album);
    for (const std::shared_ptr<Album>& album : albums) {
        const std::string path = ContentAddress::LocalImagesJson(album->albumFolderName);
        std::optional<std::string> text = path.empty() ? std::nullopt : plat::Resources::loadText(path);
        if (!text)
            continue; // its pictures come from the server only
        gc->ParseImagesData(*text, album.get());
    }
    // Until this is set, UpdateMyPictures makes no tiles for a finished import; the call that
    // follows picks up the pictures imported before now.
    tilesAllowed_ = true;
    LoadMyPictures();

    const std::optional<std::string> recommendation =
        plat::Resources::loadText(ContentAddress::LocalImagesJson(recommendationFolder));

    gc->LoadServerAlbumData(ContentAddress::AlbumConfig(),
                            WhileAlive(*this, &SelectionPanel::LoadServerAlbumDataCallBack));

    if (recommendation)
        gc->ParseRecommenData(*recommendation, *dict_Album);
    else
        plat::logInfo(std::string("SelectionPanel: no built-in recommendation list; \"") +
                      Album::recommendedName + "\" stays empty");
}

// On an error no picture list is requested, so no pruning follows either.
void SelectionPanel::LoadServerAlbumDataCallBack(const std::string& error, const std::string& albumData) {
    GlobalControl* gc = Control();
    if (!gc || !dict_Album)
        return;
    if (!error.empty()) {
        plat::logError("SelectionPanel: server catalogue: " + error + "; the built-in catalogue stays");
        return;
    }
    // A faulty catalogue is logged by the parser; what it merged before the fault stays.
    serverListsWhole_ = gc->ParseAlbumData(albumData, *dict_Album);
    // Starts the count afresh for this catalogue; the loop adds one for each list it requests.
    serverListsAwaited_ = 0;
    for (auto& [name, album] : *dict_Album) {
        // The player's own pictures are on no server.
        if (!album || album->albumFolderName == ContentAddress::importedFolderName)
            continue;
        std::string url = ContentAddress::ImagesJson(album->albumFolderName);
        // An album without an address gets no list, so the set is incomplete and pruning must not
        // run: it could drop dates that album still needs.
        if (url.empty()) {
            serverListsWhole_ = false;
            continue;
        }
        // Counted before the request goes out, so that its answer finds a count above zero to take
        // down.
        ++serverListsAwaited_;
        gc->LoadServerTextureItem(std::move(url), album.get(),
                                  WhileAlive(*this, &SelectionPanel::LoadServerTextureItemCallBack));
    }
    InjectAlbumScroll();
}

// A failed list still counts as answered. With three requested the count goes 3, 2, 1, 0, and the
// last answer prunes, in whatever order they arrive, unless the catalogue or one of the lists was
// faulty.
void SelectionPanel::LoadServerTextureItemCallBack(const std::string& error, const std::string& imagesData,
                                                   Album* album) {
    GlobalControl* gc = Control();
    if (!gc || !album)
        return;
    // The last list's dates and the pruning of the dates no list needs go out in one write.
    plat::Prefs::Batch oneWrite(AppPrefs());
    if (!error.empty()) {
        plat::logError("SelectionPanel: picture list of \"" + album->albumName + "\": " + error +
                       "; the album keeps its built-in pictures");
        serverListsWhole_ = false;
    } else if (!gc->ParseImagesData(imagesData, album)) {
        serverListsWhole_ = false;
    }
    if (serverListsAwaited_ > 0 && --serverListsAwaited_ == 0 && serverListsWhole_)
        gc->PruneTextureItemDates();
}

} // namespace Tintora1
