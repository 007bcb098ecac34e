#include "app/PoolManager.h"

namespace Tintora1 {

PoolManager::PoolManager(GlobalControl* globalControl, plat::Engine& engine)
    : BaseManager(globalControl), engine_(engine) {}

plat::GameObject* PoolManager::Spawn(const std::string& fullName, plat::GameObject* parent) {
    SubPool* pool = FindPool(fullName);
    if (!pool) {
        allPools_.push_back(std::make_unique<SubPool>(engine_, fullName));
        pool = allPools_.back().get();
    }
    return pool->Spawn(parent);
}

void PoolManager::UnSpawn(plat::GameObject* go) {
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
    if (SubPool* pool = FindPool(fullName))
        pool->UnSpawnAll();
}

SubPool* PoolManager::FindPool(const std::string& fullName) const {
    for (const auto& pool : allPools_)
        if (pool->ObjFullName() == fullName)
            return pool.get();
    return nullptr;
}

} // namespace Tintora1
