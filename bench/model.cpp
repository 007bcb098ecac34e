// Picture model and saved progress: reading a raster picture, binding a pure-vector
// drawing, saving a progress record with its coloured image.
#include "app/services/JsonParserManager.h"
#include "model/TextureInfo.h"
#include "platform/fs.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/render.h"
#include "progress/HistoricalManager.h"
#include "tests/unit/model/RasterPictureFixture.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// 1024 x 1024 pixels in 25 x 20 = 500 regions.
const tintora_test::GeneratedRaster& rasterPicture() {
    // Built on first use and then shared by the three parsing benchmarks, which all fetch it
    // before their timed loops.
    static const tintora_test::GeneratedRaster picture = tintora_test::makeRasterPicture(1024, 25, 20);
    return picture;
}

void BM_ParseTextureInfoAndParts_1024px_500Regions(benchmark::State& state) {
    const std::string& json = rasterPicture().json;
    for (auto _ : state) {
        std::shared_ptr<Tintora1::TextureInfo> info = Tintora1::JsonParserManager::ParseTextureInfo(json);
        // The null test has to come first, as ParseParts is called through the pointer. Reading
        // the last part below also needs a list that is not empty.
        if (!info || !info->ParseParts()) {
            state.SkipWithError("picture did not read");
            break;
        }
        benchmark::DoNotOptimize(info->PartsList.back().PixelsVectors->data());
    }
    state.counters["document_kB"] = static_cast<double>(json.size()) / 1024;
}
BENCHMARK(BM_ParseTextureInfoAndParts_1024px_500Regions)->Unit(benchmark::kMillisecond);

void BM_ParseTextureInfoOnly_1024px_500Regions(benchmark::State& state) {
    const std::string& json = rasterPicture().json;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Tintora1::JsonParserManager::ParseTextureInfo(json));
    }
}
BENCHMARK(BM_ParseTextureInfoOnly_1024px_500Regions)->Unit(benchmark::kMillisecond);

void BM_ParsePartsOnly_1024px_500Regions(benchmark::State& state) {
    std::shared_ptr<Tintora1::TextureInfo> info =
        Tintora1::JsonParserManager::ParseTextureInfo(rasterPicture().json);
    for (auto _ : state) {
        // The text is parsed once, before the loop, and the same object is reused. Clearing is
        // inside the timed loop, so its cost counts towards the result.
        info->ClearParts();
        info->ParseParts();
        benchmark::DoNotOptimize(info->PartsList.front().PixelsVectors->data());
    }
}
BENCHMARK(BM_ParsePartsOnly_1024px_500Regions)->Unit(benchmark::kMillisecond);

// The colour the grouping hands to the k-th repeat of a base colour when nothing collides.
plat::Color32 variant(plat::Color32 base, uint32_t c) {
    int offset[3] = {0, 0, 0};
    // Deals the bits of c to red, green and blue in turn, so each channel collects an offset of 0
    // to 31. For c = 9, bits 0 and 3 both go to red and give 1 + 2 = 3; c = 0 leaves the base
    // colour as it is.
    for (int bit = 0; bit < 15; ++bit) {
        if ((c >> bit) & 1u) {
            offset[bit % 3] += 1 << (bit / 3);
        }
    }
    // Moves dark values up and bright ones down, so an offset of up to 31 cannot leave the byte
    // range: 128 reaches at most 159, and 129 falls no lower than 98.
    auto move = [](uint8_t v, int by) { return static_cast<uint8_t>(v <= 128 ? v + by : v - by); };
    return {move(base.r, offset[0]), move(base.g, offset[1]), move(base.b, offset[2]), 255};
}

std::string hex(plat::Color32 c) {
    // Room for '#', six hex digits and the closing zero. Alpha is left out.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r, c.g, c.b);
    return text;
}

// 2,000 region shapes: 400 fill colours used five times each, so 1,600 shapes need a
// variant colour, plus one black outline after every ten shapes.
struct VectorDrawing {
    std::string regionArray;
    std::vector<plat::SvgGeometryPtr> geometry;
    // Runs parallel to geometry: fills[i] is the starting colour of geometry[i], outlines
    // included, so both hold 2,200 entries.
    std::vector<plat::ColorF> fills;
};

