// button.h — Button: click listeners with press feedback.
//
// A click (press and release on the button without dragging away) invokes the listeners
// in the order added, when the button and its canvas groups are interactable. The target
// graphic (by default a UiGraphic on the same object) is tinted by the button's state, as
// that state changes: the button's own events and switches, and any canvas group change
// (looked at once per frame after the updates), so an idle button costs a frame nothing.
#pragma once

#include "platform/render/ui_graphic.h"

#include <functional>
#include <vector>

namespace plat {

namespace detail {
class UiSystem;
}

class Button : public Behaviour,
               public PointerDownHandler,
               public PointerUpHandler,
               public PointerClickHandler,
               public PointerEnterHandler,
               public PointerExitHandler {
public:
    using Listener = std::function<void()>;
    // Adds a listener; returns an id for removeListener.
    int addListener(Listener listener);
    void removeListener(int id);
    void removeAllListeners();
    size_t listenerCount() const { return listeners_.size(); }
    // Calls every listener as a click would (listeners added meanwhile wait for the next click).
    void invoke();

    bool interactable() const { return interactable_; }
    void setInteractable(bool on);
    // Interactable and every canvas group above says interactable.
    bool isInteractable() const;

    UiGraphic* targetGraphic() const { return target_.get(); }
    void setTargetGraphic(UiGraphic* g);

    ColorF normalColor() const { return normal_; }
    void setNormalColor(ColorF c) {
        normal_ = c;
        refreshTint();
    }
    ColorF pressedColor() const { return pressed_; }
    void setPressedColor(ColorF c) {
        pressed_ = c;
        refreshTint();
    }
    ColorF disabledColor() const { return disabled_; }
    void setDisabledColor(ColorF c) {
        disabled_ = c;
        refreshTint();
    }
    // Whether a pointer is held down on the button and still over it.
    bool isPressed() const { return down_ && over_; }

    void onPointerDown(PointerEventData& e) override;
    void onPointerUp(PointerEventData& e) override;
    void onPointerClick(PointerEventData& e) override;
    void onPointerEnter(PointerEventData& e) override;
    void onPointerExit(PointerEventData& e) override;

    // Template properties: "interactable", "targetGraphic" ("@path"), "normalColor",
    // "pressedColor", "disabledColor", "enabled".
    void readProperties(const nlohmann::json& properties, TemplateContext& ctx) override;
    void remapReferences(const ReferenceMap& map) override;

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;

private:
    struct Entry {
        int id;
        Listener fn;
    };
    std::vector<Entry> listeners_;
    int nextId_ = 1;
    bool interactable_ = true;
    Ref<UiGraphic> target_;
    ColorF normal_{1, 1, 1, 1}, pressed_{0.78f, 0.78f, 0.78f, 1}, disabled_{0.78f, 0.78f, 0.78f, 0.5f};
    bool down_ = false, over_ = false;
    bool watched_ = false; // in its engine's list of buttons to re-tint on group changes

    void applyTint();
    // Tints the target by the state now, while the button is on.
    void refreshTint();
    friend class detail::UiSystem;
};

} // namespace plat
