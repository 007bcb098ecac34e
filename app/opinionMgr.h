// opinionMgr.h — the feedback overlay over the gallery: a static text and a back button.
//
// The gallery's feedback button shows it (see PrivacyScreens.h); the back button hides
// tran, the overlay itself. It starts hidden (its template's root is inactive) and binds
// its button and localises its labels when it is first shown. Template properties:
// "btn_back" (a Button reference) and "tran" (an object reference).
#pragma once

#include "platform/ui.h"

namespace Tintora1 {

class opinionMgr : public plat::Behaviour {
public:
    // Registers the component type "opinionMgr" for templates.
    static void Register();

    // The back button: hides tran.
    void onBackClick();

    void readProperties(const nlohmann::json& properties, plat::TemplateContext& ctx) override;
    void remapReferences(const plat::ReferenceMap& map) override;

    plat::Ref<plat::Button> btn_back;
    plat::Ref<plat::GameObject> tran;

protected:
    // First shown: localises the labels and binds the button.
    void awake() override;
};

} // namespace Tintora1
