// Meshes from geometries.
#include "platform/svg.h"

#include <algorithm>
#include <cstring>

namespace plat {

namespace {

// Whether the mesh already holds these geometries' positions and indices at this divisor.
// The comparison only reads (memcmp at divisor 1, the game's case), so a refill after a
// colour change costs a fraction of a rebuild.
bool sameLayout(const Mesh& mesh, std::span<const SvgGeometryPtr> geometries, float ppu, size_t vertexCount,
                size_t indexCount) {
    // Equal totals come first because the loops below index the mesh by running offsets and would
    // read past its arrays otherwise.
    if (mesh.positions.size() != vertexCount || mesh.indices.size() != indexCount ||
        mesh.colors.size() != vertexCount)
        return false;
    size_t v = 0, i = 0;
    for (const SvgGeometryPtr& g : geometries) {
        if (!g)
            continue;
        size_t n = g->vertices.size();
        if (ppu == 1) {
            // The test of n keeps positions[v] from being indexed past the end when a geometry
            // without vertices comes last.
            if (n && std::memcmp(&mesh.positions[v], g->vertices.data(), n * sizeof(Vec2f)) != 0)
                return false;
        } else {
            bool differs = false;
            for (size_t k = 0; k < n; ++k) {
                Vec2f p = g->vertices[k] / ppu;
                // Divides exactly as fillSvgMesh does, so unchanged input compares equal; a NaN
                // coordinate never does and forces a rebuild.
                differs |= mesh.positions[v + k].x != p.x || mesh.positions[v + k].y != p.y;
            }
            if (differs)
                return false;
        }
        // Mesh indices count from the first geometry's first vertex: after a geometry of 4
        // vertices, index 2 of the next is stored as 6.
        uint32_t base = static_cast<uint32_t>(v);
        uint32_t differs = 0;
        const uint32_t* stored = mesh.indices.data() + i;
        // XOR leaves a bit set wherever two indices differ, and OR gathers them, so one test after
        // the loop covers the whole geometry.
        for (size_t k = 0; k < g->indices.size(); ++k)
            differs |= stored[k] ^ (base + g->indices[k]);
        if (differs)
            return false;
        v += n;
        i += g->indices.size();
    }
    return true;
}

} // namespace

void fillSvgMesh(Mesh& mesh, std::span<const SvgGeometryPtr> geometries, float pixelsPerUnit) {
    // Zero, negative and NaN divisors all fail the comparison and become 1.
    float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : 1;
    size_t vertexCount = 0, indexCount = 0;
    for (const SvgGeometryPtr& g : geometries) {
        if (g) {
            vertexCount += g->vertices.size();
            indexCount += g->indices.size();
        }
    }
    if (!sameLayout(mesh, geometries, ppu, vertexCount, indexCount)) {
        mesh.positions.resize(vertexCount);
        mesh.indices.resize(indexCount);
        mesh.colors.resize(vertexCount);
        size_t v = 0, i = 0;
        for (const SvgGeometryPtr& g : geometries) {
            if (!g)
                continue;
            // Must be taken before the next loop advances v, or the indices would point past this
            // geometry's vertices.
            uint32_t base = static_cast<uint32_t>(v);
            for (Vec2f p : g->vertices)
                mesh.positions[v++] = p / ppu;
            for (uint32_t index : g->indices)
                mesh.indices[i++] = base + index;
        }
    }
    // Colours are written on both paths, since sameLayout compares only their count. Null
    // geometries are skipped as in the count, so the fill ends exactly at vertexCount.
    Color32* colors = mesh.colors.data();
    for (const SvgGeometryPtr& g : geometries) {
        if (!g)
            continue;
        colors = std::fill_n(colors, g->vertices.size(), toColor32(g->color));
    }
}

} // namespace plat
