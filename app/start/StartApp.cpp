/*
 * Brings the app up on an engine: registers component types, installs the service factories,
 * instantiates two canvases and finally adds the GlobalControl component. The factories go in
 * early because they must be in place before that component is created.
 */
#include "app/start/StartApp.h"

#include "app/SplashPanel.h"
#include "app/services/ServiceFactories.h"
#include "completion/CompletedPanel.h"
#include "gallery/GalleryComponents.h"
#include "gallery/LoadingItem.h"
#include "game/GamePanel.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace Tintora1 {

void RegisterAppComponents() {
    // The flag lasts for the whole process, so a second StartApp, even with another engine,
    // registers nothing twice.
    static bool done = false;
    if (done)
        return;
    done = true;
    plat::registerUiComponents();
    SplashPanel::Register();
    LoadingItem::Register();
    RegisterGalleryComponents();
    GamePanel::Register();
    CompletedPanel::Register();
    // The screens of gallery/, game/ and completion/ register here as they arrive:
    // SelectionPanel, TextureItem and the gallery widgets, GamePanel, CompletedPanel.
}

GlobalControl* StartApp(plat::Engine& engine) {
    RegisterAppComponents();
    InstallServiceFactories();

    // If the first canvas fails, the second is not tried; either failure returns null before a
    // GlobalControl exists.
    if (!engine.instantiateTemplate("Scenes/Canvas") ||
        !engine.instantiateTemplate("Scenes/GamePanelCanvas")) {
        plat::logError("StartApp: the scene content (Scenes/Canvas, Scenes/GamePanelCanvas) is missing");
        return nullptr;
    }
    plat::GameObject* holder = engine.createObject("GlobalControl");
    return holder->addComponent<GlobalControl>();
}

} // namespace Tintora1
