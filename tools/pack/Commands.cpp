/*
 * Runs the tool's subcommands: runCommand picks a handler by the first argument, and the handler
 * parses the rest, does the work and reports. Handlers here return 0 for success, 1 when the work
 * failed or found problems, and 2 for a wrong command line, which also prints the usage. Results
 * go to out and complaints to err, except that picture prints its warnings as part of its report
 * on out. Those that write files build the content in memory first, then pass it through an
 * OutputFolder whose merge is the last step.
 */
#include "tools/pack/Commands.h"

#include "tools/pack/Artwork.h"
#include "tools/pack/ContactSheet.h"
#include "tools/pack/Generators.h"
#include "tools/pack/OutputFolder.h"
#include "tools/pack/PackBuilder.h"
#include "tools/pack/PackChecker.h"
#include "tools/pack/PhotoCommand.h"
#include "tools/pack/Picture.h"
#include "tools/pack/Preview.h"

#include "platform/json.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace pack {

namespace fs = std::filesystem;

namespace {

// Nothing is parsed from this text, so an option added to a handler's parse call has to be added
// here by hand.
const char* usage =
    "usage: tintora-pack picture ART.svg --out DIR [--name N]\n"
    "       tintora-pack photo IMAGE --out DIR [--colours N] [--detail few|normal|many] [--name N]\n"
    "       tintora-pack generate DESCRIPTION.json --out ART.svg\n"
    "       tintora-pack build CATALOGUE.json|ART_DIR --out PACK [--resources DIR] [--jobs N]\n"
    "       tintora-pack render ART.svg --out PREVIEW.png [--scale S] [--center X,Y] [--size WxH] "
    "[--filled]\n"
    "       tintora-pack check PACK [--resources DIR]\n"
    "       tintora-pack sheet PACK --out SHEET.png [--columns N] [--tile PX] [--font FILE] [--deepest]\n";

// One positional argument and --options with values (flags listed in `flags` take none).
struct Arguments {
    // Empty means none was given, which parse reports as missing input.
    std::string positional;
    // Keyed by the option with its dashes, such as "--out". A flag holds "1", so handlers test for
    // its presence rather than its value.
    std::map<std::string, std::string> options;
    // Empty while the command line is good. Handlers put their own complaints here too, so that
    // one place prints the message with the usage and returns 2.
    std::string error;
};

// Starts at 1 because args[0] is the command, and stops at the first error. For example, render
// a.svg --scale 2 --filled gives the positional a.svg, "--scale" = "2" and "--filled" = "1".
Arguments parse(const std::vector<std::string>& args, const std::vector<std::string>& valued,
                const std::vector<std::string>& flags) {
    Arguments a;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& s = args[i];
        // A search limited to position 0, that is, a prefix test. An argument with a single dash
        // does not match and counts as positional.
        if (s.rfind("--", 0) == 0) {
            if (std::find(flags.begin(), flags.end(), s) != flags.end()) {
                a.options[s] = "1";
            } else if (std::find(valued.begin(), valued.end(), s) != valued.end()) {
                if (i + 1 >= args.size()) {
                    a.error = s + " needs a value";
                    return a;
                }
                // Steps over the value so that the loop does not see it as an argument of its own.
                // The value is taken as it stands, even if it begins with "--", and a repeated
                // option keeps its last value.
                a.options[s] = args[++i];
            } else {
                a.error = "unknown option " + s;
                return a;
            }
        } else if (a.positional.empty()) {
            a.positional = s;
        } else {
            a.error = "unexpected argument " + s;
            return a;
        }
    }
    if (a.positional.empty())
        a.error = "missing input";
    return a;
}

// The size is checked before anything is read, so an oversized file never gets into memory. A file
// of exactly the limit is accepted. Generator descriptions are read under the same default limit
// as artwork.
bool readFile(const fs::path& path, std::string& text, std::string& error, size_t limit = MaxArtworkBytes) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec) {
        error = "cannot read " + path.string() + ": " + ec.message();
        return false;
    }
    if (size > limit) {
        error = path.string() + " is " + std::to_string(size) + " bytes, more than the " +
                std::to_string(limit) + " an artwork may have";
        return false;
    }
    // Binary mode keeps line endings as they are in the file.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    text = s.str();
    return bool(in);
}

