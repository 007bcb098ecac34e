// GameFieldManager.h — the selection state: the picture being opened and a few
// long-lived UI objects.
//
// The picture, its progress record and its line drawing form one selection: whoever
// opens a picture sets them in that order before pushing the colouring or completed
// screen, and those screens clear them together when they release their resources.
//
// The UI objects belong to other subsystems (the gallery's tile, unlock popup and loading
// indicator, the colouring screen). They are held as handles that know when their object
// is gone, and typed at the caller, which includes the class's own header:
//   auto* item = gameFieldManager.GetLoadingItem();          // needs app/LoadingItem.h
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
class TextureItem;
class GamePanel;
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

    template <class T = TextureItem> T* GetselectedTextureItem() const {
        return dynamic_cast<T*>(selectedTextureItem.get());
    }
    template <class T = TextureItem> void SetselectedTextureItem(T* textureItem) {
        selectedTextureItem = static_cast<plat::Component*>(textureItem);
    }
    template <class T = ::WatchVideoPopup> T* GetWatchVideoPopup() const {
        return dynamic_cast<T*>(watchVideoPopup.get());
    }
    template <class T = ::WatchVideoPopup> void SetWatchVideoPopup(T* popup) {
        watchVideoPopup = static_cast<plat::Component*>(popup);
    }
    template <class T = GamePanel> T* GetGamePanel() const { return dynamic_cast<T*>(curGamePanel.get()); }
    template <class T = GamePanel> void SetGamePanel(T* gamePanel) {
        curGamePanel = static_cast<plat::Component*>(gamePanel);
    }
    template <class T = LoadingItem> T* GetLoadingItem() const {
        return dynamic_cast<T*>(item_Loading.get());
    }
    // The loading indicator's object, null when the scene has none.
    plat::GameObject* LoadingItemObject() const {
        return item_Loading ? &item_Loading->gameObject() : nullptr;
    }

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
    plat::Ref<plat::Component> selectedTextureItem;
    plat::Ref<plat::Component> watchVideoPopup;
    plat::Ref<plat::Component> curGamePanel;
    plat::Ref<plat::Component> item_Loading;
};

} // namespace Tintora1
