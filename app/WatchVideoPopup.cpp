/*
 * Offers an advert in exchange for a locked picture. awake registers the popup with GlobalControl,
 * localises the two labels and binds the buttons. After that, WatchVideo chooses the kind of
 * advert from the album tab pressed last, and CloseButtonClick starts the hide animation and
 * clears isShowing. Requesting an advert changes no state of the popup itself.
 */
#include "app/WatchVideoPopup.h"

#include <nlohmann/json.hpp>

#include "app/LocalizedLabels.h"
#include "app/PanelKit.h"
#include "app/services/GlobalControl.h"
#include "content/Album.h"
#include "platform/log.h"

void WatchVideoPopup::Register() {
    plat::ComponentRegistry::add<WatchVideoPopup>("WatchVideoPopup");
}

void WatchVideoPopup::readProperties(const nlohmann::json& p, plat::TemplateContext& ctx) {
    plat::Behaviour::readProperties(p, ctx);
    if (p.contains("image"))
        image = ctx.component<plat::RawImage>(p["image"]);
    if (p.contains("animator"))
        animator = ctx.component<plat::Animator>(p["animator"]);
    if (p.contains("watchButton"))
        watchButton = ctx.component<plat::Button>(p["watchButton"]);
    if (p.contains("closeButton"))
        closeButton = ctx.component<plat::Button>(p["closeButton"]);
}

void WatchVideoPopup::remapReferences(const plat::ReferenceMap& map) {
    plat::Behaviour::remapReferences(map);
    map.remap(image);
    map.remap(animator);
    map.remap(watchButton);
    map.remap(closeButton);
}

void WatchVideoPopup::awake() {
    Tintora1::GlobalControl* gc = Tintora1::GlobalControl::Instance();
    // Registration comes first, and without a GlobalControl nothing after it runs: the labels stay
    // as they are and the buttons stay unbound.
    if (!gc) {
        plat::logError("WatchVideoPopup " + gameObject().path() + ": no GlobalControl to register with");
        return;
    }
    gc->SetWatchVideoPopup(this);
    localise(titlePath);
    localise(textPath);
    // An animator named in the template wins; the one on this object is looked up only when that
    // reference is empty.
    if (!animator)
        animator = gameObject().getComponent<plat::Animator>();
    if (plat::Button* b = watchButton.get())
        Tintora1::BindClick(*b, *this, &WatchVideoPopup::WatchVideo);
    if (plat::Button* b = closeButton.get())
        Tintora1::BindClick(*b, *this, &WatchVideoPopup::CloseButtonClick);
}

void WatchVideoPopup::localise(const char* path) {
    plat::GameObject* label = gameObject().findChild(path);
    // A missing child and a child without a Text both end up as null here, so one warning covers
    // the two cases.
    plat::Text* text = label ? label->getComponent<plat::Text>() : nullptr;
    if (!text) {
        plat::logWarning("WatchVideoPopup " + gameObject().path() + ": no label " + path);
        return;
    }
    Tintora1::LocalizeLabel(*text);
}

void WatchVideoPopup::WatchVideo() {
    Tintora1::GlobalControl* gc = Tintora1::GlobalControl::Instance();
    if (!gc) {
        plat::logError("WatchVideoPopup::WatchVideo: no GlobalControl; no advert asked for");
        return;
    }
    // Both branches pass the same event name, so the choice affects only which kind of advert is
    // requested.
    if (gc->cutlastClickBtn_AlbumName == Tintora1::Album::recommendedName)
        gc->ShowInt(std::string(unlockEventName));
    else
        gc->ShowRewardVideo(std::string(unlockEventName));
}

void WatchVideoPopup::CloseButtonClick() {
    if (plat::Animator* a = animator.get())
        a->play(hideState);
    else
        plat::logWarning("WatchVideoPopup " + gameObject().path() + " has no animator to hide it");
    // Cleared at once, without waiting for the animation to end, and also when there is no
    // animator to play it.
    isShowing = false;
}
