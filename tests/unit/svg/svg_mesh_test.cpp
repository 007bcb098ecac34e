// Filling meshes from geometries: layout, divisor, colours and the cheap refill.
#include "svg_test_util.h"

using svgtest::wrap;

namespace {

// Two rectangles give three geometries, because the second one's fill and stroke are separate. The
// tests rely on this order: red fill, green fill, black stroke.
std::vector<plat::SvgGeometryPtr> threeShapes() {
    return svgtest::tessellate(wrap("<rect x='10' y='20' width='10' height='10' fill='#ff0000'/>"
                                    "<rect x='40' y='0' width='20' height='5' fill='#00ff00' stroke='#000'/>",
                                    "width='100' height='100'"));
}

TEST(SvgMesh, HoldsEveryGeometryInOrderDividedByPixelsPerUnitWithoutFlip) {
    auto g = threeShapes();
    ASSERT_EQ(g.size(), 3u);
    plat::Mesh mesh;
    plat::fillSvgMesh(mesh, g, 2);
    size_t vertices = 0, indices = 0;
    for (const auto& geometry : g) {
        // The plain sums hold only if geometries share no vertices in the mesh. Colours are stored
        // per vertex, so two differently painted shapes could not share one anyway.
        vertices += geometry->vertices.size();
        indices += geometry->indices.size();
    }
    ASSERT_EQ(mesh.positions.size(), vertices);
    ASSERT_EQ(mesh.colors.size(), vertices);
    ASSERT_EQ(mesh.indices.size(), indices);
    // Geometry k's vertices follow geometry k−1's; its indices are offset to match.
    size_t v = 0, i = 0;
    // Indices are shifted by the number of vertices before the geometry, not by the number of
    // indices. If geometry 0 had 4 vertices, index 0 of geometry 1 would become 4.
    for (const auto& geometry : g) {
        for (size_t k = 0; k < geometry->vertices.size(); ++k) {
            EXPECT_EQ(mesh.positions[v + k], geometry->vertices[k] / 2);
            EXPECT_EQ(mesh.colors[v + k], plat::toColor32(geometry->color));
        }
        for (size_t k = 0; k < geometry->indices.size(); ++k)
            EXPECT_EQ(mesh.indices[i + k], v + geometry->indices[k]);
        v += geometry->vertices.size();
        i += geometry->indices.size();
    }
    // y is not flipped: the first rectangle spans y 10..15 at divisor 2.
    float minY = 1e9f, maxY = -1e9f;
    for (size_t k = 0; k < g[0]->vertices.size(); ++k) {
        minY = std::min(minY, mesh.positions[k].y);
        maxY = std::max(maxY, mesh.positions[k].y);
    }
    EXPECT_FLOAT_EQ(minY, 10);
    EXPECT_FLOAT_EQ(maxY, 15);
}

TEST(SvgMesh, RefillAfterAColourChangeRewritesOnlyColours) {
    auto g = threeShapes();
    ASSERT_EQ(g.size(), 3u);
    plat::Mesh mesh;
    plat::fillSvgMesh(mesh, g, 1);
    auto positions = mesh.positions;
    auto indices = mesh.indices;
    // The copies above only show that the contents stay equal. The address also shows that the
    // buffer was not replaced by the refill.
    const void* storage = mesh.positions.data();

    // The colour changes inside the geometry object that g points to, so the second fill gets the
    // same pointers and divisor as the first.
    g[1]->color = plat::toColorF({12, 34, 56, 255});
    plat::fillSvgMesh(mesh, g, 1);
    EXPECT_EQ(mesh.positions, positions);
    EXPECT_EQ(mesh.indices, indices);
    EXPECT_EQ(mesh.positions.data(), storage);
    size_t first = g[0]->vertices.size();
    for (size_t k = 0; k < mesh.colors.size(); ++k) {
        // Splits the vertices into the three geometries by position, so a recolouring that spills
        // over into the red or black neighbours is caught.
        bool inSecond = k >= first && k < first + g[1]->vertices.size();
        plat::Color32 expected = inSecond    ? plat::Color32{12, 34, 56, 255}
                                 : k < first ? plat::Color32{255, 0, 0, 255}
                                             : plat::Color32{0, 0, 0, 255};
        EXPECT_EQ(mesh.colors[k], expected) << k;
    }
}

TEST(SvgMesh, DifferentGeometriesOrDivisorRebuildTheMesh) {
    auto g = threeShapes();
    ASSERT_EQ(g.size(), 3u);
    plat::Mesh mesh;
    plat::fillSvgMesh(mesh, g, 1);
    plat::fillSvgMesh(mesh, std::span(g).subspan(1), 1);
    EXPECT_EQ(mesh.positions.size(), g[1]->vertices.size() + g[2]->vertices.size());
    EXPECT_EQ(mesh.positions[0], g[1]->vertices[0]);

    // Same counts, other shapes: must not be mistaken for a refill.
    std::vector<plat::SvgGeometryPtr> swapped{g[0], g[0], g[0]};
    auto other = svgtest::tessellate(wrap("<rect x='70' y='70' width='10' height='10'/>"));
    ASSERT_EQ(other.size(), 1u);
    plat::fillSvgMesh(mesh, swapped, 1);
    std::vector<plat::SvgGeometryPtr> moved{g[0], g[0], other[0]};
    // Equal vertex counts are what give this step its point: the two lists differ only in their
    // last pointer, so sizes alone cannot reveal the change.
    ASSERT_EQ(other[0]->vertices.size(), g[0]->vertices.size());
    plat::fillSvgMesh(mesh, moved, 1);
    // The old last rectangle lies at x 10..20 and the new one at x 70..80, so leftover positions
    // cannot pass.
    EXPECT_EQ(mesh.positions.back(), other[0]->vertices.back());

    // The geometries are the same as in the fill before, so only the divisor can trigger the
    // rebuild.
    plat::fillSvgMesh(mesh, moved, 4);
    EXPECT_EQ(mesh.positions.back(), other[0]->vertices.back() / 4);
    // An empty list must clear the mesh and not leave the previous picture in it.
    plat::fillSvgMesh(mesh, {}, 1);
    EXPECT_TRUE(mesh.positions.empty() && mesh.indices.empty() && mesh.colors.empty());
}

} // namespace