// Only prints: nothing listed here changes the exit code, so picture still returns 0 for art that
// build would refuse.
void printReport(const Picture& pic, std::ostream& out) {
    char line[200];
    // snprintf never writes past the buffer; text beyond 199 bytes is cut off. The ΔE sign takes
    // more than one byte in UTF-8.
    std::snprintf(line, sizeof line,
                  "%s: %zu regions, %zu colours, smallest inscribed radius %.1f px, closest colours ΔE %.1f, "
                  "smallest number readable from zoom %.1f\n",
                  pic.name.c_str(), pic.regions.size(), pic.report.colours, pic.report.minRadius,
                  pic.report.minDeltaE, pic.report.readableZoom);
    out << line;
    for (const std::string& w : pic.report.warnings)
        out << "  warning: " << w << "\n";
    for (const std::string& n : pic.report.notes)
        out << "  note: " << n << "\n";
    // What build would refuse for our own art.
    for (const std::string& r : pic.report.refusals())
        out << "  warning: " << r << " (build refuses this)\n";
    // Not refused: the colour-blind help (names, patterns) tells these apart in the game.
    for (const std::string& c : pic.report.colourBlindCloseColours)
        out << "  warning: " << c << "\n";
}

int picture(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Arguments a = parse(args, {"--out", "--name"}, {});
    // Checked only when parse found nothing wrong, so that its first message is not overwritten.
    if (a.error.empty() && !a.options.contains("--out"))
        a.error = "--out is required";
    if (!a.error.empty()) {
        err << "tintora-pack picture: " << a.error << "\n" << usage;
        return 2;
    }
    const fs::path input = a.positional;
    // art/cat.svg gives the name cat. The default has to pass the same check as a given name, so
    // my cat.svg needs --name.
    const std::string name = a.options.contains("--name") ? a.options["--name"] : input.stem().string();
    if (!isSafeName(name)) {
        err << "tintora-pack picture: name \"" << name << "\" must be letters, digits, '_' or '-'\n";
        return 1;
    }
    std::string svg, error;
    Picture pic;
    // The chain stops at the first failure, so makePicture runs only on text that was read, and
    // error belongs to the step that failed.
    if (!readFile(input, svg, error) || !makePicture(svg, name, BothForms, pic, error, input.string())) {
        err << "tintora-pack picture: " << error << "\n";
        return 1;
    }
    OutputFolder folder(a.options["--out"]);
    // The merge comes last in the chain and is reached only when all six files were written.
    if (!folder.begin(error) || !folder.writeText(name + ".raster.json", pic.rasterDocument, error) ||
        !folder.writeText(name + ".regions.json", pic.regionArray, error) ||
        !folder.writeText(name + ".svg", pic.keySvg, error) ||
        !folder.write(name + ".recolor.png", pic.recolorPng, error) ||
        !folder.write(name + ".linedraft.png", pic.lineDraftPng, error) ||
        !folder.write(name + ".finished.png", pic.finishedPng, error) || !folder.mergeIntoTarget(error)) {
        err << "tintora-pack picture: " << error << "\n";
        return 1;
    }
    printReport(pic, out);
    return 0;
}

// Reads the JSON description, has the artwork generated as SVG text and writes that single file.
// The output folder is not touched until generation has succeeded.
int generate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Arguments a = parse(args, {"--out"}, {});
    if (a.error.empty() && !a.options.contains("--out"))
        a.error = "--out is required";
    if (!a.error.empty()) {
        err << "tintora-pack generate: " << a.error << "\n" << usage;
        return 2;
    }
    std::string text, error, svg;
    nlohmann::json description;
    if (!readFile(a.positional, text, error) || !plat::parseJson(text, description, error) ||
        !generateArtwork(description, svg, error)) {
        err << "tintora-pack generate: " << a.positional << ": " << error << "\n";
        return 1;
    }
    const fs::path target = a.options["--out"];
    // OutputFolder takes a folder, so the target is split: out/cat.svg becomes folder out and file
    // cat.svg. A bare cat.svg has an empty parent, and "." stands in for it.
    OutputFolder folder(target.parent_path().empty() ? fs::path(".") : target.parent_path());
    if (!folder.begin(error) || !folder.writeText(target.filename().string(), svg, error) ||
        !folder.mergeIntoTarget(error)) {
        err << "tintora-pack generate: " << error << "\n";
        return 1;
    }
    out << "wrote " << target.string() << "\n";
    return 0;
}

