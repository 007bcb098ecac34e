#include "app/services/GameFieldManager.h"

#include "app/services/GlobalControl.h"

#include "platform/log.h"
#include "platform/resources.h"

namespace Tintora1 {

GameFieldManager::GameFieldManager(GlobalControl* globalControl, plat::Engine& engine)
    : BaseManager(globalControl) {
    plat::GameObject* canvas = engine.find("GamePanelCanvas");
    plat::GameObject* loading = canvas ? canvas->findChild("item_Loading") : nullptr;
    if (!loading) {
        plat::logError("GameFieldManager: the scene has no GamePanelCanvas/item_Loading");
        return;
    }
    // The indicator's class lives with the gallery; it is found here by its registered name.
    for (const auto& component : loading->components()) {
        if (plat::ComponentRegistry::typeName(*component) == "LoadingItem") {
            item_Loading = component.get();
            return;
        }
    }
    plat::logError("GameFieldManager: GamePanelCanvas/item_Loading carries no LoadingItem");
}

std::shared_ptr<plat::Texture> GameFieldManager::LoadBuiltInTexture(const std::string& path) {
    auto bytes = plat::Resources::loadBytes(path, {".png"});
    return bytes ? plat::Texture::fromPng(*bytes, path) : nullptr;
}

void GameFieldManager::SetSelectedCompleteTexture(const std::string& TextureName) {
    if (globalControl)
        globalControl->CompleteTexture = LoadBuiltInTexture(TextureName);
}

void GameFieldManager::GameFieldManagerClear() {
    selectedTextureInfo.reset();
    selectedHistoricalObject.reset();
    selectedLineDraft.reset();
}

} // namespace Tintora1
