// UIManager.h — the layered UI manager: windows opened by type into five layers, one of
// which handles input at a time.
//
// A general window manager beside the app's panel stack (Tintora1::UIManager): it acts
// only when a scene contains it, e.g. the layout "Scenes/UIRoot" (a canvas with this
// component, its UIRoot and the layer roots). Windows (UIBase) are loaded once from
// "Prefabs/UI/<type name>" and kept by type; an open window is listed in its layer's
// visible list and drawn under the layer's root.
//
// Input window: the first window of the highest layer that has a visible window. Within a
// layer the visible list runs from the highest SiblingIndex (drawn on top) down; among
// equal indices the window shown earlier comes first, as it stays drawn above the later
// one. Whenever opening or closing changes the input window, the previous one gets
// OnPause and the new one OnResume.
//
// Closing: a window whose UIOutType is Hide is parked under the hide layer and reopens
// as the same object; Destroy removes it (the next open loads it anew). Either way it
// gets OnExit. Closing a window that is not open only logs a warning.
//
// Template properties: "UIRoot" (a reference to the object carrying the UIRoot).
#pragma once

#include <any>
#include <functional>
#include <map>
#include <vector>

#include "app/UIBase.h"
#include "app/UILayerTypes.h"
#include "app/UIRoot.h"
#include "platform/scene.h"

class UIManager : public plat::Behaviour {
public:
    using UICallBack = std::function<void(UIBase*)>;

    // Registers the component type "UIManager" for templates.
    static void Register();

    // The manager created last that still exists, or null.
    static UIManager* Instance();

    // The UI camera of the layout, or null.
    plat::GameObject* UICamera() const;

    // Shows the window of a type, loading it first when needed; callBack gets a newly
    // loaded window (not one that was loaded already).
    void OpenUI(EUITYPE uiType, UICallBack callBack = {});
    // The same; a newly loaded window's object gets the message "Init" with param (every
    // IUIInitReceiver on it; none is fine).
    void OpenUI(EUITYPE uiType, const std::vector<std::any>& param);
    // Closes the loaded window of a type (nothing when none is loaded). The call-back is
    // accepted and not called.
    void CloseUI(EUITYPE uiType, UICallBack callBack = {});
    void CloseUI(UIBase* uiObj, UICallBack callBack = {});
    // Shows a window that exists already (loaded by OpenUI or built by the caller): does
    // nothing when it is open.
    void OnGetUIObject(UIBase* ui);

    // The window that should handle input now: the first visible window of the highest
    // non-empty layer, or null.
    UIBase* GetHandleAbleUI() const;
    // The window that handles input, or null.
    UIBase* CurrentUI() const { return _currentUI.get(); }

    // The loaded window of a type, or null.
    UIBase* LoadedUI(EUITYPE uiType) const;
    // A layer's visible windows, input order (the first would handle input).
    std::vector<UIBase*> VisibleUI(EUILEVELTYPE level) const;

    void readProperties(const nlohmann::json& properties, plat::TemplateContext& ctx) override;
    void remapReferences(const plat::ReferenceMap& map) override;

    plat::Ref<::UIRoot> UIRoot; // set in the layout

protected:
    // Becomes the instance, sets up the layers of its UIRoot and empty visible lists.
    void awake() override;
    void onDestroy() override;

private:
    // Loads a window from its template, enters and shows it; null (logged) when it cannot.
    UIBase* LoadUI(EUITYPE uiType);
    void RefreshHandleAbleUI();
    std::vector<plat::Ref<UIBase>>& VisibleList(EUILEVELTYPE level);

    std::map<EUITYPE, plat::Ref<UIBase>> _dicUIObj;
    std::map<EUILEVELTYPE, std::vector<plat::Ref<UIBase>>> _dicVisibleUIObj;
    plat::Ref<UIBase> _currentUI;
};
