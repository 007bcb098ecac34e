/*
 * Resolves the camera and the layer children by name, then shows and hides windows purely by
 * moving them between those parents. Both ShowUI overloads and HideUI get their target from
 * LayerParent, so a missing layer changes where a window lands but stops nothing. Init has to run
 * first: until the layers are mapped, each of them resolves to this object.
 */
#include "app/UIRoot.h"

#include <algorithm>

#include "platform/log.h"

void UIRoot::Register() {
    plat::ComponentRegistry::add<UIRoot>("UIRoot");
}

void UIRoot::Init() {
    // Emptied before the camera check, so a repeated Init keeps no stale layers, even when it ends
    // early.
    _rootGroup.clear();
    _UICamera = gameObject().findChild("UICamera");
    if (!_UICamera) {
        plat::logError("找不到UI相机");
        return;
    }
    static constexpr std::pair<const char*, EUILEVELTYPE> layers[] = {{"HideRoot", EUILEVELTYPE::Hide},
                                                                      {"MainRoot", EUILEVELTYPE::Main},
                                                                      {"MiddleRoot", EUILEVELTYPE::Middle},
                                                                      {"PopRoot", EUILEVELTYPE::Pop},
                                                                      {"TipRoot", EUILEVELTYPE::Tip}};
    for (const auto& [name, level] : layers)
        if (plat::GameObject* root = gameObject().findChild(name))
            _rootGroup[level] = root;
}

plat::GameObject* UIRoot::LayerParent(EUILEVELTYPE level) const {
    auto it = _rootGroup.find(level);
    // An entry can outlive its object, so the reference is tested as well as the key; either miss
    // falls through to this object.
    if (it != _rootGroup.end())
        if (plat::GameObject* root = it->second.get())
            return root;
    return &gameObject();
}

bool UIRoot::ShowUI(const plat::Ref<UIBase>& uiBase) {
    UIBase* ui = uiBase.get();
    if (!ui || ui->gameObject().isPendingDestroy()) {
        plat::logError("不存在的UI类型:" + (ui ? UILevelTypeName(ui->UILevelType) : std::string()));
        return false;
    }
    plat::GameObject& window = ui->gameObject();
    window.setParent(LayerParent(ui->UILevelType), false);
    // SiblingIndex counts from 1: 3 gives child position 2, while 1, 0 and negative values give 0.
    // Clamping comes before the cast because a negative int would turn into a huge size_t.
    window.setSiblingIndex(static_cast<size_t>(std::max(0, ui->SiblingIndex - 1)));
    plat::RectTransform& t = window.transform();
    t.setLocalPosition({0, 0, 0});
    t.setLocalRotation(0);
    t.setLocalScale({1, 1});
    t.setSizeDelta({0, 0});
    t.setAnchoredPosition({0, 0});
    return true;
}

bool UIRoot::ShowUI(const plat::Ref<UIBase>& uiBase, int siblingIndex) {
    // A window that is gone skips this step and is reported by the overload called below.
    if (UIBase* ui = uiBase.get())
        ui->SiblingIndex = siblingIndex;
    return ShowUI(uiBase);
}

void UIRoot::HideUI(UIBase* uibase) {
    if (uibase)
        uibase->gameObject().setParent(LayerParent(EUILEVELTYPE::Hide), false);
}

void UIRoot::remapReferences(const plat::ReferenceMap& map) {
    plat::Behaviour::remapReferences(map);
    map.remap(_UICamera);
    for (auto& [level, root] : _rootGroup)
        map.remap(root);
}
