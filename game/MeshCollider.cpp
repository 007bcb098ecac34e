/*
 * Keeps a triangle list in which every index is a valid position, and finds the texture coordinate
 * under a screen point by walking that list in order. Raycast indexes positions and uvs unchecked
 * because SetMesh has already filtered the indices and matched the two lengths.
 */
#include "game/MeshCollider.h"

namespace Tintora1 {

void MeshCollider::SetMesh(std::vector<plat::Vec2f> positions, std::vector<plat::Vec2f> uvs,
                           std::vector<int> indices) {
    positions_ = std::move(positions);
    uvs_ = std::move(uvs);
    // One uv per position, so an index checked against the positions also fits here.
    uvs_.resize(positions_.size());
    indices_.clear();
    const int count = static_cast<int>(positions_.size());
    // One or two indices left over at the end are ignored: 7 indices make 2 triangles.
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const int a = indices[t], b = indices[t + 1], c = indices[t + 2];
        if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count)
            continue;
        indices_.insert(indices_.end(), {a, b, c});
    }
}

std::optional<plat::Vec2f> MeshCollider::Raycast(plat::Vec2f screen) const {
    if (!gameObject().activeInHierarchy())
        return std::nullopt;
    const std::optional<plat::Vec2f> local = transform().screenPointToLocal(screen);
    if (!local)
        return std::nullopt;
    const plat::Vec2f p = *local;
    for (size_t t = 0; t + 2 < indices_.size(); t += 3) {
        const plat::Vec2f a = positions_[indices_[t]], b = positions_[indices_[t + 1]],
                          c = positions_[indices_[t + 2]];
        const float area = plat::cross(b - a, c - a);
        // Zero would be divided by below; a negative area (clockwise winding) cancels out in the
        // weights.
        if (area == 0)
            continue;
        // Barycentric weights; edges count as inside so that the seam between two
        // triangles and the outer border both hit.
        const float wb = plat::cross(p - a, c - a) / area;
        const float wc = plat::cross(b - a, p - a) / area;
        const float wa = 1 - wb - wc;
        const float eps = -1e-5f;
        if (wa < eps || wb < eps || wc < eps)
            continue;
        const plat::Vec2f ua = uvs_[indices_[t]], ub = uvs_[indices_[t + 1]], uc = uvs_[indices_[t + 2]];
        return ua * wa + ub * wb + uc * wc;
    }
    return std::nullopt;
}

} // namespace Tintora1
