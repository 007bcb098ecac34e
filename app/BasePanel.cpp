#include "app/BasePanel.h"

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

void BasePanel::update() {
    if (engine().input().keyDown(plat::Key::Back))
        GoBack();
}

void BasePanel::SetShown(bool shown) {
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
    return group && group->alpha() != 0.0f && group->blocksRaycasts();
}

void BasePanel::remapReferences(const plat::ReferenceMap& map) {
    map.remap(canvasGroup);
}

} // namespace Tintora1
