// SVG tessellation and mesh refill on a generated 2,000-shape drawing (coloured fills with
// black strokes, 1024 units square), at the two sampling steps the game uses.
#include "platform/log.h"
#include "platform/svg.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Deterministic: shape kind, size and colour follow from the cell index alone.
std::string drawing() {
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='1024' height='1024'>"
                      "<g stroke='#000' stroke-width='1.5' stroke-linejoin='round'>";
    char buf[512];
    for (int i = 0; i < 2000; ++i) {
        float x = 10 + (i % 50) * 20.2f, y = 10 + (i / 50) * 25.2f;
        int r = (i * 37) % 256, g = (i * 91) % 256, b = (i * 53) % 256;
        switch (i % 4) {
        case 0:
            std::snprintf(buf, sizeof buf, "<circle cx='%.1f' cy='%.1f' r='%.1f' fill='#%02x%02x%02x'/>",
                          x + 8, y + 10, 5 + (i % 7) * 0.5f, r, g, b);
            break;
        case 1:
            std::snprintf(buf, sizeof buf,
                          "<rect x='%.1f' y='%.1f' width='16' height='20' rx='4' fill='#%02x%02x%02x'/>", x,
                          y, r, g, b);
            break;
        case 2:
            std::snprintf(
                buf, sizeof buf,
                "<path d='M%.1f %.1f c6 -8 14 -2 10 6 s-8 14 -14 8 q-4 -6 4 -14 z' fill='#%02x%02x%02x'/>",
                x + 4, y + 6, r, g, b);
            break;
        default:
            std::snprintf(
                buf, sizeof buf,
                "<path fill-rule='evenodd' d='M%.1f %.1f l5 15 l-13 -9 h16 l-13 9 z' fill='#%02x%02x%02x'/>",
                x + 8, y + 2, r, g, b);
        }
        svg += buf;
    }
    return svg + "</g></svg>";
}

const plat::SvgScene& scene() {
    static const plat::SvgScene s = *plat::parseSvg(drawing());
    return s;
}

void BM_ParseDrawing(benchmark::State& state) {
    std::string text = drawing();
    for (auto _ : state)
        benchmark::DoNotOptimize(plat::parseSvg(text));
    state.counters["shapes"] = double(scene().shapes.size());
}
BENCHMARK(BM_ParseDrawing)->Unit(benchmark::kMillisecond);

// Arguments: sampling step in tenths (1 → 0.1, the pure-vector step; 10 → 1.0, line art) and
// step distance (1, as the game passes it; 0 shows the sampling step alone).
void BM_TessellateDrawing(benchmark::State& state) {
    plat::SvgTessellationOptions options{float(state.range(1)), float(state.range(0)) / 10, 0, 0};
    size_t vertices = 0, triangles = 0, geometries = 0;
    for (auto _ : state) {
        auto result = plat::tessellateSvg(scene(), options);
        vertices = triangles = 0;
        geometries = result->size();
        for (const auto& g : *result) {
            vertices += g->vertices.size();
            triangles += g->indices.size() / 3;
        }
        benchmark::DoNotOptimize(result);
    }
    state.counters["geometries"] = double(geometries);
    state.counters["vertices"] = double(vertices);
    state.counters["triangles"] = double(triangles);
}
BENCHMARK(BM_TessellateDrawing)
    ->ArgNames({"step_tenths", "step_distance"})
    ->Args({1, 1})
    ->Args({10, 1})
    ->Args({1, 0})
    ->Args({10, 0})
    ->Unit(benchmark::kMillisecond);

std::vector<plat::SvgGeometryPtr> tenShapes() {
    auto all = *plat::tessellateSvg(scene(), {1, 0.1f, 0, 0});
    all.resize(10);
    return all;
}

// The game's recolouring step: one shape changes colour, its group of 10 is refilled.
void BM_RefillMeshOfTenShapes(benchmark::State& state) {
    auto group = tenShapes();
    plat::Mesh mesh;
    plat::fillSvgMesh(mesh, group, 1);
    int k = 0;
    for (auto _ : state) {
        group[k % 10]->color = plat::toColorF({uint8_t(k), 0, 0, 255});
        plat::fillSvgMesh(mesh, group, 1);
        benchmark::DoNotOptimize(mesh.colors.data());
        ++k;
    }
    state.counters["vertices"] = double(mesh.positions.size());
}
BENCHMARK(BM_RefillMeshOfTenShapes);

// For comparison: building the same mesh from nothing.
void BM_FirstFillMeshOfTenShapes(benchmark::State& state) {
    auto group = tenShapes();
    for (auto _ : state) {
        plat::Mesh mesh;
        plat::fillSvgMesh(mesh, group, 1);
        benchmark::DoNotOptimize(mesh.colors.data());
    }
}
BENCHMARK(BM_FirstFillMeshOfTenShapes);

} // namespace
