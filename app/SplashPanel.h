// SplashPanel.h — a start screen that hands over to the gallery after one second.
//
// Pushed onto the stack, it counts frame time and pushes the gallery once, on the first
// frame in which the time it has counted exceeds 1 s. The app starts on the gallery
// directly; the splash panel only acts when something pushes it.
#pragma once

#include "app/BasePanel.h"

namespace Tintora1 {

class SplashPanel : public BasePanel {
public:
    // Registers the component type "SplashPanel" for templates.
    static void Register();

    float timer = 0;     // seconds counted
    bool isPush = false; // the gallery has been pushed

protected:
    void awake() override;
    void update() override;
};

} // namespace Tintora1
