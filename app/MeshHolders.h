// MeshHolders.h — the mesh holders of a pure-vector picture, one per geometry group.
//
// The first holder comes with the screen's template; the others are copies of its object
// beside it, made for a picture with more groups and destroyed when the screen releases
// the picture. The colouring and the completed screen keep their holders this way.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/render/mesh_renderer.h"
#include "platform/scene.h"

namespace Tintora1 {

using MeshHolders = std::vector<plat::Ref<plat::MeshFilter>>;

// Copies the object of `first` (holders[0]) until there is one empty holder per group,
// later groups in front of earlier ones, named "<first>_1", "<first>_2", ... False when a
// copy carries no MeshFilter (holders made before it stay in the list).
bool AddMeshHolders(plat::Engine& engine, plat::MeshFilter& first, size_t groups, MeshHolders& holders);

// Destroys every holder but `first`, clears the mesh of `first` and leaves it alone in the list.
void ReleaseMeshHolders(plat::Engine& engine, const plat::Ref<plat::MeshFilter>& first, MeshHolders& holders);

} // namespace Tintora1
