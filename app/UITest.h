// UITest.h — the layered UI manager's one window type: a card with a title and a close
// button.
//
// Opened with OpenUI(EUITYPE::UITest, {std::string("title")}) the first value (a string)
// becomes the title. Its close button closes the window through the manager, but only
// while this window handles input. Template properties: "title" (a Text reference) and
// "closeButton" (a Button reference), plus UIBase's.
#pragma once

#include "app/UIBase.h"
#include "platform/ui.h"

class UITest : public UIBase, public IUIInitReceiver {
public:
    // Registers the component type "UITest" for templates.
    static void Register();

    void Init(const std::vector<std::any>& param) override;
    // The close button: asks the manager to close this window while it handles input.
    void CloseClick();

    void readProperties(const nlohmann::json& properties, plat::TemplateContext& ctx) override;
    void remapReferences(const plat::ReferenceMap& map) override;

    plat::Ref<plat::Text> title;
    plat::Ref<plat::Button> closeButton;

protected:
    void awake() override;
};
