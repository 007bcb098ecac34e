// GameFieldManager.h — the selection state: the picture being opened and a few
// long-lived UI objects.
//
// The picture, its progress record and its line drawing form one selection: whoever
// opens a picture sets them in that order before pushing the colouring or completed
// screen, and those screens clear them together when they release their resources.
//
// The UI objects are held as handles that know when their object is gone. The unlock popup
// and the loading indicator are classes of this layer; the gallery's tile and the colouring
// screen are reached through the interfaces they implement (SelectionHooks.h).
#pragma once

#include <memory>
#include <string>

#include "content/AlbumDict.h"
#include "model/BaseManager.h"
#include "platform/render.h"
#include "platform/scene.h"

class WatchVideoPopup;

namespace Tintora1 {

class TextureInfo;
class HistoricalObject;
class UnlockableTile;
class HintRewardPanel;
class LoadingItem;

class GameFieldManager : public BaseManager {
public:
    // Finds "GamePanelCanvas/item_Loading" and its LoadingItem (logged when missing).
    GameFieldManager(GlobalControl* globalControl, plat::Engine& engine);

    std::shared_ptr<TextureInfo> GetSelectedTextureInfo() const { return selectedTextureInfo; }
    void SetSelectedTextureInfo(std::shared_ptr<TextureInfo> textureInfo) {
        selectedTextureInfo = std::move(textureInfo);
    }
    std::shared_ptr<HistoricalObject> GetSelectedHistoricalObject() const { return selectedHistoricalObject; }
    void SetSelectedHistoricalObject(std::shared_ptr<HistoricalObject> historicalObject) {
        selectedHistoricalObject = std::move(historicalObject);
    }
    std::shared_ptr<plat::Texture> GetSelectedLineDarft() const { return selectedLineDraft; }
    void SetSelectedLineDarft(std::shared_ptr<plat::Texture> lineDraft) {
        selectedLineDraft = std::move(lineDraft);
    }

    // The tile that asked for an unlock advert, the unlock popup, the colouring screen that
    // asked for a hint advert and the loading indicator; each null once its object is gone.
    UnlockableTile* GetselectedTextureItem() const;
    void SetselectedTextureItem(UnlockableTile* textureItem);
    WatchVideoPopup* GetWatchVideoPopup() const;
    void SetWatchVideoPopup(WatchVideoPopup* popup);
    HintRewardPanel* GetGamePanel() const;
    void SetGamePanel(HintRewardPanel* gamePanel);
    LoadingItem* GetLoadingItem() const;
    // The loading indicator's object, null when the scene has none.
    plat::GameObject* LoadingItemObject() const;

    // Loads the built-in texture at TextureName into the global control's CompleteTexture
    // (none when missing).
    void SetSelectedCompleteTexture(const std::string& TextureName);
    // The built-in texture at a resource path, null when there is none.
    static std::shared_ptr<plat::Texture> LoadBuiltInTexture(const std::string& path);
    // Drops the selection (picture, progress record, line drawing).
    void GameFieldManagerClear();

    // The album catalogue for the run; the gallery fills and reorders this same map.
    AlbumDict& GetAlbumDict() { return dict_Album; }

private:
    AlbumDict dict_Album;
    std::shared_ptr<TextureInfo> selectedTextureInfo;
    std::shared_ptr<HistoricalObject> selectedHistoricalObject;
    std::shared_ptr<plat::Texture> selectedLineDraft;
    plat::Ref<UnlockableTile> selectedTextureItem;
    plat::Ref<WatchVideoPopup> watchVideoPopup;
    plat::Ref<HintRewardPanel> curGamePanel;
    plat::Ref<LoadingItem> item_Loading;
};

} // namespace Tintora1
