// mesh.h — a stand-alone test component: one triangle, rebuilt when the space key goes down.
//
// CreateBar builds the triangle (one, 0, 0), (0, two, 0), (0, 0, three) with a fourth
// vertex (0, 0, three), drawn from both sides (triangles 0 1 2 and 2 1 0), texture
// coordinates (1, 1), (0, 1), (1, 0), (0, 0) and per-vertex normals. The engine's meshes
// are flat, so the mesh holder gets the triangle's projection on the canvas plane (z
// dropped) in the object's local units, and the renderer draws it in the colour mat.
// Changing one, two or three and pressing space draws the new triangle.
//
// Needs a MeshFilter and a MeshRenderer on the same object. Template properties: "mat"
// (a colour), "one", "two", "three" (lengths in local units).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui.h"

namespace Tintora1 {

class mesh : public plat::Behaviour {
public:
    // Registers the component type "mesh" for templates.
    static void Register();

    // Rebuilds the triangle from one, two and three and gives the renderer mat.
    void CreateBar();

    void readProperties(const nlohmann::json& properties, plat::TemplateContext& ctx) override;
    void remapReferences(const plat::ReferenceMap& map) override;

    // --- fields in the order the scene lists them ---
    plat::Ref<plat::MeshFilter> mh; // holder of the mesh CreateBar fills
    plat::Ref<plat::MeshRenderer> rd;
    plat::ColorF mat{1, 1, 1, 1}; // the renderer's colour
    float one = 0, two = 0, three = 0;

    // The triangle as last built, in three dimensions.
    std::vector<plat::Vec3f> vertices;
    std::vector<uint32_t> triangles;
    std::vector<plat::Vec2f> uv;
    std::vector<plat::Vec3f> normals; // sum of the unit normals of the faces at each vertex, normalised

protected:
    // Finds the holder and the renderer and builds the triangle.
    void awake() override;
    // A fresh press of the space key rebuilds the triangle.
    void update() override;
};

} // namespace Tintora1
