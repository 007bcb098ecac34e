/*
 * Runs an overlay that has a single action: awake localises the labels below this object and binds
 * btn_back, whose click deactivates the object in tran.
 */
#include "app/opinionMgr.h"

#include <nlohmann/json.hpp>

#include "app/LocalizedLabels.h"
#include "app/PanelKit.h"
#include "platform/log.h"

namespace Tintora1 {

void opinionMgr::Register() {
    plat::ComponentRegistry::add<opinionMgr>("opinionMgr");
}

void opinionMgr::readProperties(const nlohmann::json& p, plat::TemplateContext& ctx) {
    plat::Behaviour::readProperties(p, ctx);
    if (p.contains("btn_back"))
        btn_back = ctx.component<plat::Button>(p["btn_back"]);
    // A template without this key leaves tran empty, and onBackClick then only logs.
    if (p.contains("tran"))
        tran = ctx.object(p["tran"]);
}

void opinionMgr::remapReferences(const plat::ReferenceMap& map) {
    plat::Behaviour::remapReferences(map);
    map.remap(btn_back);
    map.remap(tran);
}

void opinionMgr::awake() {
    LocalizeLabels(gameObject());
    // The button is optional too; without it the overlay has no back action of its own.
    if (plat::Button* b = btn_back.get())
        BindClick(*b, *this, &opinionMgr::onBackClick);
}

void opinionMgr::onBackClick() {
    if (plat::GameObject* overlay = tran.get())
        overlay->setActive(false);
    else
        plat::logWarning("opinionMgr " + gameObject().path() + ": no overlay to hide");
}

} // namespace Tintora1
