/*
 * Gives panels their default lifecycle by showing and hiding one canvas group. awake secures that
 * group, PanelInit stores the control and the stack, and the enter, pause, resume and exit hooks
 * go through SetShown. Pausing and exiting also run RecyclingResources, which is empty here, as is
 * GoBack, for subclasses to fill.
 */
#include "app/BasePanel.h"

#include <string>

#include "app/services/GlobalControl.h"
#include "platform/log.h"

namespace Tintora1 {

void BasePanel::PanelInit(GlobalControl* gc, UIManager* stack) {
    globalControl = gc;
    uIManager = stack;
}

void BasePanel::awake() {
    plat::CanvasGroup* group = gameObject().getComponent<plat::CanvasGroup>();
    if (!group)
        group = gameObject().addComponent<plat::CanvasGroup>();
    canvasGroup = group;
}

GlobalControl* BasePanel::Control() const {
    return globalControl ? globalControl : GlobalControl::Instance();
}

plat::GameObject* BasePanel::BuildOverlay(const char* name, const char* templatePath) {
    plat::GameObject* overlayCanvas = engine().find("/GamePanelCanvas");
    plat::GameObject* overlay = overlayCanvas ? overlayCanvas->findChild(name) : nullptr;
    if (overlayCanvas && !overlay) {
        overlay = engine().instantiateTemplate(templatePath, overlayCanvas);
        if (overlay) {
            // The child lookup above goes by this name, so without the renaming a later call could
            // miss this overlay and build a second one.
            overlay->setName(name);
            overlay->setAsFirstSibling();
        }
    }
    if (!overlay)
        plat::logError(std::string(name) + ": no overlay GamePanelCanvas/" + name + " (scene or template " +
                       templatePath + " missing)");
    return overlay;
}

void BasePanel::update() {
    if (engine().input().keyDown(plat::Key::Back))
        GoBack();
}

void BasePanel::SetShown(bool shown) {
    // Opacity and input change together because IsOnTop reads both; with the group gone this does
    // nothing.
    if (plat::CanvasGroup* group = canvasGroup.get()) {
        group->setAlpha(shown ? 1.0f : 0.0f);
        group->setBlocksRaycasts(shown);
        group->setInteractable(shown);
    }
}

void BasePanel::OnEnter() {
    SetShown(true);
}

void BasePanel::OnPause() {
    SetShown(false);
    RecyclingResources();
}

void BasePanel::OnResume() {
    SetShown(true);
}

void BasePanel::OnExit() {
    SetShown(false);
    RecyclingResources();
}

void BasePanel::RecyclingResources() {}

void BasePanel::GoBack() {}

bool BasePanel::IsOnTop() const {
    const plat::CanvasGroup* group = canvasGroup.get();
    // Full opacity is not required: a group at alpha 0.3 that blocks raycasts still counts as on
    // top, while a missing group never does.
    return group && group->alpha() != 0.0f && group->blocksRaycasts();
}

void BasePanel::remapReferences(const plat::ReferenceMap& map) {
    map.remap(canvasGroup);
}

} // namespace Tintora1
