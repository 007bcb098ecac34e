/*
 * Routes spawn requests to one SubPool per resource name, creating the pool on the first request
 * for that name. UnSpawn gets only the object, so it asks the pools in turn which one contains it.
 */
#include "app/PoolManager.h"

namespace Tintora1 {

PoolManager::PoolManager(GlobalControl* globalControl, plat::Engine& engine)
    : BaseManager(globalControl), engine_(engine) {}

SubPool& PoolManager::PoolOf(const std::string& fullName) {
    if (SubPool* pool = FindPool(fullName))
        return *pool;
    // Pools are held by pointer, so the reference returned here stays valid when the vector grows.
    allPools_.push_back(std::make_unique<SubPool>(engine_, fullName));
    return *allPools_.back();
}

plat::GameObject* PoolManager::Spawn(const std::string& fullName, plat::GameObject* parent) {
    return PoolOf(fullName).Spawn(parent);
}

std::vector<plat::GameObject*> PoolManager::SpawnMany(const std::string& fullName, plat::GameObject* parent,
                                                      size_t count) {
    return PoolOf(fullName).SpawnMany(parent, count);
}

void PoolManager::UnSpawn(plat::GameObject* go) {
    // An object that no pool contains is left untouched, without a message.
    for (const auto& pool : allPools_) {
        if (pool->Contains(go)) {
            pool->UnSpawn(go);
            return;
        }
    }
}

void PoolManager::UnSpawnAll() {
    for (const auto& pool : allPools_)
        pool->UnSpawnAll();
}

void PoolManager::UnSpawnAll(const std::string& fullName) {
    // Uses FindPool rather than PoolOf, so an unknown name does not create an empty pool.
    if (SubPool* pool = FindPool(fullName))
        pool->UnSpawnAll();
}

SubPool* PoolManager::FindPool(const std::string& fullName) const {
    // At most one pool can match, since PoolOf adds one only after this search has failed.
    for (const auto& pool : allPools_)
        if (pool->ObjFullName() == fullName)
            return pool.get();
    return nullptr;
}

} // namespace Tintora1
