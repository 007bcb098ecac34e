// GlobalControl.h — the app's single global object and the façade over its services.
//
// A behaviour on the scene object "GlobalControl". Its creation hook builds every service
// in a fixed order — object pool, catalogue parser, selection state, saved-progress store,
// resource loader, audio, host bridge, stored dates, localisation, panel stack (which
// pushes the gallery at once) — then loads the gallery's sprite lists. Screens, tiles and
// routines reach the services through the forwarding operations below; the services live
// as long as this object. A newer GlobalControl replaces an older one, whose object and
// screens are destroyed (the screens are exited first).
//
// It builds the services of content/ and progress/ itself (they sit below this layer);
// their forwarding operations are in GlobalControlServices.cpp. The one thing tests swap is
// the routine that starts on the first frame (SetCacheExpiry).
//
// The selection state holds the gallery's tile and the colouring screen through the
// interfaces they implement (SelectionHooks.h); see GameFieldManager.h.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/AdsManager.h"
#include "app/AudioManager.h"
#include "app/BtnImagesAsset.h"
#include "app/ImageRes.h"
#include "app/LocalizationManager.h"
#include "app/PanelType.h"
#include "app/PoolManager.h"
#include "app/Tintora1UIManager.h"
#include "app/services/GameFieldManager.h"
#include "platform/datetime.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/scene.h"

namespace Tintora1 {

class JsonParserManager;
class HistoricalManager;
class ResourceLoaderManager;
class PrefsManager;
class TextureInfo;
class HistoricalObject;
class Album;

class GlobalControl : public plat::Behaviour {
public:
    // The routine started on the first frame: cache expiry (ClearCacheRoutine) unless a test
    // puts a stand-in or none in its place before that frame.
    using FirstFrameRoutine = std::function<plat::Routine(GlobalControl&)>;
    void SetCacheExpiry(FirstFrameRoutine routine) { cacheExpiry_ = std::move(routine); }
    // Cache expiry against the build's content server with the stored dates (CacheExpiry.h).
    static plat::Routine ClearCacheRoutine(GlobalControl& gc);

    GlobalControl() = default;
    GlobalControl(const GlobalControl&) = delete;
    ~GlobalControl() override;

    // The current instance, null before creation and after it is gone.
    static GlobalControl* Instance();

    // --- button images ---
    const BtnImagesTable& BtnImages() const { return dict_BtnImagesAsset; }
    void SetBtnImages(BtnImagesTable table) { dict_BtnImagesAsset = std::move(table); }

    // --- object pool ---
    plat::GameObject* Spawn(const std::string& fullName, plat::GameObject* parent);
    void UnSpawn(plat::GameObject* go);
    void UnSpawnAll();
    void UnSpawnAll(const std::string& fullName);

    // --- catalogue and texture-info parser (defined in app/services/) ---
    std::shared_ptr<TextureInfo> ParseTextureInfo(std::string_view json);
    void ParseTextureInfoAsyn(std::string json, std::function<void(std::shared_ptr<TextureInfo>)> callBack);
    std::shared_ptr<HistoricalObject> ParseHistoricalObject(std::string_view json);
    bool ParseAlbumData(std::string_view json, AlbumDict& dict_Album);
    // False (logged) for a null album.
    bool ParseImagesData(std::string_view json, Album* album);
    bool ParseRecommenData(std::string_view json, AlbumDict& dict_Album);

