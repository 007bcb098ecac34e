/*
 * Holds the current selection and handles to a few UI objects for other code to set and fetch. The
 * constructor finds the loading indicator once; the popup, tile and panel are handed in through
 * setters. Textures loaded here come from the built-in resources, and the completed picture goes
 * to the global control instead of being kept here.
 */
#include "app/services/GameFieldManager.h"

#include "app/LoadingItem.h"
#include "app/SelectionHooks.h"
#include "app/WatchVideoPopup.h"
#include "app/services/GlobalControl.h"

#include "platform/log.h"
#include "platform/resources.h"

namespace Tintora1 {

GameFieldManager::GameFieldManager(GlobalControl* globalControl, plat::Engine& engine)
    : BaseManager(globalControl) {
    plat::GameObject* canvas = engine.find("GamePanelCanvas");
    // The canvas is tested before its child is searched, so a missing canvas and a missing child
    // reach the same error and leave item_Loading empty.
    plat::GameObject* loading = canvas ? canvas->findChild("item_Loading") : nullptr;
    if (!loading) {
        plat::logError("GameFieldManager: the scene has no GamePanelCanvas/item_Loading");
        return;
    }
    item_Loading = loading->getComponent<LoadingItem>();
    if (!item_Loading)
        plat::logError("GameFieldManager: GamePanelCanvas/item_Loading carries no LoadingItem");
}

UnlockableTile* GameFieldManager::GetselectedTextureItem() const {
    return selectedTextureItem.get();
}
void GameFieldManager::SetselectedTextureItem(UnlockableTile* textureItem) {
    selectedTextureItem = textureItem;
}
WatchVideoPopup* GameFieldManager::GetWatchVideoPopup() const {
    return watchVideoPopup.get();
}
void GameFieldManager::SetWatchVideoPopup(WatchVideoPopup* popup) {
    watchVideoPopup = popup;
}
HintRewardPanel* GameFieldManager::GetGamePanel() const {
    return curGamePanel.get();
}
void GameFieldManager::SetGamePanel(HintRewardPanel* gamePanel) {
    curGamePanel = gamePanel;
}
LoadingItem* GameFieldManager::GetLoadingItem() const {
    return item_Loading.get();
}
plat::GameObject* GameFieldManager::LoadingItemObject() const {
    // Goes through the component handle, so the result is also null when the scene object exists
    // but carries no LoadingItem.
    LoadingItem* item = item_Loading.get();
    return item ? &item->gameObject() : nullptr;
}

std::shared_ptr<plat::Texture> GameFieldManager::LoadBuiltInTexture(const std::string& path) {
    // Only .png is tried as an extension, since the bytes go straight to the PNG decoder; finding
    // no bytes gives null.
    auto bytes = plat::Resources::loadBytes(path, {".png"});
    return bytes ? plat::Texture::fromPng(*bytes, path) : nullptr;
}

void GameFieldManager::SetSelectedCompleteTexture(const std::string& TextureName) {
    // The result is assigned even when it is null, so a failed load replaces the previous picture
    // instead of leaving it in place.
    if (globalControl)
        globalControl->CompleteTexture = LoadBuiltInTexture(TextureName);
}

void GameFieldManager::GameFieldManagerClear() {
    // Gives up only this manager's shares: a screen still holding one of these pointers keeps its
    // object alive. The UI handles and the album catalogue are left untouched.
    selectedTextureInfo.reset();
    selectedHistoricalObject.reset();
    selectedLineDraft.reset();
}

} // namespace Tintora1
