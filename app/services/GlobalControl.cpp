/*
 * Builds the app's services when the scene object awakes, publishes that object as the current
 * instance, and answers calls from screens, tiles and host by passing them to those services.
 * services_ owns the services, while the public pointers are bare views into it, so the forwarding
 * calls need awake to have run. The first frame then starts the cache expiry routine, and later
 * frames watch the back key. Separately, small static helpers keep string lists in the preference
 * store as one joined string.
 */
#include "app/services/GlobalControl.h"

#include "app/AppPrefs.h"
#include "app/SelectionHooks.h"
#include "app/WatchVideoPopup.h"
#include "app/services/JsonParserManager.h"
#include "content/CacheExpiry.h"
#include "content/PrefsManager.h"
#include "content/ResourceLoaderManager.h"
#include "progress/HistoricalManager.h"

namespace Tintora1 {

namespace {

plat::Ref<GlobalControl> g_instance;

} // namespace

// Reads prefsManager at the moment of the call, so it has to run after awake; start meets this.
plat::Routine GlobalControl::ClearCacheRoutine(GlobalControl& gc) {
    return ClearCache(gc.prefsManager, &plat::appFetcher());
}

GlobalControl* GlobalControl::Instance() {
    return g_instance.get();
}

// std::vector leaves the order in which it destroys its elements open, hence the explicit loop.
GlobalControl::~GlobalControl() {
    // Later services may hold on to earlier ones: release them newest first.
    while (!services_.empty())
        services_.pop_back();
}

// The field and services_ are filled before Init runs, so a service's hook can already be reached
// through this object, as can the services kept before it. Later growth of services_ moves only
// the owning pointers, so raw and field stay valid.
template <class T> T* GlobalControl::Keep(std::unique_ptr<T> service, T*& field, const char* name) {
    T* raw = service.get();
    field = raw;
    services_.push_back(std::move(service));
    raw->Init();
    plat::logInfo(std::string("GlobalControl: ") + name + " ready");
    return raw;
}

void GlobalControl::awake() {
    // The newest instance wins: an earlier one leaves with its scene object.
    if (GlobalControl* earlier = Instance(); earlier && earlier != this) {
        // Its screens and its music go with it: they belong to its services.
        if (earlier->uIManager)
            earlier->uIManager->ReleasePanels();
        if (earlier->audioManager)
            earlier->audioManager->ReleaseSource();
        // When both instances sit on the same scene object, only the older component is destroyed;
        // destroying the object would take this new instance with it.
        if (&earlier->gameObject() == &gameObject())
            engine().destroy(earlier);
        else
            engine().destroy(&earlier->gameObject());
    }
    // Set before the services are built, so code they run that asks for Instance() gets this
    // object and not the one being replaced.
    g_instance = this;

    dict_BtnImagesAsset.clear();
    for (BtnImagesAsset& asset : BtnImagesAsset::LoadAll()) {
        if (dict_BtnImagesAsset.count(asset.btnName)) {
            plat::logError("GlobalControl: two BtnImagesAsset records are named " + asset.btnName +
                           "; the first is kept");
            continue;
        }
        // The key is a copy, because moving btnName out of the record would leave the stored
        // record without its own name.
        std::string name = asset.btnName;
        dict_BtnImagesAsset.emplace(std::move(name), std::move(asset));
    }

    plat::Engine& e = engine();
    Keep(std::make_unique<PoolManager>(this, e), poolManager, "PoolManager");
    Keep(std::make_unique<JsonParserManager>(this, this), jsonParserManager, "JsonParserManager");
    Keep(std::make_unique<GameFieldManager>(this, e), gameFieldManager, "GameFieldManager");
    Keep(std::make_unique<HistoricalManager>(this, this), historicalManager, "HistoricalManager");
    Keep(std::make_unique<ResourceLoaderManager>(this, this), resourceLoaderManager, "ResourceLoaderManager");
    Keep(std::make_unique<AudioManager>(this, e), audioManager, "AudioManager");
    Keep(std::make_unique<AdsManager>(this), adsManager, "AdsManager");
    Keep(std::make_unique<PrefsManager>(this, &AppPrefs()), prefsManager, "PrefsManager");
    Keep(std::make_unique<LocalizationManager>(this), localizationManager, "LocalizationManager");
    Keep(std::make_unique<UIManager>(this, e), uIManager, "UIManager");

    imageRes = ImageRes::Load();
}

// An empty function, as a test may set, starts nothing. A routine set after this point is not
// picked up.
void GlobalControl::start() {
    if (cacheExpiry_)
        startRoutine(cacheExpiry_(*this), "CacheExpiry");
}

void GlobalControl::update() {
    const plat::Input& in = engine().input();
    // lastBackKey latches on the first frame that sees the key: a press held for 30 frames asks to
    // quit once, not 30 times.
    if (in.keyHeld(plat::Key::Back) && !lastBackKey) {
        adsManager->ApplicationQuit();
        lastBackKey = in.keyHeld(plat::Key::Back);
    }
}

void GlobalControl::onDestroy() {
    // A replaced instance may be destroyed after the newer one has registered; the test keeps it
    // from clearing the newer one's reference.
    if (Instance() == this)
        g_instance.reset();
}

plat::GameObject* GlobalControl::Spawn(const std::string& fullName, plat::GameObject* parent) {
    return poolManager->Spawn(fullName, parent);
}

void GlobalControl::UnSpawn(plat::GameObject* go) {
    poolManager->UnSpawn(go);
}
void GlobalControl::UnSpawnAll() {
    poolManager->UnSpawnAll();
}
void GlobalControl::UnSpawnAll(const std::string& fullName) {
    poolManager->UnSpawnAll(fullName);
}

void GlobalControl::UnlockItem() {
    UnlockableTile* tile = GetselectedTextureItem();
    WatchVideoPopup* popup = GetWatchVideoPopup();
    if (!tile || !popup) {
        plat::logError("GlobalControl::UnlockItem: no selected tile or unlock popup");
        return;
    }
    // Both pointers were fetched above, so the tile in hand does not depend on what closing the
    // popup does to the selection state.
    popup->CloseButtonClick();
    tile->UnlockItem();
}

void GlobalControl::AddPromptProps() {
    HintRewardPanel* panel = GetGamePanel();
    if (!panel) {
        plat::logError("GlobalControl::AddPromptProps: no colouring screen registered");
        return;
    }
    panel->AddPromptProps();
}

void GlobalControl::AddBannerAds() {
    if (isAds)
        adsManager->AddBannerAds();
}

void GlobalControl::RemoveBannerAds() {
    if (isAds)
        adsManager->RemoveBannerAds();
}

void GlobalControl::InitIntAds() {
    if (isAds)
        adsManager->InitIntAds();
}

void GlobalControl::ShowInt(const std::optional<std::string>& eventStr) {
    if (isAds)
        adsManager->ShowInt(eventStr);
}

void GlobalControl::InitRewardVideo() {
    if (isAds)
        adsManager->InitRewardVideo();
}

void GlobalControl::ShowRewardVideo(const std::optional<std::string>& eventStr) {
    if (isAds)
        adsManager->ShowRewardVideo(eventStr);
}

std::vector<std::string> GlobalControl::UnlockedImages() {
    return GetStringList(s_unlockedImages);
}

void GlobalControl::SetUnlockedImages(const std::vector<std::string>& value) {
    SetStringList(s_unlockedImages, value);
}

std::vector<std::string> GlobalControl::GetStringList(const std::string& key) {
    const std::string stored = GetString(key);
    std::vector<std::string> list;
    const std::string separator = s_listSeparator;
    size_t start = 0;
    // With "a\nb\n" (size 4) the pieces start at 0 and 2, giving "a" and "b"; start then becomes
    // 4, finds an empty piece, drops it and moves to 5, which ends the loop. A last piece without
    // a line feed is still read.
    while (start <= stored.size()) {
        size_t end = stored.find(separator, start);
        if (end == std::string::npos)
            end = stored.size();
        if (end > start)
            list.push_back(stored.substr(start, end - start));
        start = end + separator.size();
    }
    return list;
}

void GlobalControl::SetStringList(const std::string& key,
                                  const std::optional<std::vector<std::string>>& list) {
    if (!list)
        return;
    std::string stored;
    // Entries are not escaped: {"a", "b"} is stored as "a\nb\n", but an entry that itself holds a
    // line feed comes back as two.
    for (const std::string& entry : *list)
        stored += entry + s_listSeparator;
    SetString(key, stored);
}

std::string GlobalControl::GetString(const std::string& key) {
    return AppPrefs().getString(key);
}

void GlobalControl::SetString(const std::string& key, const std::string& value) {
    AppPrefs().setString(key, value);
}

} // namespace Tintora1
