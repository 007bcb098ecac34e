// UIRoot.h — the five layer roots the layered UI manager draws its windows under.
//
// A scene component whose object holds the UI's view and its layers as named children:
// "UICamera" (the view; a layout without it is no UI root and gets no layers), "HideRoot",
// "MainRoot", "MiddleRoot", "PopRoot" and "TipRoot". A layer whose child is missing draws
// its windows under this object itself. The engine draws canvases in screen space without
// camera objects, so the UI camera is the "UICamera" object; the canvas that draws the
// layers is the one on or above this object. Keep "HideRoot" inactive so that hidden
// windows neither draw nor take input.
#pragma once

#include <map>

#include "app/UIBase.h"
#include "app/UILayerTypes.h"
#include "platform/scene.h"

class UIRoot : public plat::Behaviour {
public:
    // Registers the component type "UIRoot" for templates.
    static void Register();

    // Finds the camera and the layer roots among the children; without "UICamera" it logs
    // "找不到UI相机" and maps no layer.
    void Init();
    // The UI camera's object, none before Init or without one.
    plat::GameObject* GetUICamera() const { return _UICamera.get(); }
    // Puts a window under its layer's root at child position SiblingIndex - 1 and resets
    // its layout to the root's full rect (local position, rotation, scale, size delta and
    // anchored position). False (logged "不存在的UI类型:" + its layer) when the window is gone.
    bool ShowUI(const plat::Ref<UIBase>& uiBase);
    // The same after setting the window's SiblingIndex.
    bool ShowUI(const plat::Ref<UIBase>& uiBase, int siblingIndex);
    // Moves a window under the hide layer's root.
    void HideUI(UIBase* uibase);

    // Where a layer's windows go: its root, or this object when the layer has none.
    plat::GameObject* LayerParent(EUILEVELTYPE level) const;

    void remapReferences(const plat::ReferenceMap& map) override;

    plat::Ref<plat::GameObject> _UICamera;
    std::map<EUILEVELTYPE, plat::Ref<plat::GameObject>> _rootGroup;
};
