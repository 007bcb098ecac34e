/*
 * Lends out objects of one template and takes them back, with each object's own active flag as the
 * record of whether it is free. Spawning reuses an inactive object or makes one, then passes it
 * through HandOut; giving back goes through Park. objectsList_ keeps creation order and never
 * shrinks, so the positions stored in indexOf_ stay valid.
 */
#include "app/SubPool.h"

#include "platform/log.h"
#include "platform/resources.h"

namespace Tintora1 {

SubPool::SubPool(plat::Engine& engine, std::string fullName)
    : engine_(engine), objFullName_(std::move(fullName)) {
    // Checked once, here; while it is false, MakeNew returns null without trying to instantiate.
    objTemplate_ = plat::Resources::findFile(objFullName_, {".json"}).has_value();
    if (!objTemplate_)
        plat::logError("resources is not find:" + objFullName_);
    defaultParent_ = engine_.createObject("_defaultParent-" + objFullName_);
}

plat::GameObject* SubPool::MakeNew() {
    if (!objTemplate_)
        return nullptr;
    plat::GameObject* go = engine_.instantiateTemplate(objFullName_, defaultParent_.get());
    if (!go)
        return nullptr;
    // The size before the append is the new object's position: 0 for the first, 1 for the second.
    // The assignment also overwrites a stale entry when a new object gets a destroyed one's
    // address.
    indexOf_[go] = objectsList_.size();
    objectsList_.emplace_back(go);
    return go;
}

// The parent is set before the flag, so the object is not switched on under its old parent.
void SubPool::HandOut(plat::GameObject& go, plat::GameObject* parent) {
    plat::GameObject* target = parent ? parent : defaultParent_.get();
    if (go.parent() != target)
        go.setParent(target, false);
    go.setActive(true);
}

plat::GameObject* SubPool::Spawn(plat::GameObject* parent) {
    plat::GameObject* go = nullptr;
    for (const auto& ref : objectsList_) {
        // activeSelf ignores the parents: an object lent out under a hidden parent still counts as
        // in use.
        if (ref && !ref->activeSelf()) {
            go = ref.get();
            break;
        }
    }
    if (!go)
        go = MakeNew();
    if (!go)
        return nullptr;
    HandOut(*go, parent);
    return go;
}

std::vector<plat::GameObject*> SubPool::SpawnMany(plat::GameObject* parent, size_t count) {
    std::vector<plat::GameObject*> out;
    out.reserve(count);
    // Each Spawn would take the earliest free object and switch it on, so the next one
    // looks on from there: the free objects in creation order, then new ones.
    for (size_t i = 0; i < objectsList_.size() && out.size() < count; ++i) {
        const auto& ref = objectsList_[i];
        if (ref && !ref->activeSelf()) {
            HandOut(*ref, parent);
            out.push_back(ref.get());
        }
    }
    // With existing objects on, off, off and a count of 3, the walk above gives the second and
    // third, and this loop makes one more.
    while (out.size() < count) {
        plat::GameObject* go = MakeNew();
        if (!go)
            break;
        HandOut(*go, parent);
        out.push_back(go);
    }
    return out;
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
    auto it = indexOf_.find(go);
    return it != indexOf_.end() && it->second < objectsList_.size() && objectsList_[it->second].get() == go;
}

std::vector<plat::GameObject*> SubPool::Objects() const {
    std::vector<plat::GameObject*> out;
    for (const auto& ref : objectsList_)
        if (ref)
            out.push_back(ref.get());
    return out;
}

// The object stays in objectsList_, so a later Spawn finds it by its cleared flag.
void SubPool::Park(plat::GameObject& go) {
    go.setActive(false);
    if (defaultParent_ && go.parent() != defaultParent_.get())
        go.setParent(defaultParent_.get(), false);
}

} // namespace Tintora1
