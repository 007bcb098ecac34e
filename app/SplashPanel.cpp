/*
 * Adds up frame time while the panel updates and asks the panel stack for the gallery once.
 */
#include "app/SplashPanel.h"

#include "app/Tintora1UIManager.h"

namespace Tintora1 {

void SplashPanel::Register() {
    plat::ComponentRegistry::add<SplashPanel>("SplashPanel");
}

void SplashPanel::awake() {
    BasePanel::awake();
    timer = 0;
}

void SplashPanel::update() {
    BasePanel::update();
    if (isPush)
        return;
    timer += engine().deltaTime();
    // With frames of 0.4 s the sum runs 0.4, 0.8, 1.2, so the third frame pushes.
    if (timer > 1.0f) {
        isPush = true;
        if (uIManager)
            uIManager->PushPanel(PanelType::SelectionPanel);
    }
}

} // namespace Tintora1
