// SVG drawings: parse, tessellate and fill a mesh from arbitrary text, as the line art and
// the pure-vector drawings are.
#include "fuzz/fuzz_support.h"
#include "platform/svg.h"

#include <cmath>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<plat::SvgScene> scene = plat::parseSvg(text);
    if (!scene) {
        return 0;
    }
    // The limits travel with the scene, so the check uses the ones this parse carried.
    FUZZ_CHECK(scene->shapes.size() <= scene->limits.maxShapes);
    const auto geometry = plat::tessellateSvg(*scene);
    if (!geometry) {
        return 0;
    }
    size_t vertices = 0;
    for (const plat::SvgGeometryPtr& g : *geometry) {
        FUZZ_CHECK(g != nullptr);
        // Three indices make a triangle, and they count within this piece's own vertices, not
        // across the drawing.
        FUZZ_CHECK(g->indices.size() % 3 == 0);
        for (uint32_t index : g->indices) {
            FUZZ_CHECK(index < g->vertices.size());
        }
        if (g->fill) {
            // The fill points back into the parsed shape list; a piece without one has nothing to
            // check.
            FUZZ_CHECK(g->fill->shapeIndex < scene->shapes.size());
        }
        vertices += g->vertices.size();
    }
    // The vertex limit covers the sum over all pieces.
    FUZZ_CHECK(vertices <= scene->limits.maxVertices);
    plat::Mesh mesh;
    plat::fillSvgMesh(mesh, *geometry);
    FUZZ_CHECK(mesh.colors.size() == mesh.positions.size());
    for (uint32_t index : mesh.indices) {
        // The pieces now share one mesh, so the bound is its whole position count.
        FUZZ_CHECK(index < mesh.positions.size());
    }
    return 0;
}