const VectorDrawing& vectorDrawing() {
    static const VectorDrawing drawing = [] {
        VectorDrawing d;
        plat::JsonWriter w;
        w.beginArray();
        for (uint32_t i = 0; i < 2000; ++i) {
            // For i = 1234 the colour index is 34 and the repeat 3, so the base is (160, 30, 60)
            // and the region is written as "#9F1F3C" in the family "#A01E3C". Red and green reach
            // 210 at most, which fits a byte.
            const uint32_t colour = i % 400, repeat = i / 400;
            const plat::Color32 base{static_cast<uint8_t>(20 + colour % 20 * 10),
                                     static_cast<uint8_t>(20 + colour / 20 * 10), 60, 255};
            auto shape = std::make_shared<plat::SvgGeometry>();
            shape->color = plat::toColorF(base);
            shape->fill = plat::SvgFillReference{i, plat::SvgFill{shape->color}};
            d.geometry.push_back(shape);
            // Outlines go into the geometry alone and get no entry in the region array, so the two
            // lists do not share an index: region 10 is geometry 11.
            if (i % 10 == 9) {
                auto outline = std::make_shared<plat::SvgGeometry>();
                outline->color = {0, 0, 0, 1};
                d.geometry.push_back(outline);
            }
            w.beginObject()
                .member("X", static_cast<int>(i % 45 * 22))
                .member("Y", static_cast<int>(i / 45 * 22))
                .member("color", hex(variant(base, repeat)))
                .member("colorFamily", hex(base))
                .member("numberSize", 2)
                .member("XMin", 0)
                .member("XMax", 20)
                .member("YMin", 0)
                .member("YMax", 20)
                .endObject();
        }
        w.endArray();
        d.regionArray = w.text();
        // Copied once the list is complete, so that the indices match.
        for (const auto& g : d.geometry) {
            d.fills.push_back(g->color);
        }
        return d;
    }();
    return drawing;
}

void BM_PureVectorConstructAndBind_2000Shapes(benchmark::State& state) {
    const VectorDrawing& drawing = vectorDrawing();
    for (auto _ : state) {
        state.PauseTiming();
        // The shapes are shared by all passes, so their colours are put back before each one, with
        // the clock stopped. Every pass then binds the same input.
        for (size_t i = 0; i < drawing.geometry.size(); ++i) {
            drawing.geometry[i]->color = drawing.fills[i];
        }
        state.ResumeTiming();
        // A new object for each pass, built and destroyed while the clock runs, so its teardown is
        // measured too.
        Tintora1::TextureInfo info("bench", drawing.regionArray, "", {}, true);
        if (!info.SetSVGGeometry(drawing.geometry)) {
            state.SkipWithError("binding failed");
            break;
        }
        benchmark::DoNotOptimize(info.List_PureVectorGeometrys->data());
    }
}
BENCHMARK(BM_PureVectorConstructAndBind_2000Shapes)->Unit(benchmark::kMillisecond);

// A coloured board: flat regions with seams, like a capture of a half-coloured picture.
std::shared_ptr<plat::Texture> board() {
    auto texture = std::make_shared<plat::Texture>(1024, 1024);
    for (int y = 0; y < 1024; ++y) {
        for (int x = 0; x < 1024; ++x) {
            const int region = tintora_test::generatedLabel(x, y, 1024, 25, 20);
            // Compares with the right-hand neighbour only, so a border between a pixel and the one
            // below gets no seam. In the last column this asks for the label at x = 1024, one past
            // the edge.
            const bool seam = tintora_test::generatedLabel(x + 1, y, 1024, 25, 20) != region;
            texture->setPixel(x, y,
                              seam ? plat::Color32{0, 0, 0, 255}
                                   : plat::Color32{static_cast<uint8_t>(region * 37),
                                                   static_cast<uint8_t>(region * 91), 200, 255});
        }
    }
    return texture;
}

void BM_SaveRecordWithImage_1024px(benchmark::State& state) {
    // Must be a writable array, because mkdtemp replaces the six X characters in place. From then
    // on pattern holds the real path, which the clean-up below uses.
    char pattern[] = "/tmp/tintora-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    plat::fs::setDataRoot(pattern);
    Tintora1::HistoricalManager store(nullptr, nullptr);
    const auto texture = board();
    Tintora1::HistoricalObject record("精选", "cat01", "Album1", false, false);
    // 300 of the 500 regions, which matches the 60% set below.
    for (int i = 0; i < 300; ++i) {
        record.List_HistoricalColoring.push_back(i);
    }
    record.SetColoringProgress("60%");
    for (auto _ : state) {
        record.UpdateStorageTime();
        // The image is saved only if the record was. Building the JSON text is part of the
        // measured time.
        if (!store.SaveHistoricalObject("cat01", record.ToJson()) ||
            !store.SaveHistoricalColoring("cat01", *texture)) {
            // Leaves the loop instead of returning, so the temporary folder is still removed.
            state.SkipWithError("save failed");
            break;
        }
    }
    std::filesystem::remove_all(pattern);
}
BENCHMARK(BM_SaveRecordWithImage_1024px)->Unit(benchmark::kMillisecond);

void BM_HalfSizeImageOnly_1024px(benchmark::State& state) {
    const auto texture = board();
    for (auto _ : state) {
        // The board is painted before the loop, so its per-pixel label lookups stay out of the
        // time.
        benchmark::DoNotOptimize(Tintora1::HistoricalManager::HalfSizeImage(*texture).pixels.data());
    }
}
BENCHMARK(BM_HalfSizeImageOnly_1024px)->Unit(benchmark::kMillisecond);

} // namespace
