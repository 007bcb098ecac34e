// Tintora1UIManager.h — Tintora1::UIManager, the panel stack.
//
// Pushing pauses the panel on top and enters the new one; popping exits the top and
// resumes the one below. Each panel type is made once, on its first push, from the
// template "UIPanelPrefabs/<type name>", placed under the scene object "Canvas" and kept
// for the run. The stack does not check for a type that is already on it. Lifecycle
// calls are synchronous: the previous top's OnPause ends before the new OnEnter begins.
//
// A type whose template is missing or broken is a content error: it is logged and the
// push is abandoned, leaving the panel on top as it was.
#pragma once

#include <map>
#include <vector>

#include "app/BasePanel.h"
#include "app/PanelType.h"
#include "model/BaseManager.h"
#include "platform/scene.h"

namespace Tintora1 {

class UIManager : public BaseManager {
public:
    UIManager(GlobalControl* globalControl, plat::Engine& engine);

    // Pushes the gallery: the bottom of the stack for the whole run.
    void Init() override;

    void PushPanel(PanelType panelType);
    // Nothing on an empty stack.
    void PopPanel();

    // Exits every panel on the stack (top first, nothing resumed) and destroys every panel
    // this stack created: for a global control that is being replaced, so that no panel
    // is left pointing at services that are going away.
    void ReleasePanels();

    // The panel on top, null when the stack is empty.
    BasePanel* TopPanel() const;
    size_t StackSize() const { return uiPanelStack.size(); }
    // The panel of a type once it was created, else null.
    BasePanel* GetPanel(PanelType panelType) const;

private:
    // The panel of a type, created from its template on first use; null (logged) when it cannot be made.
    BasePanel* ObtainPanel(PanelType panelType);

    plat::Engine& engine_;
    std::vector<plat::Ref<BasePanel>> uiPanelStack;
    std::map<PanelType, plat::Ref<BasePanel>> uiPanelDict;
};

} // namespace Tintora1
