// MeshCollider.h — a triangle mesh with texture coordinates that a screen ray can hit.
//
// The UI is drawn by an orthographic camera looking straight down the z axis, so a ray
// through a screen point meets the collider's plane at that point: the point is taken
// into the object's local units and the triangle containing it answers the texture
// coordinate, interpolated across the triangle. The colouring board uses it to turn a
// tap into a board pixel.
#pragma once

#include <optional>
#include <vector>

#include "platform/geometry.h"
#include "platform/scene.h"

namespace Tintora1 {

class MeshCollider : public plat::Behaviour {
public:
    // Positions in the object's local units, uv per position (v from the bottom), three
    // indices per triangle. Indices out of range are dropped with their triangle.
    void SetMesh(std::vector<plat::Vec2f> positions, std::vector<plat::Vec2f> uvs, std::vector<int> indices);

    // The texture coordinate hit by a ray through a screen point (pixels from the
    // bottom-left); none when the ray misses every triangle or the object is inactive.
    std::optional<plat::Vec2f> Raycast(plat::Vec2f screen) const;

    size_t TriangleCount() const { return indices_.size() / 3; }

private:
    std::vector<plat::Vec2f> positions_;
    std::vector<plat::Vec2f> uvs_;
    std::vector<int> indices_;
};

} // namespace Tintora1
