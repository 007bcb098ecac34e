// Costs of the platform services on fixed inputs: PNG coding of a 1024² RGBA image,
// extracting a 2 MB document from a zip, and 100 file:/// reads through the fetcher in a
// 60 fps frame loop.
#include "platform/codec.h"
#include "platform/http.h"
#include "platform/png.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>
#include <unistd.h>
#include <zip.h>

namespace {

namespace stdfs = std::filesystem;

// A board-like picture: flat regions with noisy edges, so neither trivially compressible nor noise.
plat::Image boardImage() {
    plat::Image image{1024, 1024, 4, std::vector<uint8_t>(1024 * 1024 * 4)};
    // The seed is fixed and the generator's sequence is set by the C++ standard, so each run codes
    // the same picture.
    std::mt19937 random(7);
    for (int y = 0; y < 1024; ++y) {
        for (int x = 0; x < 1024; ++x) {
            uint8_t* p = &image.pixels[(static_cast<size_t>(y) * 1024 + x) * 4];
            // Cells are 64 by 48 pixels. At x=200, y=100 the indices are 3 and 2, so region is 1
            // and the colour is 37, 91, 13.
            const int region = (x / 64) ^ (y / 48);
            // The cast keeps the low byte: region 31 gives 1147, stored as 123.
            p[0] = static_cast<uint8_t>(region * 37);
            p[1] = static_cast<uint8_t>(region * 91);
            // Only the first two columns and rows of a cell draw from the generator; the rest stay
            // flat.
            p[2] = static_cast<uint8_t>((x % 64 < 2 || y % 48 < 2) ? random() : region * 13);
            p[3] = 255;
        }
    }
    return image;
}

void pngDecode(benchmark::State& state) {
    std::vector<uint8_t> file;
    std::string error;
    // Encoding happens once before the loop, so the timing covers decoding alone.
    plat::encodePng(boardImage(), file, error);
    plat::Image out;
    for (auto _ : state) {
        plat::decodePng(file, out, error);
        benchmark::DoNotOptimize(out.pixels.data());
    }
    state.counters["png_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(pngDecode)->Name("PNG decode 1024x1024 RGBA")->Unit(benchmark::kMillisecond);

void pngEncode(benchmark::State& state) {
    const plat::Image image = boardImage();
    std::vector<uint8_t> file;
    std::string error;
    for (auto _ : state) {
        plat::encodePng(image, file, error);
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["png_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(pngEncode)->Name("PNG encode 1024x1024 RGBA")->Unit(benchmark::kMillisecond);

// A 2 MB texture-info-like JSON document, deflated into a zip made with libzip.
std::vector<uint8_t> documentArchive() {
    std::string document = "{\"Parts\":[";
    std::mt19937 random(3);
    // An entry is 223 to 225 bytes, depending on the digits of its id, so the loop ends after
    // roughly 8,900 entries and passes the limit by at most 224 bytes.
    while (document.size() < 2'000'000) {
        document += "{\"PartId\":" + std::to_string(random() % 1000) + ",\"Mask\":\"";
        for (int i = 0; i < 200; ++i) {
            // With 64 symbols each random character carries six bits, so deflate can save about a
            // quarter of the mask text at best.
            document.push_back(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[random() % 64]);
        }
        document += "\"},";
    }
    // Each entry ends in a comma, so an empty object closes the list and keeps the JSON valid.
    document += "{}]}";
    // The process id keeps benchmarks running at the same time from sharing a file.
    const std::string path = "/tmp/tintora-bench-" + std::to_string(::getpid()) + ".zip";
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
    // The final 0 leaves the buffer owned by the string, which must therefore outlive zip_close,
    // where libzip reads it.
    zip_source_t* source = zip_source_buffer(archive, document.data(), document.size(), 0);
    zip_file_add(archive, "doc.json", source, ZIP_FL_OVERWRITE);
    // Compression and writing happen here, so the file can be read back only after this call.
    zip_close(archive);
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses stop the line from being parsed as a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    stdfs::remove(path);
    return bytes;
}

void zipExtract(benchmark::State& state) {
    const std::vector<uint8_t> archive = documentArchive();
    size_t extracted = 0;
    for (auto _ : state) {
        // The entry lives for one iteration, so freeing its bytes is part of the measured time.
        const plat::ZipEntry entry = plat::readFirstZipEntry(archive);
        extracted = entry.bytes.size();
        benchmark::DoNotOptimize(entry.bytes.data());
    }
    state.counters["document_bytes"] = static_cast<double>(extracted);
    state.counters["archive_bytes"] = static_cast<double>(archive.size());
}
BENCHMARK(zipExtract)->Name("zip first entry, 2 MB document")->Unit(benchmark::kMillisecond);

// 100 cache-sized files read through file:/// while the main loop runs 60 fps frames; the
// frame count is what a player waits, the time what it costs.
void fileFetches(benchmark::State& state) {
    const std::string folder = "/tmp/tintora-bench-files-" + std::to_string(::getpid());
    stdfs::create_directories(folder);
    for (int i = 0; i < 100; ++i) {
        // The temporary stream closes at the end of the statement, so each 20,000-byte file is
        // written out before any fetch starts.
        std::ofstream(folder + "/cache " + std::to_string(i), std::ios::binary)
            << std::string(20000, char('a' + i % 26));
    }
    plat::Fetcher fetcher;
    double frames = 0;
    for (auto _ : state) {
        std::vector<std::shared_ptr<plat::FetchRequest>> requests;
        for (int i = 0; i < 100; ++i) {
            // The folder begins with a slash, which gives the URL its third one.
            requests.push_back(fetcher.get("file://" + folder + "/cache " + std::to_string(i)));
        }
        int frame = 0;
        size_t done = 0;
        while (done < requests.size()) {
            // 16,667 microseconds is one sixtieth of a second. Sleeping comes before polling, so
            // even instant reads cost one frame.
            std::this_thread::sleep_for(std::chrono::microseconds(16667));
            fetcher.poll();
            ++frame;
            // The count restarts each frame because the loop below visits all requests again; a
            // running sum would count finished ones twice.
            done = 0;
            for (const auto& r : requests) {
                done += r->done() ? 1 : 0;
            }
        }
        frames += frame;
    }
    // kAvgIterations divides the summed frames by the iterations, giving frames per batch of 100.
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
    stdfs::remove_all(folder);
}
// The loop mostly sleeps, which CPU time would not show, so wall time is reported.
BENCHMARK(fileFetches)
    ->Name("100 file:/// fetches in 60 fps frames")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same reads without the frame pacing: how fast the worker turns them around.
void fileFetchesBusyPoll(benchmark::State& state) {
    const std::string folder = "/tmp/tintora-bench-busy-" + std::to_string(::getpid());
    stdfs::create_directories(folder);
    for (int i = 0; i < 100; ++i) {
        std::ofstream(folder + "/f" + std::to_string(i), std::ios::binary) << std::string(20000, 'x');
    }
    plat::Fetcher fetcher;
    for (auto _ : state) {
        std::vector<std::shared_ptr<plat::FetchRequest>> requests;
        for (int i = 0; i < 100; ++i) {
            requests.push_back(fetcher.get("file://" + folder + "/f" + std::to_string(i)));
        }
        // Waits on the fetcher's own pending count instead of asking each request, and yields
        // between polls so that other threads can run.
        while (fetcher.pending() > 0) {
            std::this_thread::yield();
            fetcher.poll();
        }
    }
    stdfs::remove_all(folder);
}
// The reads are awaited from another thread's work, so wall time is the figure that matters here
// too.
BENCHMARK(fileFetchesBusyPoll)
    ->Name("100 file:/// fetches, polled without pause")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
