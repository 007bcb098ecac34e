// Loading a pure-vector picture's three parts (region array, SVG, recolour map) through
// the resource loader, from a cold cache over loopback HTTPS (nginx with a test CA) and
// from a warm cache. "paced" steps the engine at 60 frames per second as the app does, so
// `frames` is what the player waits; "unpaced" steps as fast as it can, showing the
// loader's own latency in ms.
#include "content/ContentAddress.h"
#include "content/ObjectsFullName.h"
#include "content/ResourceLoaderManager.h"
#include "nginx/nginx_server.h"
#include "platform/fs.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/png.h"
#include "platform/scene.h"

#include <benchmark/benchmark.h>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace {

namespace stdfs = std::filesystem;
using Clock = std::chrono::steady_clock;

void writeFile(const stdfs::path& path, const void* data, size_t size) {
    stdfs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Writes a one-entry zip. ZIP_TRUNCATE drops an archive already at that path, so exactly one entry
// is left.
void writeZip(const stdfs::path& path, const std::string& entryName, const std::string& content) {
    stdfs::create_directories(path.parent_path());
    int errorCode = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &errorCode);
    // The last argument 0 leaves the buffer owned by the caller. libzip reads it only in
    // zip_close, so `content` must stay alive and unchanged until then.
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    zip_file_add(archive, entryName.c_str(), source, ZIP_FL_ENC_UTF_8);
    zip_close(archive);
}

// A picture of 24 x 24 square regions: region array, SVG and a 1024 x 1024 recolour map.
struct Picture {
    std::string json, svg;
    std::vector<uint8_t> recolor;
};

Picture makePicture() {
    // Integer division gives cells of 42 pixels, so the grid covers 24 * 42 = 1008 pixels each
    // way. The last 16 columns and rows of the map belong to no region and stay white.
    constexpr int side = 24, cell = 1024 / side;
    Picture picture;
    picture.json = "[";
    picture.svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1024\" height=\"1024\">";
    plat::Image map;
    map.width = map.height = 1024;
    // Filling with 255 also sets alpha to opaque; the loop below writes only the first three
    // channels.
    map.pixels.assign(1024 * 1024 * 4, 255);
    for (int i = 0; i < side * side; ++i) {
        // Regions run row by row: region 25 is column 1, row 1, with its corner at (42, 42) and
        // its centre at (63, 63).
        const int x = (i % side) * cell, y = (i / side) * cell;
        char colour[8];
        // Masking with 255 keeps each channel to two hex digits, so the text and its terminator
        // fill the 8 bytes exactly. Region 10 gives 114, 142, 130, that is "#728E82".
        std::snprintf(colour, sizeof colour, "#%02X%02X%02X", (i * 37) & 255, (i * 91) & 255, (i * 13) & 255);
        picture.json += std::string(i ? "," : "") + "{\"X\":" + std::to_string(x + cell / 2) +
                        ",\"Y\":" + std::to_string(y + cell / 2) + ",\"color\":\"" + colour +
                        "\",\"colorFamily\":\"" + colour +
                        "\",\"numberSize\":2,\"XMin\":" + std::to_string(x) +
                        ",\"XMax\":" + std::to_string(x + cell) + ",\"YMin\":" + std::to_string(y) +
                        ",\"YMax\":" + std::to_string(y + cell) + "}";
        picture.svg += "<path d=\"M" + std::to_string(x) + " " + std::to_string(y) + "h" +
                       std::to_string(cell) + "v" + std::to_string(cell) + "h-" + std::to_string(cell) +
                       "z\" fill=\"" + colour + "\"/>";
        for (int py = y; py < y + cell; ++py) {
            for (int px = x; px < x + cell; ++px) {
                uint8_t* p = &map.pixels[(static_cast<size_t>(py) * 1024 + px) * 4];
                // The region's index is stored low byte first, as 576 regions do not fit in one
                // byte: region 300 becomes 44 and 1.
                p[0] = static_cast<uint8_t>(i & 255), p[1] = static_cast<uint8_t>(i >> 8), p[2] = 0;
            }
        }
    }
    picture.json += "]";
    picture.svg += "</svg>";
    std::string error;
    plat::encodePng(map, picture.recolor, error);
    return picture;
}

// Holds the server, the published picture and the engine that loads it. `ok` turns true only at
// the end of the constructor, so callers must check it before load(), which uses pointers that an
// early return leaves null.
struct Rig {
    nginxtest::NginxServer server;
    std::string dataDir;
    std::string json, svg, recolor;
    std::unique_ptr<plat::Fetcher> fetcher;
    std::unique_ptr<plat::Engine> engine;
    std::unique_ptr<Tintora1::ResourceLoaderManager> loader;
    bool ok = false;

