/*
 * Brings the app up in order: component types first, then the two scene templates, then the object
 * whose component is the global control. Later steps rest on earlier ones, so a missing template
 * ends the start with null before any global control exists.
 */
#include "main/start/StartApp.h"

#include "app/LoadingItem.h"
#include "app/SplashPanel.h"
#include "app/UIManager.h"
#include "app/UITest.h"
#include "app/opinionMgr.h"
#include "app/privacyPolicyMgr.h"
#include "app/services/JsonParserManager.h"
#include "completion/CompletedPanel.h"
#include "gallery/GalleryComponents.h"
#include "gallery/SelectionPanel.h"
#include "gallery/TextureItem.h"
#include "game/GamePanel.h"
#include "game/RecordingPanel.h"
#include "game/mesh.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace Tintora1 {

void RegisterAppComponents() {
    static bool done = false;
    // Set before the registrations run, the flag makes every later call return at once, so a
    // caller may register the types ahead of StartApp.
    if (done)
        return;
    done = true;
    plat::registerUiComponents();
    SplashPanel::Register();
    LoadingItem::Register();
    RegisterGalleryComponents();
    SelectionPanel::Register();
    GamePanel::Register();
    RecordingPanel::Register();
    mesh::Register();
    CompletedPanel::Register();
    privacyPolicyMgr::Register();
    opinionMgr::Register();
    // The layered window manager; it acts only in a scene that contains it.
    ::UIManager::Register();
    UIRoot::Register();
    UITest::Register();
}

GlobalControl* StartApp(plat::Engine& engine) {
    RegisterAppComponents();

    // The first failure stops the test, so the second template is not tried when the first is
    // missing.
    if (!engine.instantiateTemplate("Scenes/Canvas") ||
        !engine.instantiateTemplate("Scenes/GamePanelCanvas")) {
        plat::logError("StartApp: the scene content (Scenes/Canvas, Scenes/GamePanelCanvas) is missing");
        return nullptr;
    }
    // Created last because the control enters the gallery as it comes up, and needs the panels by
    // then.
    plat::GameObject* holder = engine.createObject("GlobalControl");
    GlobalControl* gc = holder->addComponent<GlobalControl>();
    // The catalogue's picture lists become the gallery's tiles.
    if (gc && gc->jsonParserManager)
        gc->jsonParserManager->SetTextureItemFactory(TextureItem::Factory());
    return gc;
}

} // namespace Tintora1
