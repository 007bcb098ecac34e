/*
 * Loads windows by type, tracks the loaded ones in a map and the visible ones in a list per layer,
 * and decides which window handles input. OpenUI reuses or loads a window, OnGetUIObject shows it
 * through the UIRoot and files it in its layer's list, and CloseUI takes it out again. After such
 * a change RefreshHandleAbleUI compares the topmost visible window with _currentUI and sends
 * OnPause and OnResume if they differ. awake has to come first: it registers the instance,
 * initialises the root and empties both maps.
 */
#include "app/UIManager.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/log.h"

namespace {

plat::Ref<UIManager> g_instance;

// Search order for the input window: one in Tip comes before one in Pop, whatever their
// SiblingIndex.
constexpr EUILEVELTYPE topDown[] = {EUILEVELTYPE::Tip, EUILEVELTYPE::Pop, EUILEVELTYPE::Middle,
                                    EUILEVELTYPE::Main, EUILEVELTYPE::Hide};

// Drops the windows whose objects are gone or going.
void prune(std::vector<plat::Ref<UIBase>>& list) {
    // An object marked for destruction can still be reached through its Ref, so a null test alone
    // would keep it listed.
    std::erase_if(list, [](const plat::Ref<UIBase>& w) { return !w || w->gameObject().isPendingDestroy(); });
}

} // namespace

void UIManager::Register() {
    plat::ComponentRegistry::add<UIManager>("UIManager");
}

UIManager* UIManager::Instance() {
    return g_instance.get();
}

void UIManager::readProperties(const nlohmann::json& p, plat::TemplateContext& ctx) {
    plat::Behaviour::readProperties(p, ctx);
    // Inside the class the member UIRoot hides the type of the same name, hence the leading
    // colons.
    if (p.contains("UIRoot"))
        UIRoot = ctx.component<::UIRoot>(p["UIRoot"]);
}

// Covers the window Refs nested in both containers as well as the single ones; a Ref field added
// to the class needs its own line here.
void UIManager::remapReferences(const plat::ReferenceMap& map) {
    plat::Behaviour::remapReferences(map);
    map.remap(UIRoot);
    for (auto& [type, window] : _dicUIObj)
        map.remap(window);
    for (auto& [level, list] : _dicVisibleUIObj)
        for (auto& window : list)
            map.remap(window);
    map.remap(_currentUI);
}

void UIManager::awake() {
    g_instance = this;
    if (::UIRoot* root = UIRoot.get())
        root->Init();
    else
        plat::logError("UIManager " + gameObject().path() +
                       ": no UIRoot in the layout; windows cannot be shown");
    _dicUIObj.clear();
    _dicVisibleUIObj.clear();
    for (EUILEVELTYPE level : topDown)
        _dicVisibleUIObj[level];
}

void UIManager::onDestroy() {
    // If another manager has awoken since, g_instance names that one and must stay.
    if (g_instance.get() == this)
        g_instance.reset();
}

plat::GameObject* UIManager::UICamera() const {
    const ::UIRoot* root = UIRoot.get();
    return root ? root->GetUICamera() : nullptr;
}

// Returns the stored list itself, pruned, because OnGetUIObject and CloseUI edit it in place.
// VisibleUI is const and filters a copy instead.
std::vector<plat::Ref<UIBase>>& UIManager::VisibleList(EUILEVELTYPE level) {
    std::vector<plat::Ref<UIBase>>& list = _dicVisibleUIObj[level];
    prune(list);
    return list;
}

UIBase* UIManager::LoadedUI(EUITYPE uiType) const {
    auto it = _dicUIObj.find(uiType);
    if (it == _dicUIObj.end())
        return nullptr;
    UIBase* ui = it->second.get();
    return ui && !ui->gameObject().isPendingDestroy() ? ui : nullptr;
}

std::vector<UIBase*> UIManager::VisibleUI(EUILEVELTYPE level) const {
    std::vector<UIBase*> out;
    auto it = _dicVisibleUIObj.find(level);
    if (it != _dicVisibleUIObj.end())
        for (const auto& w : it->second)
            if (w && !w->gameObject().isPendingDestroy())
                out.push_back(w.get());
    return out;
}

UIBase* UIManager::LoadUI(EUITYPE uiType) {
    const std::string path = UITemplatePath(uiType);
    plat::GameObject* go = engine().instantiateTemplate(path);
    if (!go) {
        plat::logError("UIManager: no window template " + path);
        return nullptr;
    }
    std::string name = go->name();
    const std::string clone = "(Clone)";
    // Searches again after each removal, so "UITest(Clone)(Clone)" ends as "UITest".
    for (size_t at = name.find(clone); at != std::string::npos; at = name.find(clone))
        name.erase(at, clone.size());
    go->setName(name);
    UIBase* ui = go->getComponent<UIBase>();
    if (!ui) {
        plat::logError("UIManager: the template " + path + " carries no window component");
        engine().destroy(go);
        return nullptr;
    }
    // Runs once per load, before the window is recorded and shown. A parked window that is opened
    // again skips LoadUI and gets no second OnEnter.
    ui->OnEnter();
    _dicUIObj[uiType] = ui;
    OnGetUIObject(ui);
    return ui;
}