    Rig() {
        plat::setLogToStderr(false);
        std::string error;
        if (!server.start(error)) {
            std::fprintf(stderr, "nginx: %s\n", error.c_str());
            return;
        }
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a string
        // literal.
        char pattern[] = "/tmp/tintora-bench-content-XXXXXX";
        dataDir = mkdtemp(pattern);
        plat::fs::setDataRoot(dataDir);
        // The base must be set before the addresses are built, because its length is cut off them
        // below to find where each file goes.
        Tintora1::ObjectsFullName::SetContentBase(server.baseUrl());
        json = Tintora1::ContentAddress::TextureInfoJson("Vector", "pv1", "com.quorvane.tintora");
        svg = Tintora1::ContentAddress::TextureInfoSvg("Vector", "pv1", "com.quorvane.tintora");
        recolor = Tintora1::ContentAddress::TextureInfoRecolor("Vector", "pv1", "com.quorvane.tintora");
        const Picture picture = makePicture();
        const stdfs::path root = server.root();
        // What follows the base URL is the path under the server's root. It must not start with a
        // slash, or the path operator / would discard `root`.
        const size_t base = server.baseUrl().size();
        writeZip(root / json.substr(base), "pv1.json", picture.json);
        writeZip(root / svg.substr(base), "pv1.svg", picture.svg);
        writeFile(root / recolor.substr(base), picture.recolor.data(), picture.recolor.size());

        fetcher = std::make_unique<plat::Fetcher>();
        fetcher->setExtraCaFile(server.caFile());
        engine = std::make_unique<plat::Engine>();
        // Fetches are polled as the engine steps, which is why load() has to keep stepping to get
        // its answer.
        plat::pollFetcherEachFrame(*engine, *fetcher);
        plat::Behaviour* host = engine->createObject("GlobalControl")->addComponent<plat::Behaviour>();
        loader = std::make_unique<Tintora1::ResourceLoaderManager>(nullptr, host, fetcher.get());
        ok = true;
    }
    // The loader holds raw pointers to the engine's host object and to the fetcher, and the engine
    // polls the fetcher, so they are released in the order loader, engine, fetcher.
    ~Rig() {
        loader.reset();
        engine.reset();
        fetcher.reset();
        std::error_code ec;
        stdfs::remove_all(dataDir, ec);
    }

    // Loads the three parts; the frames stepped until the answer, or -1 on failure.
    int load(bool paced) {
        bool answered = false;
        std::string error;
        // The callback may set `answered` before this call returns; the loop is then skipped and
        // the result is 0 frames, which still counts as success.
        loader->LoadPureVectorTextureInfo(
            json, svg, recolor,
            [&](const std::string& e, const std::string&, const std::string&, const std::vector<uint8_t>&) {
                answered = true;
                error = e;
            });
        int frames = 0;
        // The limit ends a load that never answers; at the paced rate it is reached after about 28
        // minutes.
        while (!answered && frames < 100000) {
            const Clock::time_point start = Clock::now();
            engine->step();
            ++frames;
            if (paced) {
                // Sleeping until a deadline counted from the frame's start includes the step's own
                // work in the 16.667 ms. A step that overran does not sleep, and the next frame
                // starts from its own time.
                std::this_thread::sleep_until(start + std::chrono::microseconds(16667));
            }
        }
        return answered && error.empty() ? frames : -1;
    }
};

// Built on first use and shared by all four benchmarks, so the server starts once, outside the
// timed loop, and the cache carries over from one benchmark to the next.
Rig& rig() {
    static Rig instance;
    return instance;
}

void loadParts(benchmark::State& state, bool warm, bool paced) {
    Rig& r = rig();
    if (!r.ok) {
        state.SkipWithError("no test server");
        return;
    }
    int64_t frames = 0;
    for (auto _ : state) {
        // Preparing the cache is kept out of the measured time.
        state.PauseTiming();
        std::string error;
        if (warm) {
            // The recolour map's file alone is taken as the sign of a warm cache. When it is
            // missing, one unpaced load fills the cache, untimed.
            if (!plat::fs::fileExists(Tintora1::ResourceLoaderManager::CacheFilePath(r.recolor)) &&
                r.load(false) < 0) {
                state.SkipWithError("warming the cache failed");
                return;
            }
        } else {
            // Deleted before every iteration, since the load just measured would otherwise leave
            // the next one warm.
            plat::fs::deleteFolder(Tintora1::ResourceLoaderManager::CacheFolder(), error);
        }
        state.ResumeTiming();
        const int n = r.load(paced);
        if (n < 0) {
            state.SkipWithError("load failed");
            return;
        }
        frames += n;
    }
    // kAvgIterations divides the sum by the iteration count: 100 frames over 20 iterations report
    // as 5.
    state.counters["frames"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}

void BM_PureVectorParts_Cold_Paced(benchmark::State& state) {
    loadParts(state, false, true);
}
void BM_PureVectorParts_Warm_Paced(benchmark::State& state) {
    loadParts(state, true, true);
}
void BM_PureVectorParts_Cold_Unpaced(benchmark::State& state) {
    loadParts(state, false, false);
}
void BM_PureVectorParts_Warm_Unpaced(benchmark::State& state) {
    loadParts(state, true, false);
}

// Real time is needed because a load is mostly waiting, for the server or the frame's deadline,
// which CPU time would miss. The paced runs fix their iterations at 20.
BENCHMARK(BM_PureVectorParts_Cold_Paced)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_PureVectorParts_Warm_Paced)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_PureVectorParts_Cold_Unpaced)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PureVectorParts_Warm_Unpaced)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
