// privacyPolicyMgr.h — the privacy notice over the gallery.
//
// The gallery shows it at start-up until the player has accepted it once, and again from
// its privacy button (see PrivacyScreens.h). Accepting stores 1 under "privacy" in the
// app's preference store and hides the notice; declining, the back button and a tap on the
// background only hide it, so it comes back at the next start. The link asks the host
// activity for the full privacy page and leaves the notice open; off Android it opens the
// build's policy address (TINTORA_PRIVACY_URL) in the browser, or, without one, leaves
// the notice's text (the policy) in view.
//
// The notice starts hidden (its template's root is inactive) and binds its buttons and
// localises its labels when it is first shown. Template properties: the buttons
// "btn_bg", "btn_goBack", "btn_No", "btn_yes", "btn_yinShi", "btn_TestBack" (Button
// references), "testMgr" and "tran_Test" (object references), "isMove" (bool); all optional.
#pragma once

#include "platform/ui.h"

namespace Tintora1 {

class privacyPolicyMgr : public plat::Behaviour {
public:
    // Preference key of the accepted notice (an integer, 1 once accepted).
    static constexpr const char* privacyKey = "privacy";

    // Registers the component type "privacyPolicyMgr" for templates.
    static void Register();
    // Whether the player has accepted the notice (in this run or an earlier one).
    static bool IsAccepted();

    // Background, back and decline: hide the notice; nothing is stored.
    void OnGoBackClick();
    // Accept: store 1 under "privacy", then hide the notice.
    void OnYesClick();
    // The link: the host shows the full privacy page; the notice stays open.
    void OnYinSiClick();
    // Hides testMgr.
    void testBack();

    void readProperties(const nlohmann::json& properties, plat::TemplateContext& ctx) override;
    void remapReferences(const plat::ReferenceMap& map) override;

    // --- fields in the order the layout lists them ---
    plat::Ref<plat::Button> btn_bg;
    plat::Ref<plat::Button> btn_goBack;
    plat::Ref<plat::Button> btn_No;
    plat::Ref<plat::Button> btn_yes;
    plat::Ref<plat::Button> btn_yinShi;
    plat::Ref<plat::GameObject> testMgr;
    plat::Ref<plat::Button> btn_TestBack;
    plat::Ref<plat::GameObject> tran_Test; // kept for the layout; not read
    bool isMove = false;                   // kept for the layout; not read

protected:
    // First shown: localises the labels and binds the buttons.
    void awake() override;
};

} // namespace Tintora1
