/*
 * Turns a single photo into picture files from the command line, and offers the tracing step alone
 * to other code. photoCommand parses its arguments, settles a file name, reads the image, converts
 * it and writes the results through an OutputFolder before printing a short report. photoArtwork
 * shares the same size-limited reader but stops at the traced SVG. Failures travel as text in
 * `error`, and the command turns them into exit codes.
 */
#include "tools/pack/PhotoCommand.h"

#include "import/PhotoImport.h"
#include "tools/pack/Catalogue.h"
#include "tools/pack/OutputFolder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace pack {

namespace fs = std::filesystem;

namespace {

const char* photoUsage = "usage: tintora-pack photo IMAGE --out DIR [--colours N] [--detail few|normal|many] "
                         "[--name N] [--threads N]\n";

// Files this large are not read at all: no 64-megapixel photo needs more.
constexpr uintmax_t MaxImageBytes = uintmax_t{256} << 20;

// Asks for the size before opening the file, so an oversized one is refused without filling
// memory. An empty file passes and is left for the importer to judge.
bool readImage(const fs::path& path, std::vector<uint8_t>& bytes, std::string& error) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    if (ec) {
        error = "cannot read " + path.string() + ": " + ec.message();
        return false;
    }
    // The limit itself is allowed: 256 << 20 is 268435456 bytes, and one byte more is refused.
    if (size > MaxImageBytes) {
        error = path.string() + " is " + std::to_string(size) + " bytes: too large for an image";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A file that would not open has its fail bit set without end-of-file, which is what this test
    // catches.
    if (!in.good() && !in.eof()) {
        error = "cannot read " + path.string();
        return false;
    }
    return true;
}

} // namespace

// Traces with the default import options. `svg` is assigned only on success, so a failure leaves
// the caller's string as it was.
bool photoArtwork(const fs::path& photo, std::string& svg, std::string& error) {
    std::vector<uint8_t> bytes;
    imp::ImportResult result;
    if (!readImage(photo, bytes, error) || !imp::traceImage(bytes, {}, result, error)) {
        error = photo.string() + ": " + error;
        return false;
    }
    svg = std::move(result.artworkSvg);
    return true;
}

// Returns 0 on success, 2 with the usage text for bad arguments, and 1 when the name, the image or
// the writing fails.
int photoCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string input, outDir, name, error;
    imp::ImportOptions options;
    // hardware_concurrency may return 0 when the number is unknown; max keeps at least one thread.
    options.threads = std::max(1u, std::thread::hardware_concurrency());
    // Starts at 1, so args[0] is not examined.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& s = args[i];
        const bool valued =
            s == "--out" || s == "--colours" || s == "--detail" || s == "--name" || s == "--threads";
        // Checking here that a value follows lets the branches below use args[++i] without their
        // own bounds test.
        if (valued && i + 1 >= args.size()) {
            error = s + " needs a value";
            break;
        }
        if (s == "--out") {
            outDir = args[++i];
        } else if (s == "--name") {
            name = args[++i];
        } else if (s == "--detail") {
            if (!imp::parseDetail(args[++i], options.detail))
                error = "--detail is few, normal or many";
        } else if (s == "--colours" || s == "--threads") {
            const std::string& v = args[++i];
            int n = 0;
            // Converting the number back and comparing rejects what sscanf would let through:
            // "12x" scans as 12 but does not equal "12", and "+5" or "05" fail the same way.
            if (std::sscanf(v.c_str(), "%d", &n) != 1 || std::to_string(n) != v)
                error = s + " needs a number";
            else if (s == "--colours" && (n < imp::MinColours || n > imp::MaxColours))
                error = "--colours lies between 4 and 24";
            else if (s == "--threads" && (n < 1 || n > 256))
                error = "--threads lies between 1 and 256";
            else if (s == "--colours")
                options.colours = n;
            else
                options.threads = unsigned(n);
        } else if (s.rfind("--", 0) == 0) {
            error = "unknown option " + s;
        } else if (input.empty()) {
            input = s;
        } else {
            error = "unexpected argument " + s;
        }
        // Stops at the first error, so a later argument cannot overwrite its message.
        if (!error.empty())
            break;
    }
    if (error.empty() && input.empty())
        error = "missing input";
    if (error.empty() && outDir.empty())
        error = "--out is required";
    if (!error.empty()) {
        err << "tintora-pack photo: " << error << "\n" << photoUsage;
        return 2;
    }
    // Without a name the photo's file name is used, less its folder and extension: "pics/cat.jpg"
    // gives "cat".
    if (name.empty())
        name = fs::path(input).stem().string();
    // The name becomes the start of each output file's name, so a derived one is tested as well.
    // "my photo.jpg" fails because of the space and needs --name.
    if (!isSafeName(name)) {
        err << "tintora-pack photo: name \"" << name << "\" must be letters, digits, '_' or '-'\n";
        return 1;
    }
    std::vector<uint8_t> bytes;
    imp::ImportResult result;
    if (!readImage(input, bytes, error) || !imp::convertImage(bytes, name, options, result, error)) {
        err << "tintora-pack photo: " << input << ": " << error << "\n";
        return 1;
    }
    const Picture& pic = result.picture;
    OutputFolder folder(outDir);
    // The chain stops at the first failure. mergeIntoTarget comes last, so it is reached only when
    // the seven files before it were written.
    if (!folder.begin(error) || !folder.writeText(name + ".raster.json", pic.rasterDocument, error) ||
        !folder.writeText(name + ".regions.json", pic.regionArray, error) ||
        !folder.writeText(name + ".svg", pic.keySvg, error) ||
        !folder.writeText(name + ".artwork.svg", result.artworkSvg, error) ||
        !folder.write(name + ".recolor.png", pic.recolorPng, error) ||
        !folder.write(name + ".linedraft.png", pic.lineDraftPng, error) ||
        !folder.write(name + ".finished.png", pic.finishedPng, error) || !folder.mergeIntoTarget(error)) {
        err << "tintora-pack photo: " << error << "\n";
        return 1;
    }
    char line[240];
    std::snprintf(line, sizeof line, "%s: %d×%d source, %zu regions, %zu colours, mean ΔE %.1f\n",
                  name.c_str(), result.sourceWidth, result.sourceHeight, result.regions, result.colours,
                  result.meanDeltaE);
    out << line;
    double total = 0;
    // The total is the sum of the stage times, not a separate measurement. Seconds are shown as
    // milliseconds: 0.25 prints as 250.0.
    for (int s = 0; s < imp::StageCount; ++s) {
        std::snprintf(line, sizeof line, "  %-8s %7.1f ms\n", imp::stageName(imp::Stage(s)),
                      result.stageSeconds[s] * 1000);
        out << line;
        total += result.stageSeconds[s];
    }
    std::snprintf(line, sizeof line, "  %-8s %7.1f ms on %u threads\n", "total", total * 1000,
                  options.threads);
    out << line;
    for (const std::string& n : pic.report.notes)
        out << "  note: " << n << "\n";
    return 0;
}

} // namespace pack
