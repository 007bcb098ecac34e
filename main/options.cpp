/*
 * Turns the command-line arguments into an Options value, or into an error message and no value. A
 * single pass handles the arguments from left to right; number and size helpers check the text,
 * and a small lambda fetches the argument that follows an option. Rules that involve two options
 * are checked after the pass, so the order on the command line does not matter. Nothing is printed
 * here: the caller gets the usage text and errors as strings.
 */
#include "main/options.h"

#include <charconv>

#ifndef TINTORA_DEFAULT_RESOURCES
// Used only when the build does not define its own path; --resources overrides either one.
#define TINTORA_DEFAULT_RESOURCES "resources"
#endif

namespace Tintora1 {

namespace {

// The whole string must be a number: "12x" stops before the end and fails, as do an empty string
// and a value too large for int. A minus sign is accepted, so callers check the range themselves.
bool parseInt(const std::string& s, int& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// Splits at the first x of either case: "1280x720" gives 1280 and 720, while "1x2x3" fails because
// "2x3" is not a number. Both sides must lie in 1 to 16384. w and h may already be changed when
// this returns false, which is harmless here because parseOptions then drops its Options.
bool parseSize(const std::string& s, int& w, int& h) {
    auto x = s.find_first_of("xX");
    if (x == std::string::npos)
        return false;
    return parseInt(s.substr(0, x), w) && parseInt(s.substr(x + 1), h) && w > 0 && h > 0 && w <= 16384 &&
           h <= 16384;
}

} // namespace

std::string usageText() {
    return "usage: tintora [--window WxH] [--headless] [--frames N] [--screenshot FILE] [--samples N]\n"
           "               [--script FILE|-] [--data-dir DIR] [--resources DIR]\n"
           "               [--package-id ID] [--content-base URL] [--ca-file FILE]\n"
           "               [--open FOLDER/NAME [--vector]] [--import IMAGE] [--lang zh-CN|en-US]\n";
}

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    o.resources = TINTORA_DEFAULT_RESOURCES;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument whatever it looks like, which lets "-" through as a script name.
        // It advances the loop's own i, so the value is not read again as an option. A repeated
        // option overwrites its earlier value.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--help" || a == "-h") {
            // Parsing goes on after this, so a bad argument elsewhere still gives an error instead
            // of the help.
            o.help = true;
        } else if (a == "--window") {
            if (!value(v))
                return std::nullopt;
            if (!parseSize(v, o.width, o.height)) {
                error = "--window wants WIDTHxHEIGHT, got \"" + v + "\"";
                return std::nullopt;
            }
        } else if (a == "--frames") {
            if (!value(v))
                return std::nullopt;
            // Zero is accepted; a negative number parses and is then refused by the range test.
            if (!parseInt(v, o.frames) || o.frames < 0) {
                error = "--frames wants a whole number, got \"" + v + "\"";
                return std::nullopt;
            }
        } else if (a == "--samples") {
            if (!value(v))
                return std::nullopt;
            if (!parseInt(v, o.samples) || (o.samples != 0 && o.samples != 2 && o.samples != 4)) {
                error = "--samples wants 0, 2 or 4, got \"" + v + "\"";
                return std::nullopt;
            }
        } else if (a == "--screenshot") {
            if (!value(o.screenshot))
                return std::nullopt;
        } else if (a == "--script") {
            if (!value(o.script))
                return std::nullopt;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir))
                return std::nullopt;
        } else if (a == "--resources") {
            if (!value(o.resources))
                return std::nullopt;
        } else if (a == "--package-id") {
            if (!value(o.packageId))
                return std::nullopt;
        } else if (a == "--content-base") {
            if (!value(o.contentBase))
                return std::nullopt;
        } else if (a == "--ca-file") {
            if (!value(o.caFile))
                return std::nullopt;
        } else if (a == "--open") {
            if (!value(o.openPicture))
                return std::nullopt;
        } else if (a == "--import") {
            if (!value(o.importImage))
                return std::nullopt;
        } else if (a == "--lang") {
            if (!value(o.lang))
                return std::nullopt;
            // Checked only when the option is given; without it lang keeps its default from
            // Options.
            if (o.lang != "zh-CN" && o.lang != "en-US") {
                error = "--lang wants zh-CN or en-US, got \"" + o.lang + "\"";
                return std::nullopt;
            }
        } else if (a == "--vector") {
            o.openVector = true;
        } else {
            error = "unknown argument \"" + a + "\"";
            return std::nullopt;
        }
    }
    // Tested after the loop so that --vector may come before --open. An empty --open value counts
    // as none.
    if (o.openVector && o.openPicture.empty()) {
        error = "--vector goes with --open";
        return std::nullopt;
    }
    if (!o.importImage.empty() && !o.openPicture.empty()) {
        error = "--import and --open each open a picture: give one of them";
        return std::nullopt;
    }
    return o;
}

} // namespace Tintora1
