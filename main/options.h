// options.h — the `tintora` command line.
//
// parseOptions() turns argv into Options; every later subsystem reads the same struct
// (the data directory, resource root, package identifier, content base, CA file).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Tintora1 {

struct Options {
    bool headless = false;
    int width = 0; // window or target size in pixels; 0 = the renderer's default
    int height = 0;
    int frames = 0;          // quit after this many frames; 0 = run until quit
    int samples = 4;         // multisampling of the drawing target: 4, 2 or 0 (none)
    std::string screenshot;  // PNG of the last frame
    std::string script;      // script file, "-" = standard input
    std::string dataDir;     // private data directory (empty = the platform default)
    std::string resources;   // built-in resource root
    std::string packageId;   // empty = the build's package identifier
    std::string contentBase; // empty = the build's content servers
    std::string caFile;      // extra CA certificates for HTTPS
    std::string openPicture; // "FOLDER/NAME": open this picture for colouring at start
    bool openVector = false; // the picture to open is a pure-vector one
    std::string importImage; // a photo or drawing to make into a picture and open at start
    std::string lang;        // "zh-CN" or "en-US"; empty = from the locale variables
    bool help = false;
};

// Parses the arguments after the program name. On a bad argument returns nothing and sets
// error to a one-line description.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);

// The usage text printed by --help and after a bad argument.
std::string usageText();

} // namespace Tintora1
