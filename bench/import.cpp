// The image importer on fixed inputs: a 12-megapixel and a 1024² rendered photo (JPEG),
// on one thread and on four. Counters: milliseconds per stage, regions, colours and the
// mean ΔE between the finished picture and the source.
#include "import/PhotoImport.h"

#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <unistd.h>

namespace {

// A landscape with a sun, hills, trees and sensor grain, drawn from a fixed seed.
std::vector<uint8_t> renderPhoto(int w, int h) {
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    uint32_t seed = 12345;
    auto noise = [&] {
        // A linear congruential step that relies on unsigned wrap-around. The value returned uses
        // just the top five bits, 0 to 31, because the low bits of such a generator repeat after
        // short cycles.
        seed = seed * 1664525u + 1013904223u;
        return int(seed >> 27) - 16; // -16..15
    };
    for (int y = 0; y < h; ++y) {
        const double v = double(y) / h;
        for (int x = 0; x < w; ++x) {
            const double u = double(x) / w;
            double r = 70 + 170 * v, g = 120 + 80 * v, b = 200 - 80 * v; // sky
            // Scaling the vertical distance by h / w measures both axes in picture widths, so the
            // disc stays round: at 4000 × 3000 the radius of 0.06 is 240 pixels either way.
            const double sun = std::hypot(u - 0.72, (v - 0.28) * h / w);
            if (sun < 0.06)
                r = 255, g = 240, b = 170;
            // Later colours overwrite earlier ones, so the scene is painted back to front. hill1
            // stays within 0.53 to 0.71 and hill2 within 0.74 to 0.82, which keeps the near hill
            // below the far ridge.
            const double hill1 = 0.62 + 0.06 * std::sin(u * 9.0) + 0.03 * std::sin(u * 23.0);
            const double hill2 = 0.78 + 0.04 * std::sin(u * 6.0 + 1.0);
            if (v > hill1)
                r = 60, g = 110 + 30 * std::sin(u * 40), b = 55;
            if (v > hill2)
                r = 40, g = 75, b = 38;
            for (int t = 0; t < 7; ++t) { // trees
                const double tx = 0.1 + 0.13 * t, ty = hill1 - 0.02;
                if (std::hypot(u - tx, (v - ty) * h / w) < 0.035)
                    r = 35 + 10 * t, g = 120, b = 45;
                if (std::abs(u - tx) < 0.006 && v > ty && v < ty + 0.08)
                    r = 110, g = 75, b = 45;
            }
            uint8_t* p = rgb.data() + (size_t(y) * w + x) * 3;
            // Clamping comes before the narrowing cast, since 255 + 15 would otherwise wrap to 14.
            // Each channel draws its own noise value.
            p[0] = uint8_t(std::clamp(int(r) + noise(), 0, 255));
            p[1] = uint8_t(std::clamp(int(g) + noise(), 0, 255));
            p[2] = uint8_t(std::clamp(int(b) + noise(), 0, 255));
        }
    }
    // The surface borrows the pixels of rgb instead of copying them, so rgb has to outlive it.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(rgb.data(), w, h, 24, w * 3, SDL_PIXELFORMAT_RGB24);
    const std::string path = "/tmp/tintora-bench-import-" + std::to_string(getpid()) + ".jpg";
    IMG_SaveJPG(s, path.c_str(), 90);
    SDL_FreeSurface(s);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> jpeg{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::remove(path.c_str());
    return jpeg;
}

const std::vector<uint8_t>& photo(int megapixels) {
    static std::map<int, std::vector<uint8_t>> cache;
    auto& p = cache[megapixels];
    // A filled entry is reused by later runs, so they skip the rendering. References into a
    // std::map stay valid when other sizes are added.
    if (p.empty())
        p = megapixels == 12 ? renderPhoto(4000, 3000) : renderPhoto(1024, 1024);
    return p;
}

void BM_Import(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = photo(int(state.range(0)));
    imp::ImportOptions options;
    options.threads = unsigned(state.range(1));
    imp::ImportResult result;
    double stage[imp::StageCount] = {};
    for (auto _ : state) {
        std::string error;
        if (!imp::convertImage(bytes, "bench", options, result, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        // Each pass writes into the same result, so stage times are summed here and divided by the
        // number of passes after the loop: 2 s over 10 passes reads as 200 ms.
        for (int s = 0; s < imp::StageCount; ++s)
            stage[s] += result.stageSeconds[s];
    }
    for (int s = 0; s < imp::StageCount; ++s)
        state.counters[std::string(imp::stageName(imp::Stage(s))) + "_ms"] =
            1000 * stage[s] / double(state.iterations());
    // These three come from the last pass alone and are not averaged.
    state.counters["regions"] = double(result.regions);
    state.counters["colours"] = double(result.colours);
    state.counters["meanDeltaE"] = result.meanDeltaE;
}

// Arguments: source megapixels (12 = 4000 × 3000, 1 = 1024²), threads.
BENCHMARK(BM_Import)
    ->Args({12, 1})
    ->Args({12, 4})
    ->Args({1, 1})
    ->Args({1, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