// A window that is already loaded is only shown again; callBack runs just for one that this call
// loaded.
void UIManager::OpenUI(EUITYPE uiType, UICallBack callBack) {
    if (UIBase* loaded = LoadedUI(uiType)) {
        OnGetUIObject(loaded);
        return;
    }
    UIBase* ui = LoadUI(uiType);
    if (ui && callBack)
        callBack(ui);
}

void UIManager::OpenUI(EUITYPE uiType, const std::vector<std::any>& param) {
    if (UIBase* loaded = LoadedUI(uiType)) {
        OnGetUIObject(loaded);
        return;
    }
    UIBase* ui = LoadUI(uiType);
    if (!ui)
        return;
    const plat::Ref<plat::GameObject> window(&ui->gameObject());
    // Receivers get param after OnEnter, and after OnResume too if the new window took over the
    // input.
    for (IUIInitReceiver* receiver : window->getComponents<IUIInitReceiver>()) {
        receiver->Init(param);
        if (!window) // a receiver may destroy its own window
            return;
    }
}

void UIManager::OnGetUIObject(UIBase* ui) {
    if (!ui)
        return;
    std::vector<plat::Ref<UIBase>>& list = VisibleList(ui->UILevelType);
    // Opening a visible window again adds no second entry and leaves the order alone.
    if (std::find(list.begin(), list.end(), plat::Ref<UIBase>(ui)) != list.end())
        return;
    ::UIRoot* root = UIRoot.get();
    if (!root) {
        plat::logError("UIManager: no UIRoot to show " + ui->gameObject().name() + " under");
        return;
    }
    // When the root declines, the window stays loaded but is not listed, so it cannot become the
    // input window.
    if (!root->ShowUI(ui))
        return;
    // Highest SiblingIndex first; a window goes after those with an index at least its own.
    auto at = std::find_if(list.begin(), list.end(),
                           [&](const plat::Ref<UIBase>& w) { return w->SiblingIndex < ui->SiblingIndex; });
    // With indexes 5, 3, 3 in the list, a new 4 goes between the 5 and the first 3, and a new 3
    // goes to the end. GetHandleAbleUI takes the front entry, so among equals the one listed
    // earlier keeps priority.
    list.insert(at, plat::Ref<UIBase>(ui));
    RefreshHandleAbleUI();
}

// A type that is not loaded gives null, which the other overload ignores.
void UIManager::CloseUI(EUITYPE uiType, UICallBack callBack) {
    CloseUI(LoadedUI(uiType), std::move(callBack));
}

void UIManager::CloseUI(UIBase* uiObj, UICallBack /*callBack*/) {
    if (!uiObj)
        return;
    std::vector<plat::Ref<UIBase>>& list = VisibleList(uiObj->UILevelType);
    auto it = std::find(list.begin(), list.end(), plat::Ref<UIBase>(uiObj));
    if (it == list.end())
        plat::logWarning("RemoveVisibleUIObj " + uiObj->gameObject().name() + " not in VisibleList");
    else
        list.erase(it);
    // The window has left the list by now, so the refresh pauses it if it held the input and
    // resumes the next one. Those hooks may destroy the window, which is why a Ref is taken first
    // and tested afterwards.
    const plat::Ref<UIBase> window(uiObj);
    RefreshHandleAbleUI();
    if (!window || !window->gameObject().activeInHierarchy())
        return;
    if (uiObj->UIOutType == EUIOUTTYPE::Hide) {
        if (::UIRoot* root = UIRoot.get())
            root->HideUI(uiObj);
    } else {
        // Searched by window, since this overload is given no type key. With the entry gone the
        // next OpenUI loads a new object, while a window parked by Hide keeps its entry and is
        // reused.
        std::erase_if(_dicUIObj, [&](const auto& entry) { return entry.second == window; });
        engine().destroy(&uiObj->gameObject());
    }
    uiObj->OnExit();
}

// The first live window in layer order wins; being const, this skips dead entries and does not
// remove them.
UIBase* UIManager::GetHandleAbleUI() const {
    for (EUILEVELTYPE level : topDown) {
        auto it = _dicVisibleUIObj.find(level);
        if (it == _dicVisibleUIObj.end())
            continue;
        for (const auto& w : it->second)
            if (w && !w->gameObject().isPendingDestroy())
                return w.get();
    }
    return nullptr;
}

void UIManager::RefreshHandleAbleUI() {
    UIBase* next = GetHandleAbleUI();
    // While the topmost window is the same, no hook is sent, so opening or closing one beneath it
    // does not disturb it.
    if (next == _currentUI.get())
        return;
    // Taken before OnPause runs: if that hook destroys the next window, nextRef reads null and
    // OnResume is skipped.
    const plat::Ref<UIBase> nextRef(next);
    if (UIBase* previous = _currentUI.get())
        previous->OnPause();
    _currentUI = nextRef;
    if (UIBase* current = nextRef.get())
        current->OnResume();
}
