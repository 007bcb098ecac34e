/*
 * Runs a dialog that shows one of two child objects and closes on certain buttons. awake routes
 * each button's click to onClick, which decides by the object's name, and _Init picks the visible
 * form each time the dialog is used.
 */
#include "game/RecordingPanel.h"

#include "app/LocalizedLabels.h"
#include "app/PanelKit.h"
#include "platform/log.h"

namespace Tintora1 {

void RecordingPanel::Register() {
    plat::ComponentRegistry::add<RecordingPanel>("RecordingPanel");
}

void RecordingPanel::awake() {
    LocalizeLabels(gameObject());
    for (plat::Button* button : gameObject().getComponentsInChildren<plat::Button>(true)) {
        // Resolved on each click, so a click whose object yields null is dropped.
        const plat::Ref<plat::GameObject> element(&button->gameObject());
        BindClick(*button, *this, [element](RecordingPanel& dialog) {
            if (plat::GameObject* trans = element.get())
                dialog.onClick(trans);
        });
    }
}

void RecordingPanel::_Init(bool isTimeSatisfy) {
    plat::GameObject* frameTime = gameObject().findChild("frameTime");
    plat::GameObject* frame = gameObject().findChild("frame");
    if (!frameTime || !frame)
        plat::logWarning("RecordingPanel " + gameObject().path() +
                         ": the dialog lacks \"frame\" or \"frameTime\"");
    // Each form is switched on its own, so one missing form does not stop the other.
    if (frameTime)
        frameTime->setActive(!isTimeSatisfy);
    if (frame)
        frame->setActive(isTimeSatisfy);
}

void RecordingPanel::onClick(plat::GameObject* trans) {
    if (!trans)
        return;
    const std::string& name = trans->name();
    if (name == "btn_back" || name == "btn_Yes" || name == "btn_No")
        Back();
}

void RecordingPanel::Back() {
    gameObject().setActive(false);
}

} // namespace Tintora1
