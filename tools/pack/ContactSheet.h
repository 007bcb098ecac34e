// ContactSheet.h — every finished picture of a built pack on one PNG, to look them over.
//
// The pack is read as the game reads it (the test server's catalogue, picture lists,
// texture-info archives, recolour maps and line drawings), so the sheet shows what ships,
// not what the artwork says. Albums follow the catalogue's order, each from a new row under
// a header with its name, folder and number of pictures; every picture is its finished
// image (each region in its colour under the line art) captioned with its name, album and
// region count; with `deepest`, beside it the neighbourhood of its smallest region as the
// colouring screen shows it at its largest zoom (72 canvas pixels across, each one 15 screen
// pixels), marked on the picture by a red square. The same pack always gives the same bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pack {

struct SheetOptions {
    int columns = 7;      // pictures a row (1..20)
    int tile = 232;       // edge of one picture's image, pixels (64..1024)
    std::string fontPath; // captions' font; empty = the game's font
    bool deepest = false; // each picture's smallest region at the largest zoom beside it
};

struct SheetResult {
    size_t albums = 0, pictures = 0;
    std::vector<std::string> problems; // pictures that could not be read (drawn as crossed tiles)
    std::vector<uint8_t> png;          // empty when the pack gave nothing to draw
};

// `pack` is a pack folder (its merged/ tree is read) or a merged server tree itself. False
// with `error` when there is no catalogue, no picture or no font: nothing is drawn then.
bool makeContactSheet(const std::filesystem::path& pack, const SheetOptions& options, SheetResult& result,
                      std::string& error);

} // namespace pack
