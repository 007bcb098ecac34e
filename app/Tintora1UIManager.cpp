/*
 * Keeps a stack of open panels and a map of the panels already built, so that a type is
 * instantiated once and reused on later pushes. A push pauses the top, obtains the panel, stacks
 * it and enters it; a pop exits the top and resumes what lies below. Both containers hold Refs, so
 * a panel whose object is gone reads as null.
 */
#include "app/Tintora1UIManager.h"

#include "platform/log.h"
#include "platform/resources.h"

namespace Tintora1 {

UIManager::UIManager(GlobalControl* globalControl, plat::Engine& engine)
    : BaseManager(globalControl), engine_(engine) {}

void UIManager::Init() {
    PushPanel(PanelType::SelectionPanel);
}

BasePanel* UIManager::GetPanel(PanelType panelType) const {
    auto it = uiPanelDict.find(panelType);
    return it == uiPanelDict.end() ? nullptr : it->second.get();
}

BasePanel* UIManager::TopPanel() const {
    return uiPanelStack.empty() ? nullptr : uiPanelStack.back().get();
}

// The map entry is written last, after the component was found and initialised, so a failed
// attempt leaves no entry and the next push tries again.
BasePanel* UIManager::ObtainPanel(PanelType panelType) {
    if (BasePanel* panel = GetPanel(panelType))
        return panel;
    const std::string path = PanelTemplatePath(panelType);
    plat::GameObject* canvas = engine_.find("Canvas");
    if (!canvas) {
        plat::logError("UIManager: the scene has no Canvas; cannot show " + path);
        return nullptr;
    }
    plat::GameObject* go = engine_.instantiateTemplate(path, canvas);
    if (!go) {
        plat::logError("UIManager: no panel template " + path);
        return nullptr;
    }
    BasePanel* panel = go->getComponent<BasePanel>();
    if (!panel) {
        plat::logError("UIManager: the template " + path + " carries no panel component");
        engine_.destroy(go);
        return nullptr;
    }
    panel->PanelInit(globalControl, this);
    uiPanelDict[panelType] = panel;
    return panel;
}

void UIManager::PushPanel(PanelType panelType) {
    // A type not yet created needs its template; without one the push is abandoned before
    // the panel on top is paused, so the screen keeps working.
    if (!GetPanel(panelType) && !plat::Resources::findFile(PanelTemplatePath(panelType), {".json"})) {
        plat::logError("UIManager: no panel template " + PanelTemplatePath(panelType));
        return;
    }
    BasePanel* previous = TopPanel();
    if (previous)
        previous->OnPause();
    BasePanel* panel = ObtainPanel(panelType);
    if (!panel) {
        // Reached when the template file exists but the panel could not be made, for instance
        // without a Canvas: the pause above is undone.
        if (previous)
            previous->OnResume();
        return;
    }
    uiPanelStack.emplace_back(panel);
    panel->OnEnter();
}

void UIManager::PopPanel() {
    if (uiPanelStack.empty())
        return;
    BasePanel* top = uiPanelStack.back().get();
    // Removed before OnExit runs, so TopPanel already names the panel below during that call.
    uiPanelStack.pop_back();
    if (top)
        top->OnExit();
    if (BasePanel* below = TopPanel())
        below->OnResume();
}

void UIManager::ReleasePanels() {
    while (!uiPanelStack.empty()) {
        BasePanel* top = uiPanelStack.back().get();
        uiPanelStack.pop_back();
        if (top)
            top->OnExit();
    }
    // Walks the map and not the stack, because panels popped earlier are still kept here and have
    // to be destroyed too.
    for (auto& [type, ref] : uiPanelDict) {
        if (BasePanel* panel = ref.get()) {
            panel->PanelInit(nullptr, nullptr);
            engine_.destroy(&panel->gameObject());
        }
    }
    uiPanelDict.clear();
}

} // namespace Tintora1
