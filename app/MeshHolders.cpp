/*
 * Gives each geometry group of a picture its own mesh holder by cloning the first one, and undoes
 * this when the picture is released. AddMeshHolders only appends, so the list should already hold
 * the first holder.
 */
#include "app/MeshHolders.h"

#include <string>

namespace Tintora1 {

bool AddMeshHolders(plat::Engine& engine, plat::MeshFilter& first, size_t groups, MeshHolders& holders) {
    plat::GameObject& original = first.gameObject();
    // Starts at 1 because the first holder serves group 0; with 0 or 1 groups nothing is copied.
    for (size_t k = 1; k < groups; ++k) {
        plat::GameObject* copy = engine.instantiate(original, original.parent());
        plat::MeshFilter* holder = copy ? copy->getComponent<plat::MeshFilter>() : nullptr;
        if (!holder)
            return false;
        copy->setName(original.name() + "_" + std::to_string(k));
        // Later groups in front of earlier ones.
        copy->transform().setLocalPosition({0, 0, -static_cast<float>(k)});
        holder->mesh().clear();
        holders.push_back(holder);
    }
    return true;
}

void ReleaseMeshHolders(plat::Engine& engine, const plat::Ref<plat::MeshFilter>& first,
                        MeshHolders& holders) {
    // Index 0 is spared, and a holder whose object is already gone is skipped.
    for (size_t i = 1; i < holders.size(); ++i)
        if (plat::MeshFilter* holder = holders[i].get())
            engine.destroy(&holder->gameObject());
    if (plat::MeshFilter* f = first.get()) {
        f->mesh().clear();
        // A pattern texture set for the last picture must not carry over to the next.
        if (auto* renderer = f->gameObject().getComponent<plat::MeshRenderer>())
            renderer->setTexture(nullptr);
    }
    // Drops the references to the destroyed copies. The argument first must not refer to an
    // element of holders, since assign does not allow that.
    holders.assign(1, first);
}

} // namespace Tintora1
