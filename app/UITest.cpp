/*
 * Implements a window with a title and a close button. The references read from the template are
 * used later: awake ties closeButton to CloseClick, Init writes the first opening value into
 * title, and CloseClick passes this window to the UIManager instance for closing.
 */
#include "app/UITest.h"

#include <string>

#include <nlohmann/json.hpp>

#include "app/PanelKit.h"
#include "app/UIManager.h"
#include "platform/log.h"

void UITest::Register() {
    plat::ComponentRegistry::add<UITest>("UITest");
}

void UITest::readProperties(const nlohmann::json& p, plat::TemplateContext& ctx) {
    UIBase::readProperties(p, ctx);
    if (p.contains("title"))
        title = ctx.component<plat::Text>(p["title"]);
    if (p.contains("closeButton"))
        closeButton = ctx.component<plat::Button>(p["closeButton"]);
}

void UITest::remapReferences(const plat::ReferenceMap& map) {
    UIBase::remapReferences(map);
    map.remap(title);
    map.remap(closeButton);
}

void UITest::awake() {
    if (plat::Button* b = closeButton.get())
        Tintora1::BindClick(*b, *this, &UITest::CloseClick);
}

void UITest::Init(const std::vector<std::any>& param) {
    // Opening without values is allowed and leaves the title's text as it was.
    if (param.empty())
        return;
    // The pointer form of any_cast returns null on a type mismatch instead of throwing. The match
    // is exact: a bare literal is held as const char* and ends in the warning.
    const std::string* text = std::any_cast<std::string>(&param.front());
    if (!text) {
        plat::logWarning("UITest " + gameObject().path() + ": the first Init value is not a string");
        return;
    }
    if (plat::Text* label = title.get())
        label->setText(*text);
}

void UITest::CloseClick() {
    if (!HandleAble())
        return;
    if (UIManager* manager = UIManager::Instance())
        manager->CloseUI(this);
}
