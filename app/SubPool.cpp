#include "app/SubPool.h"

#include "platform/log.h"
#include "platform/resources.h"

namespace Tintora1 {

SubPool::SubPool(plat::Engine& engine, std::string fullName)
    : engine_(engine), objFullName_(std::move(fullName)) {
    objTemplate_ = plat::Resources::findFile(objFullName_, {".json"}).has_value();
    if (!objTemplate_)
        plat::logError("resources is not find:" + objFullName_);
    defaultParent_ = engine_.createObject("_defaultParent-" + objFullName_);
}

plat::GameObject* SubPool::Spawn(plat::GameObject* parent) {
    plat::GameObject* go = nullptr;
    for (const auto& ref : objectsList_) {
        if (ref && !ref->activeSelf()) {
            go = ref.get();
            break;
        }
    }
    if (!go) {
        if (!objTemplate_)
            return nullptr;
        go = engine_.instantiateTemplate(objFullName_, defaultParent_.get());
        if (!go)
            return nullptr;
        objectsList_.emplace_back(go);
    }
    plat::GameObject* target = parent ? parent : defaultParent_.get();
    if (go->parent() != target)
        go->setParent(target, false);
    go->setActive(true);
    return go;
}

void SubPool::UnSpawn(plat::GameObject* go) {
    if (!Contains(go)) {
        plat::logWarning("当前池不包含该对象");
        return;
    }
    Park(*go);
}

void SubPool::UnSpawnAll() {
    for (const auto& ref : objectsList_)
        if (ref && ref->activeSelf())
            Park(*ref);
}

bool SubPool::Contains(const plat::GameObject* go) const {
    if (!go)
        return false;
    for (const auto& ref : objectsList_)
        if (ref.get() == go)
            return true;
    return false;
}

std::vector<plat::GameObject*> SubPool::Objects() const {
    std::vector<plat::GameObject*> out;
    for (const auto& ref : objectsList_)
        if (ref)
            out.push_back(ref.get());
    return out;
}

void SubPool::Park(plat::GameObject& go) {
    go.setActive(false);
    if (defaultParent_ && go.parent() != defaultParent_.get())
        go.setParent(defaultParent_.get(), false);
}

} // namespace Tintora1
