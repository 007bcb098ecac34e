// RecordingPanel.h — the record button's dialog on the colouring screen.
//
// Lent out by the object pool ("UiPrefab/RecordingPanel") under the scene object
// "GamePanelCanvas" on the record button's second press. It has two forms: "frame" when
// the time between the presses was long enough, "frameTime" when it was too short. Any
// of its buttons "btn_back", "btn_Yes" and "btn_No" hides it; hidden, the pool hands the
// same object out again. Its labels carry their localisation keys in the template.
#pragma once

#include "platform/ui.h"

namespace Tintora1 {

class RecordingPanel : public plat::Behaviour {
public:
    // Registers the component type "RecordingPanel" for templates.
    static void Register();

    // Shows "frame" and hides "frameTime" when the time was long enough, the other way round otherwise.
    void _Init(bool isTimeSatisfy);
    // Every button of the dialog reports its own object here; only "btn_back", "btn_Yes" and
    // "btn_No" close the dialog.
    void onClick(plat::GameObject* trans);
    // Hides the dialog.
    void Back();

protected:
    // Created (once per pooled object): localises the labels and binds every button.
    void awake() override;
};

} // namespace Tintora1
