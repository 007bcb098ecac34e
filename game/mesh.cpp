/*
 * Builds a small triangle mesh from three lengths and hands a flattened copy to the engine's mesh
 * components. awake finds those components and builds once; update builds again on a key press.
 * CreateBar refills the three-dimensional fields first, so they are current even when there is no
 * holder to receive the flat copy.
 */
#include "game/mesh.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/log.h"

namespace Tintora1 {

namespace {

plat::Vec3f minus(plat::Vec3f a, plat::Vec3f b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

plat::Vec3f crossOf(plat::Vec3f a, plat::Vec3f b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

plat::Vec3f normalised(plat::Vec3f v) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A face without area has no direction; zero keeps it out of the sums and avoids a division by
    // zero.
    if (len < 1e-6f)
        return {0, 0, 0};
    return {v.x / len, v.y / len, v.z / len};
}

// Per vertex: the sum of the unit normals of its faces, normalised (zero where they cancel
// or where the vertex is in no face).
std::vector<plat::Vec3f> vertexNormals(const std::vector<plat::Vec3f>& vertices,
                                       const std::vector<uint32_t>& triangles) {
    std::vector<plat::Vec3f> sums(vertices.size());
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const uint32_t i0 = triangles[t], i1 = triangles[t + 1], i2 = triangles[t + 2];
        // The order of the corners sets the sign: with all three lengths 1, triangle 0 1 2 gives
        // (1, 1, 1) before scaling and 2 1 0 gives (-1, -1, -1).
        const plat::Vec3f face =
            normalised(crossOf(minus(vertices[i1], vertices[i0]), minus(vertices[i2], vertices[i0])));
        for (uint32_t i : {i0, i1, i2}) {
            sums[i].x += face.x;
            sums[i].y += face.y;
            sums[i].z += face.z;
        }
    }
    for (plat::Vec3f& n : sums)
        n = normalised(n);
    return sums;
}

} // namespace

void mesh::Register() {
    plat::ComponentRegistry::add<mesh>("mesh");
}

void mesh::readProperties(const nlohmann::json& p, plat::TemplateContext& ctx) {
    plat::Behaviour::readProperties(p, ctx);
    if (p.contains("mat") && !plat::readColor(p["mat"], mat))
        ctx.error("mesh: mat is not a colour");
    // A value that is not a number is reported and its field keeps what it had.
    for (auto [key, field] : {std::pair{"one", &one}, std::pair{"two", &two}, std::pair{"three", &three}})
        if (p.contains(key)) {
            if (p[key].is_number())
                *field = p[key].get<float>();
            else
                ctx.error(std::string("mesh: ") + key + " is not a number");
        }
}

void mesh::remapReferences(const plat::ReferenceMap& map) {
    plat::Behaviour::remapReferences(map);
    // A reference field added to this class needs its own line here.
    map.remap(mh);
    map.remap(rd);
}

void mesh::awake() {
    mh = gameObject().getComponent<plat::MeshFilter>();
    rd = gameObject().getComponent<plat::MeshRenderer>();
    CreateBar();
}

void mesh::update() {
    if (engine().input().keyDown(plat::Key::Space))
        CreateBar();
}

void mesh::CreateBar() {
    // With z dropped, the last two vertices both land on the origin, so lengths 3, 2, 5 draw the
    // corners (3, 0), (0, 2), (0, 0); the third length shows only in the vertices field.
    vertices = {{one, 0, 0}, {0, two, 0}, {0, 0, three}, {0, 0, three}};
    triangles = {0, 1, 2, 2, 1, 0};
    uv = {{1, 1}, {0, 1}, {1, 0}, {0, 0}};
    normals = vertexNormals(vertices, triangles);

    plat::MeshFilter* holder = mh.get();
    if (!holder) {
        plat::logWarning("mesh " + gameObject().path() + ": no MeshFilter on the object; nothing to build");
        return;
    }
    plat::Mesh& m = holder->mesh();
    // The lists are appended to below, so without this a rebuild would pile up vertices.
    m.clear();
    for (const plat::Vec3f& v : vertices) {
        m.positions.push_back({v.x, v.y});
        m.colors.push_back({255, 255, 255, 255});
    }
    m.indices = triangles;
    if (plat::MeshRenderer* renderer = rd.get())
        renderer->setColor(mat);
    else
        plat::logWarning("mesh " + gameObject().path() +
                         ": no MeshRenderer on the object; the triangle is not drawn");
}

} // namespace Tintora1
