/*
 * Shows the privacy notice and records its acceptance. The template fills the button references,
 * awake binds them to the handlers, and the handlers either hide this object or open the full
 * policy. OnYesClick is the one handler that writes the preference, which IsAccepted reads back,
 * so the stored value is the only link between the two.
 */
#include "app/privacyPolicyMgr.h"

#ifndef TINTORA_PRIVACY_URL
// Only a default: a build that defines the address itself keeps its own value.
#define TINTORA_PRIVACY_URL ""
#endif

#include <functional>

#include <nlohmann/json.hpp>

#include "app/AppPrefs.h"
#include "app/LocalizedLabels.h"
#include "app/PanelKit.h"
#include "app/services/GlobalControl.h"
#include "platform/android.h"
#include "platform/log.h"

namespace Tintora1 {

void privacyPolicyMgr::Register() {
    plat::ComponentRegistry::add<privacyPolicyMgr>("privacyPolicyMgr");
}

bool privacyPolicyMgr::IsAccepted() {
    // A missing key reads as 0, so a fresh store counts as not accepted, as does any stored value
    // other than 1.
    return AppPrefs().getInt(privacyKey, 0) == 1;
}

void privacyPolicyMgr::readProperties(const nlohmann::json& p, plat::TemplateContext& ctx) {
    plat::Behaviour::readProperties(p, ctx);
    // Leaves the field untouched when its key is absent, which is what makes each button optional;
    // the bind helper in awake then skips the empty reference.
    auto button = [&](const char* key, plat::Ref<plat::Button>& field) {
        if (p.contains(key))
            field = ctx.component<plat::Button>(p[key]);
    };
    button("btn_bg", btn_bg);
    button("btn_goBack", btn_goBack);
    button("btn_No", btn_No);
    button("btn_yes", btn_yes);
    button("btn_yinShi", btn_yinShi);
    button("btn_TestBack", btn_TestBack);
    if (p.contains("testMgr"))
        testMgr = ctx.object(p["testMgr"]);
    if (p.contains("tran_Test"))
        tran_Test = ctx.object(p["tran_Test"]);
    if (p.contains("isMove"))
        isMove = p["isMove"].get<bool>();
}

void privacyPolicyMgr::remapReferences(const plat::ReferenceMap& map) {
    plat::Behaviour::remapReferences(map);
    // The list holds pointers so that remap works on the member fields and not on copies of them.
    for (plat::Ref<plat::Button>* b : {&btn_bg, &btn_goBack, &btn_No, &btn_yes, &btn_yinShi, &btn_TestBack})
        map.remap(*b);
    map.remap(testMgr);
    map.remap(tran_Test);
}

void privacyPolicyMgr::awake() {
    LocalizeLabels(gameObject());
    auto bind = [&](const plat::Ref<plat::Button>& button, void (privacyPolicyMgr::*handler)()) {
        if (plat::Button* b = button.get())
            BindClick(*b, *this, handler);
    };
    // Background, back and decline share one handler, so none of them can store an acceptance.
    bind(btn_bg, &privacyPolicyMgr::OnGoBackClick);
    bind(btn_goBack, &privacyPolicyMgr::OnGoBackClick);
    bind(btn_No, &privacyPolicyMgr::OnGoBackClick);
    bind(btn_yes, &privacyPolicyMgr::OnYesClick);
    bind(btn_yinShi, &privacyPolicyMgr::OnYinSiClick);
    bind(btn_TestBack, &privacyPolicyMgr::testBack);
}

void privacyPolicyMgr::OnGoBackClick() {
    gameObject().setActive(false);
}

void privacyPolicyMgr::OnYesClick() {
    AppPrefs().setInt(privacyKey, 1);
    gameObject().setActive(false);
}

void privacyPolicyMgr::OnYinSiClick() {
    // The platform is checked before GlobalControl because the desktop path does not need one; it
    // returns on its own in both outcomes.
    if (!plat::androidBridge().available()) {
        // No host activity on the desktop: the build's policy address opens in the browser;
        // without one, the notice's own text is the policy and it stays in view.
        const std::string address = TINTORA_PRIVACY_URL;
        // The address is tested first, so openUrl is never called with an empty one. If opening
        // fails, control falls through and the notice stays in view.
        if (!address.empty() && plat::openUrl(address)) {
            plat::logInfo("privacyPolicyMgr: opened the privacy policy at " + address);
            return;
        }
        plat::logInfo(
            "privacyPolicyMgr: no privacy policy address in this build; the notice shows the policy");
        gameObject().setActive(true);
        return;
    }
    GlobalControl* gc = GlobalControl::Instance();
    if (!gc) {
        plat::logError("privacyPolicyMgr: no GlobalControl; the privacy page cannot be asked for");
        return;
    }
    gc->GoPrivacy();
}

void privacyPolicyMgr::testBack() {
    // testMgr is optional, so without it the click does nothing.
    if (plat::GameObject* test = testMgr.get())
        test->setActive(false);
}

} // namespace Tintora1