    // --- selection state ---
    std::shared_ptr<TextureInfo> GetSelectedTextureInfo() const {
        return gameFieldManager->GetSelectedTextureInfo();
    }
    void SetSelectedTextureInfo(std::shared_ptr<TextureInfo> textureInfo) {
        gameFieldManager->SetSelectedTextureInfo(std::move(textureInfo));
    }
    std::shared_ptr<HistoricalObject> GetSelectedHistoricalObject() const {
        return gameFieldManager->GetSelectedHistoricalObject();
    }
    void SetSelectedHistoricalObject(std::shared_ptr<HistoricalObject> historicalObject) {
        gameFieldManager->SetSelectedHistoricalObject(std::move(historicalObject));
    }
    std::shared_ptr<plat::Texture> GetSelectedLineDarft() const {
        return gameFieldManager->GetSelectedLineDarft();
    }
    void SetSelectedLineDarft(std::shared_ptr<plat::Texture> selectedLineDraft) {
        gameFieldManager->SetSelectedLineDarft(std::move(selectedLineDraft));
    }
    UnlockableTile* GetselectedTextureItem() const { return gameFieldManager->GetselectedTextureItem(); }
    void SetselectedTextureItem(UnlockableTile* textureItem) {
        gameFieldManager->SetselectedTextureItem(textureItem);
    }
    WatchVideoPopup* GetWatchVideoPopup() const { return gameFieldManager->GetWatchVideoPopup(); }
    void SetWatchVideoPopup(WatchVideoPopup* watchVideoPopup) {
        gameFieldManager->SetWatchVideoPopup(watchVideoPopup);
    }
    HintRewardPanel* GetGamePanel() const { return gameFieldManager->GetGamePanel(); }
    void SetGamePanel(HintRewardPanel* gamePanel) { gameFieldManager->SetGamePanel(gamePanel); }
    LoadingItem* GetLoadingItem() const { return gameFieldManager->GetLoadingItem(); }
    // Loads the built-in texture at TextureName into CompleteTexture (none when missing).
    void SetSelectedCompleteTexture(const std::string& TextureName) {
        gameFieldManager->SetSelectedCompleteTexture(TextureName);
    }
    void GameFieldManagerClear() { gameFieldManager->GameFieldManagerClear(); }
    AlbumDict& GetAlbumDict() { return gameFieldManager->GetAlbumDict(); }

    // --- saved progress (defined in app/services/) ---
    bool SaveHistoricalObject(const std::string& textureInfoName, std::string_view json);
    void LoadHistoricalObject(std::string textureInfoName,
                              std::function<void(std::optional<std::string>)> callBack);
    void LoadAlbumAllTextureItemHistoricalObject(
        std::vector<std::string> textureInfoNames,
        std::function<void(std::map<std::string, std::optional<std::string>>)> callBack);
    bool SaveHistoricalColoring(const std::string& textureInfoName, const plat::Texture& texture2D);
    void LoadHistoricalColoring(std::string textureInfoName,
                                std::function<void(std::shared_ptr<plat::Texture>)> callBack);
    void LoadAllHistorical(std::function<void(std::vector<std::shared_ptr<HistoricalObject>>)> callBack);
    bool DeleteHistoricalObject(const std::string& textureInfoName);

    // --- downloads (defined in app/services/): one answer in a later frame, error text first ---
    using TextCallBack = std::function<void(const std::string& error, const std::string& text)>;
    using AlbumTextCallBack =
        std::function<void(const std::string& error, const std::string& text, Album* album)>;
    using TextureCallBack =
        std::function<void(const std::string& error, std::shared_ptr<plat::Texture> texture)>;
    using PureVectorCallBack =
        std::function<void(const std::string& error, const std::string& json, const std::string& svg,
                           const std::vector<uint8_t>& recolor)>;
    void LoadServerAlbumData(std::string path, TextCallBack callBack);
    void LoadServerTextureItem(std::string path, Album* album, AlbumTextCallBack callBack);
    void ServerLoadCompleteTexture(std::string path, TextureCallBack callBack);
    void LoadTextureInfo(std::string path_local, std::string path_Server, TextCallBack callBack);
    void LoadPureVectorTextureInfo(std::string path_json, std::string path_svg, std::string paht_recolor,
                                   PureVectorCallBack callBack);
    void LoadLineDarft(std::string path_local, std::string path_Server, TextureCallBack callBack);
    void LoadAdsState(std::string path, TextCallBack callBack);
    // A picture's data by its album folder and name: a pure-vector picture from its built-in
    // parts, else the server's JSON, SVG and recolour map, a raster one from its built-in or downloaded
    // texture-info document. The answer holds either an error text (download or reading) or the picture.
    using PictureCallBack =
        std::function<void(const std::string& error, std::shared_ptr<TextureInfo> picture)>;
    void LoadPicture(const std::string& folder, const std::string& name, bool isPureVector,
                     PictureCallBack callBack);

    // --- stored dates (defined in app/services/), local time ---
    plat::DateTime GetApplicationFirstLaunchDate();
    plat::DateTime GetLastClearCacheDate();
    void SetLastClearCacheDate(const plat::DateTime& dateTime);
    plat::DateTime GetTextureItemDate(std::string_view textureInfoName);
    // Drops the first-seen dates of pictures that no album of the album map lists; call it
    // only once every picture list has been merged, or live pictures start over as new.
    size_t PruneTextureItemDates();

