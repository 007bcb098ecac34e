// SubPool.h — the reusable objects made from one template.
//
// Objects are created from the template on demand and never destroyed: giving one back
// only switches it off and parks it under the pool's default parent. The free object
// handed out next is the earliest created one whose own active flag is off.
#pragma once

#include <string>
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

    plat::Engine& engine_;
    std::string objFullName_;
    bool objTemplate_ = false; // the template resource exists
    std::vector<plat::Ref<plat::GameObject>> objectsList_;
    plat::Ref<plat::GameObject> defaultParent_;
};

} // namespace Tintora1
