/*
 * Turns pointer events into listener calls and keeps the target graphic's tint in step with the
 * button's state. The pointer handlers set two flags, down and over, then retint; a click reaches
 * invoke() when the button is on and interactable. Setters retint through refreshTint(), which
 * does nothing while the button is off, so onEnable() applies whatever changed meanwhile.
 */
#include "platform/render/button.h"

#include "platform/log.h"
#include "platform/render/ui_system.h"

#include <nlohmann/json.hpp>

namespace plat {

int Button::addListener(Listener listener) {
    int id = nextId_++;
    listeners_.push_back({id, std::move(listener)});
    return id;
}

void Button::removeListener(int id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
}

void Button::removeAllListeners() {
    listeners_.clear();
}

void Button::invoke() {
    // A listener may remove listeners, destroy the button or add new listeners: call a copy,
    // and stop if this button is gone.
    auto snapshot = listeners_;
    Ref<Button> self(this);
    // The copy also means that a listener removed by an earlier one during this click is still
    // called.
    for (auto& e : snapshot) {
        if (!self)
            return;
        if (e.fn)
            e.fn();
    }
}

bool Button::isInteractable() const {
    return interactable_ && CanvasGroup::effectOn(gameObject()).interactable;
}

void Button::awake() {
    // A target assigned earlier, for instance by a template, wins over this default.
    if (!target_.wasSet())
        target_ = gameObject().getComponent<UiGraphic>();
}

void Button::onPointerDown(PointerEventData&) {
    down_ = true;
    over_ = true;
    applyTint();
}

void Button::onPointerUp(PointerEventData&) {
    down_ = false;
    applyTint();
}

// The check sits here and not in invoke(), so code calling invoke() directly runs the listeners
// even when the button is disabled.
void Button::onPointerClick(PointerEventData&) {
    if (isActiveAndEnabled() && isInteractable())
        invoke();
}

void Button::onPointerEnter(PointerEventData&) {
    over_ = true;
    applyTint();
}

// down_ stays set, so a held pointer that slides back on shows the pressed tint again.
void Button::onPointerExit(PointerEventData&) {
    over_ = false;
    applyTint();
}

void Button::setInteractable(bool on) {
    interactable_ = on;
    refreshTint();
}

void Button::setTargetGraphic(UiGraphic* g) {
    target_ = g;
    refreshTint();
}

void Button::onEnable() {
    // The flag outlives onDisable(), so switching the button off and on does not register it
    // twice.
    if (!watched_) {
        watched_ = true;
        detail::UiSystem::of(engine()).watch(*this);
    }
    applyTint();
}

void Button::refreshTint() {
    if (isActiveAndEnabled())
        applyTint();
}

void Button::onDisable() {
    // Clearing both flags keeps a button switched off in mid-press from coming back looking
    // pressed.
    down_ = over_ = false;
    if (UiGraphic* g = target_.get())
        g->setTint({1, 1, 1, 1});
}

void Button::applyTint() {
    UiGraphic* g = target_.get();
    if (!g)
        return;
    if (!isInteractable())
        g->setTint(disabled_);
    else if (isPressed())
        g->setTint(pressed_);
    else
        g->setTint(normal_);
}

void Button::readProperties(const nlohmann::json& p, TemplateContext& ctx) {
    Behaviour::readProperties(p, ctx);
    if (p.contains("interactable")) {
        if (!p["interactable"].is_boolean())
            ctx.error("interactable must be true or false");
        else
            interactable_ = p["interactable"].get<bool>();
    }
    if (p.contains("targetGraphic"))
        target_ = ctx.component<UiGraphic>(p["targetGraphic"]);
    auto colour = [&](const char* key, ColorF& out) {
        if (p.contains(key) && !readColor(p[key], out))
            ctx.error(std::string(key) + " must be a colour");
    };
    colour("normalColor", normal_);
    colour("pressedColor", pressed_);
    colour("disabledColor", disabled_);
}

void Button::remapReferences(const ReferenceMap& map) {
    Behaviour::remapReferences(map);
    map.remap(target_);
    // Listeners are code bound to the original; a copy starts with none.
    listeners_.clear();
}

} // namespace plat
