/*
 * Shows a short message on the parent object of the loading indicator, which serves as the
 * overlay. Show looks for a toast there by name, builds one with a background and a label when
 * there is none, turns the key into text and passes it to Present. Present activates the object
 * and restarts the routine that hides it, so each message gets its full time.
 */
#include "app/Toast.h"

#include "app/services/GameFieldManager.h"
#include "app/services/GlobalControl.h"
#include "platform/log.h"

namespace Tintora1 {

namespace {

constexpr const char* toastName = "item_Toast";

// Null when there is no gameFieldManager, no loading item, or no parent above that item; Find and
// Show both start from this result.
plat::GameObject* overlayOf(GlobalControl& gc) {
    plat::GameObject* loading = gc.gameFieldManager ? gc.gameFieldManager->LoadingItemObject() : nullptr;
    return loading ? loading->parent() : nullptr;
}

} // namespace

Toast* Toast::Find(GlobalControl& globalControl) {
    plat::GameObject* overlay = overlayOf(globalControl);
    plat::GameObject* object = overlay ? overlay->findChild(toastName) : nullptr;
    return object ? object->getComponent<Toast>() : nullptr;
}

Toast* Toast::Show(GlobalControl& globalControl, const std::string& key) {
    plat::GameObject* overlay = overlayOf(globalControl);
    if (!overlay) {
        plat::logError("Toast: no overlay to show \"" + key + "\" on");
        return nullptr;
    }
    Toast* toast = Find(globalControl);
    if (!toast) {
        plat::Engine& engine = overlay->engine();
        plat::GameObject* object = engine.createObject(toastName, overlay);
        plat::RectTransform& rect = object->transform();
        // Low in the middle of the screen, clear of the palette and the tab strip.
        rect.setAnchorMin({0.5f, 0.18f});
        rect.setAnchorMax({0.5f, 0.18f});
        rect.setSize({900, 120});
        auto* background = object->addComponent<plat::UiImage>();
        background->setColor({0.12f, 0.12f, 0.12f, 0.85f});
        background->setRaycastTarget(false);
        plat::GameObject* textObject = engine.createObject("text_Toast", object);
        plat::RectTransform& textRect = textObject->transform();
        // Anchors at opposite corners stretch the label over the background, and the size delta
        // then narrows it: 900 - 48 = 852 units of width for the text.
        textRect.setAnchorMin({0, 0});
        textRect.setAnchorMax({1, 1});
        textRect.setSizeDelta({-48, 0});
        auto* label = textObject->addComponent<plat::Text>();
        label->setFontSize(40);
        label->setAlignment(plat::TextAnchor::MiddleCenter);
        label->setWrap(true);
        label->setColor({1, 1, 1, 1});
        label->setRaycastTarget(false);
        toast = object->addComponent<Toast>();
        toast->label_ = label;
    }
    std::string text = globalControl.localizationManager ? globalControl.GetLocalizationContent(key) : "";
    // Empty when there is no localizationManager or when the lookup yields no text; the key itself
    // then stands in.
    if (text.empty())
        text = key;
    toast->Present(text);
    return toast;
}

void Toast::Present(const std::string& text) {
    plat::GameObject& object = gameObject();
    object.setActive(true);
    // Moved behind its siblings in order, so that it draws over the overlay's other children.
    object.setAsLastSibling();
    if (plat::Text* label = label_.get())
        label->setText(text);
    // Without the stop, the earlier routine would hide the new message: one shown 2 s after the
    // last would vanish after 0.5 s.
    stopRoutine(hide_);
    hide_ = startRoutine(HideLater(), "Toast");
}

plat::Routine Toast::HideLater() {
    co_await plat::waitSeconds(showSeconds);
    gameObject().setActive(false);
}

// Also false while a parent is inactive, even if the toast's own flag is on.
bool Toast::IsShowing() const {
    return gameObject().activeInHierarchy();
}

std::string Toast::ShownText() const {
    const plat::Text* label = label_.get();
    return label ? label->text() : std::string();
}

} // namespace Tintora1
