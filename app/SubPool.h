// SubPool.h — the reusable objects made from one template.
//
// Objects are created from the template on demand and never destroyed: giving one back
// only switches it off and parks it under the pool's default parent. The free object
// handed out next is the earliest created one whose own active flag is off.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/scene.h"

namespace Tintora1 {

class SubPool {
public:
    // Looks the template up (logged when missing) and creates the default parent
    // "_defaultParent-" + fullName at the scene's root.
    SubPool(plat::Engine& engine, std::string fullName);

    const std::string& ObjFullName() const { return objFullName_; }

    // A free or new object, active, under parent (the default parent when null), keeping
    // its local layout; null when the template is missing or broken.
    plat::GameObject* Spawn(plat::GameObject* parent);
    // What `count` calls of Spawn(parent) in a row hand out, in that order, found in one
    // walk of the objects: a board of 20,000 labels is set up in linear time, not in
    // 20,000 walks. Stops early (fewer objects) when the template is missing or broken.
    std::vector<plat::GameObject*> SpawnMany(plat::GameObject* parent, size_t count);
    // Switches the object off and parks it; logs when this pool did not make it.
    void UnSpawn(plat::GameObject* go);
    // Gives back every object that is on.
    void UnSpawnAll();
    bool Contains(const plat::GameObject* go) const;

    plat::GameObject* DefaultParent() const { return defaultParent_.get(); }
    // Every object made so far that still exists, in creation order.
    std::vector<plat::GameObject*> Objects() const;

private:
    void Park(plat::GameObject& go);
    plat::GameObject* MakeNew();
    void HandOut(plat::GameObject& go, plat::GameObject* parent);

    plat::Engine& engine_;
    std::string objFullName_;
    bool objTemplate_ = false; // the template resource exists
    std::vector<plat::Ref<plat::GameObject>> objectsList_;
    // Where each object sits in objectsList_: Contains (every UnSpawn) looks it up instead
    // of walking thousands of labels. An entry is trusted only when the Ref there still
    // names the same object (a destroyed object's address may come back).
    std::unordered_map<const plat::GameObject*, size_t> indexOf_;
    plat::Ref<plat::GameObject> defaultParent_;
};

} // namespace Tintora1
