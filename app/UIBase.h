// UIBase.h — a window of the layered UI manager (see UIManager.h).
//
// A scene component on a window template's root. The layout says which type the window
// is, its layer, what closing does and where it is drawn among its layer's children
// (SiblingIndex, 1-based; a higher index draws on top). The manager drives the lifecycle:
// only the window it has resumed handles input (HandleAble()); a paused one should ignore
// clicks. Windows derive from it and call the base first when they override a hook.
//
// Template properties: "UIType" (a window type's name, e.g. "UITest"), "UILevelType"
// ("Hide", "Main", "Middle", "Pop", "Tip"), "UIOutType" ("Destroy", "Hide"),
// "SiblingIndex" (integer, at least 1).
#pragma once

#include <any>
#include <vector>

#include "app/IUILife.h"
#include "app/UILayerTypes.h"
#include "platform/scene.h"

class UIBase : public plat::Behaviour, public IUILife {
public:
    // Loaded: nothing in the base.
    void OnEnter() override;
    // Became the window that handles input.
    void OnResume() override;
    // Another window handles input now.
    void OnPause() override;
    // Closed: no longer handles input.
    void OnExit() override;

    // Whether this window is the one that handles input.
    bool HandleAble() const { return _handleAble; }

    void readProperties(const nlohmann::json& properties, plat::TemplateContext& ctx) override;

    // --- fields in the order the layout lists them ---
    EUITYPE UIType = EUITYPE::UITest;
    EUILEVELTYPE UILevelType = EUILEVELTYPE::Main;
    EUIOUTTYPE UIOutType = EUIOUTTYPE::Destroy;
    int SiblingIndex = 1; // 1-based drawing position among the layer root's children

protected:
    UIBase() = default;
    UIBase(const UIBase&) = default;

    bool _handleAble = false;
};

// A component of a window's object that takes the "Init" message OpenUI(uiType, param)
// sends to a newly loaded window, with the caller's values.
class IUIInitReceiver {
public:
    virtual ~IUIInitReceiver() = default;
    virtual void Init(const std::vector<std::any>& param) = 0;
};