int build(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Arguments a = parse(args, {"--out", "--resources", "--jobs"}, {});
    if (a.error.empty() && !a.options.contains("--out"))
        a.error = "--out is required";
    BuildOptions options;
    if (a.error.empty() && a.options.contains("--jobs")) {
        // stoul throws when the text does not start with a number or the number is too large; both
        // become a usage error.
        try {
            options.jobs = unsigned(std::stoul(a.options["--jobs"]));
        } catch (...) {
            a.error = "--jobs needs a number";
        }
    }
    if (!a.error.empty()) {
        err << "tintora-pack build: " << a.error << "\n" << usage;
        return 2;
    }
    options.catalogue = a.positional;
    // A directory stands for the catalogue inside it: art becomes art/albums.json.
    if (fs::is_directory(options.catalogue))
        options.catalogue /= "albums.json";
    options.packOut = a.options["--out"];
    // Without the option, resourcesOut keeps the default from BuildOptions.
    if (a.options.contains("--resources"))
        options.resourcesOut = a.options["--resources"];
    // A steady clock, so a change of the system time during the build cannot distort the figure.
    // It covers buildPack alone, not the printing of the table.
    const auto start = std::chrono::steady_clock::now();
    std::vector<PictureSummary> summary;
    std::string error;
    if (!buildPack(options, summary, error)) {
        err << "tintora-pack build: " << error << "\n";
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    out << summaryTable(summary);
    char line[160];
    std::snprintf(line, sizeof line, "built %zu pictures in %.2f s\n", summary.size(), seconds);
    out << line;
    return 0;
}

// Takes no --out, as this handler writes no files. Each problem goes to err and the totals to out,
// and a single problem is enough for exit code 1.
int check(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Arguments a = parse(args, {"--resources"}, {});
    if (!a.error.empty()) {
        err << "tintora-pack check: " << a.error << "\n" << usage;
        return 2;
    }
    // Without --resources, checkPack gets an empty path as its second argument.
    CheckResult result =
        checkPack(a.positional, a.options.contains("--resources") ? a.options["--resources"] : "");
    for (const std::string& p : result.problems)
        err << "tintora-pack check: " << p << "\n";
    out << "checked " << result.pictures << " pictures, " << result.files
        << " files: " << result.problems.size() << " problems\n";
    return result.problems.empty() ? 0 : 1;
}

int render(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Arguments a = parse(args, {"--out", "--scale", "--center", "--size"}, {"--filled"});
    if (a.error.empty() && !a.options.contains("--out"))
        a.error = "--out is required";
    PreviewOptions options;
    if (a.error.empty()) {
        // One catch serves the whole block: a number that does not parse, a missing comma and a
        // missing x end in the same message.
        try {
            if (a.options.contains("--scale"))
                options.scale = std::stof(a.options["--scale"]);
            if (a.options.contains("--center")) {
                const std::string& c = a.options["--center"];
                const size_t comma = c.find(',');
                if (comma == std::string::npos)
                    throw std::invalid_argument("center");
                // "512,300.5" gives centerX 512 and centerY 300.5. The centre is not range-checked
                // below, unlike scale and size.
                options.centerX = std::stof(c.substr(0, comma));
                options.centerY = std::stof(c.substr(comma + 1));
            }
            if (a.options.contains("--size")) {
                const std::string& s = a.options["--size"];
                const size_t x = s.find('x');
                if (x == std::string::npos)
                    throw std::invalid_argument("size");
                // "800x600" gives width 800 and height 600.
                options.width = std::stoi(s.substr(0, x));
                options.height = std::stoi(s.substr(x + 1));
            }
        } catch (...) {
            a.error = "--scale takes a number, --center X,Y and --size WxH";
        }
        // The scale test is written as a negated "in range" because stof accepts "nan":
        // comparisons with NaN are false, so the negation refuses it. A scale of 64 and a side of
        // 4096 still pass. Defaults go through the same test.
        if (a.error.empty() && !(options.scale > 0 && options.scale <= 64 && options.width > 0 &&
                                 options.height > 0 && options.width <= 4096 && options.height <= 4096))
            a.error = "--scale must lie in (0, 64] and --size within 4096x4096";
    }
    if (!a.error.empty()) {
        err << "tintora-pack render: " << a.error << "\n" << usage;
        return 2;
    }
    options.filled = a.options.contains("--filled");
    std::string svg, error;
    std::vector<uint8_t> png;
    // The preview is rendered to PNG bytes in memory, so a failure here leaves the target
    // untouched.
    if (!readFile(a.positional, svg, error) || !renderPreview(svg, options, png, error)) {
        err << "tintora-pack render: " << a.positional << ": " << error << "\n";
        return 1;
    }
    const fs::path target = a.options["--out"];
    OutputFolder folder(target.parent_path().empty() ? fs::path(".") : target.parent_path());
    if (!folder.begin(error) || !folder.write(target.filename().string(), png, error) ||
        !folder.mergeIntoTarget(error)) {
        err << "tintora-pack render: " << error << "\n";
        return 1;
    }
    out << "wrote " << target.string() << "\n";
    return 0;
}

// Tells two kinds of trouble apart. If makeContactSheet fails, no sheet is written; if it succeeds
// with problems listed, the sheet is written and the exit code is still 1.
int sheet(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Arguments a = parse(args, {"--out", "--columns", "--tile", "--font"}, {"--deepest"});
    if (a.error.empty() && !a.options.contains("--out"))
        a.error = "--out is required";
    SheetOptions options;
    if (a.error.empty()) {
        // Only the number format is checked here; the values go to makeContactSheet as given.
        try {
            if (a.options.contains("--columns"))
                options.columns = std::stoi(a.options["--columns"]);
            if (a.options.contains("--tile"))
                options.tile = std::stoi(a.options["--tile"]);
        } catch (...) {
            a.error = "--columns and --tile take whole numbers";
        }
        if (a.options.contains("--font"))
            options.fontPath = a.options["--font"];
        options.deepest = a.options.contains("--deepest");
    }
    if (!a.error.empty()) {
        err << "tintora-pack sheet: " << a.error << "\n" << usage;
        return 2;
    }
    SheetResult result;
    std::string error;
    if (!makeContactSheet(a.positional, options, result, error)) {
        err << "tintora-pack sheet: " << error << "\n";
        return 1;
    }
    // Split into folder and file name as in generate, with "." for a bare file name.
    const fs::path target = a.options["--out"];
    OutputFolder folder(target.parent_path().empty() ? fs::path(".") : target.parent_path());
    if (!folder.begin(error) || !folder.write(target.filename().string(), result.png, error) ||
        !folder.mergeIntoTarget(error)) {
        err << "tintora-pack sheet: " << error << "\n";
        return 1;
    }
    // Pictures that could not be read are on the sheet as crossed tiles, and fail the run.
    for (const std::string& p : result.problems)
        err << "tintora-pack sheet: " << p << "\n";
    out << "wrote " << target.string() << ": " << result.pictures << " pictures in " << result.albums
        << " albums, " << result.problems.size() << " problems\n";
    return result.problems.empty() ? 0 : 1;
}

} // namespace

// args[0] must be the command itself, not the program's name. Handlers get the whole list, command
// included, because parse skips the first entry. An empty list or an unknown command prints the
// usage to err and returns 2.
int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << usage;
        return 2;
    }
    const std::string& command = args[0];
    if (command == "picture")
        return picture(args, out, err);
    if (command == "photo")
        return photoCommand(args, out, err);
    if (command == "generate")
        return generate(args, out, err);
    if (command == "build")
        return build(args, out, err);
    if (command == "check")
        return check(args, out, err);
    if (command == "render")
        return render(args, out, err);
    if (command == "sheet")
        return sheet(args, out, err);
    err << "tintora-pack: unknown command \"" << command << "\"\n" << usage;
    return 2;
}

} // namespace pack