    // --- panel stack ---
    void PushPanel(PanelType panelType) { uIManager->PushPanel(panelType); }
    void PopPanel() { uIManager->PopPanel(); }

    // --- audio ---
    void PlayBackgroundSound(const std::string& clipName) { audioManager->PlayBackgroundSound(clipName); }
    void SetAudioSwitch() { audioManager->SetAudioSwitch(); }
    void SetAudioMute() { audioManager->SetAudioMute(); }
    void SetAudioUnmute() { audioManager->SetAudioUnmute(); }
    bool GetIsAudioOn() const { return audioManager->GetIsAudioOn(); }

    // --- host activity: adverts only while isAds, privacy and exit always ---
    void AddBannerAds();
    // The screens' banner rule: the banner always, but only half the time in the overseas
    // build (defined in app/services/).
    void AddScreenBannerAds();
    void RemoveBannerAds();
    void InitIntAds();
    void ShowInt(const std::optional<std::string>& eventStr);
    void InitRewardVideo();
    void ShowRewardVideo(const std::optional<std::string>& eventStr);
    void GoPrivacy() { adsManager->GoPrivacy(); }
    void DoExit() { adsManager->DoExit(); }
    // First-day mode, memory only: false until set.
    void SetIsFirstDay(bool b) { adsManager->isFirstDay = b; }
    bool IsFirstDay() const { return adsManager->isFirstDay; }

    // --- localisation ---
    std::string GetLocalizationContent(const std::string& primaryKey) const {
        return localizationManager->GetLocalizationContent(primaryKey);
    }

    // --- host call-backs (the engine delivers them on the main thread) ---
    // After an unlock advert: closes the unlock popup and unlocks and opens the tile that
    // opened it. Both register themselves before the advert is asked for; when either is
    // gone the call is logged and dropped.
    void UnlockItem();
    // After a hint advert: adds hints on the colouring screen that asked for it (logged and
    // dropped when it is gone).
    void AddPromptProps();

    // --- preference store ---
    static constexpr const char* s_unlockedImages = "unlocked_images";
    static constexpr const char* s_listSeparator = "\n";
    // The pictures unlocked by adverts; a fresh list on every read.
    static std::vector<std::string> UnlockedImages();
    static void SetUnlockedImages(const std::vector<std::string>& value);
    // A stored list: every entry followed by one line feed; empty pieces are dropped on read.
    static std::vector<std::string> GetStringList(const std::string& key);
    // None leaves the stored value as it is; an empty list stores the empty string.
    static void SetStringList(const std::string& key, const std::optional<std::vector<std::string>>& list);
    static std::string GetString(const std::string& key);
    static void SetString(const std::string& key, const std::string& value);

    // Services, in declaration order; each lives as long as this object.
    std::shared_ptr<ImageRes> imageRes;
    PoolManager* poolManager = nullptr;
    JsonParserManager* jsonParserManager = nullptr;
    GameFieldManager* gameFieldManager = nullptr;
    HistoricalManager* historicalManager = nullptr;
    ResourceLoaderManager* resourceLoaderManager = nullptr;
    UIManager* uIManager = nullptr;
    AudioManager* audioManager = nullptr;
    AdsManager* adsManager = nullptr;
    PrefsManager* prefsManager = nullptr;
    LocalizationManager* localizationManager = nullptr;

    bool isAds = false;                             // adverts enabled (from the advert configuration)
    std::shared_ptr<plat::Texture> CompleteTexture; // finished-picture image of the picture being opened
    std::string cutlastClickBtn_AlbumName;          // album whose tab was pressed last
    bool lastBackKey = false;                       // the back key has asked to quit already

protected:
    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    // Runs the service's hook, keeps it, and logs that it is ready.
    template <class T> T* Keep(std::unique_ptr<T> service, T*& field, const char* name);

    BtnImagesTable dict_BtnImagesAsset;
    std::vector<std::unique_ptr<BaseManager>> services_; // in construction order
    FirstFrameRoutine cacheExpiry_ = ClearCacheRoutine;
};

} // namespace Tintora1
