// PoolManager.h — the object pool: reusable UI objects keyed by template path.
//
// One SubPool per template path, made on the first request and kept for the run. The
// gallery's tiles, rows and pages and the colouring screen's labels and palette buttons
// are lent out with Spawn and returned with UnSpawn; callers set up whatever they need
// after Spawn, since the pool resets only the active flag and the parent.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/SubPool.h"
#include "model/BaseManager.h"
#include "platform/scene.h"

namespace Tintora1 {

class PoolManager : public BaseManager {
public:
    PoolManager(GlobalControl* globalControl, plat::Engine& engine);

    // An active object from the template at fullName under parent (the pool's default
    // parent when null); null when there is no such template.
    plat::GameObject* Spawn(const std::string& fullName, plat::GameObject* parent);
    // `count` Spawns of one template in a row, in one walk of its pool (SubPool::SpawnMany).
    std::vector<plat::GameObject*> SpawnMany(const std::string& fullName, plat::GameObject* parent,
                                             size_t count);
    // Gives the object back to the first pool that made it; ignored when none did.
    void UnSpawn(plat::GameObject* go);
    // Gives back every object in use, of every pool / of one pool.
    void UnSpawnAll();
    void UnSpawnAll(const std::string& fullName);

    // The pool of a path, or null before its first Spawn.
    SubPool* FindPool(const std::string& fullName) const;

private:
    SubPool& PoolOf(const std::string& fullName);

    plat::Engine& engine_;
    // In order of creation (a vector keeps it; there are only a handful of templates).
    std::vector<std::unique_ptr<SubPool>> allPools_;
};

} // namespace Tintora1
