// PackBuilder.h — the whole catalogue: every picture made, the three content servers'
// folders laid out and the app's built-in album resources written.
//
// Pack folder (what `build --out` writes):
//   merged/    every server path in one tree (their paths do not collide; --content-base)
//   domestic/ overseas/ test/   each server's own files (hard links into merged/)
//   summary.txt  one line per picture: regions, colours, smallest inscribed radius, ΔE
// Resources folder: <resources>/Album/ with the catalogue, the picture lists, the
// recommendation list (folder Album9) and the built-in pictures' files.
// Both are written into staging folders and swapped in only when everything succeeded.
#pragma once

#include "tools/pack/Catalogue.h"
#include "tools/pack/Picture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace pack {

// The gallery's album-jump images cover eight recommended pictures.
inline constexpr size_t MaxRecommendedNotNew = 8;

struct BuildOptions {
    std::filesystem::path catalogue;    // art/albums.json
    std::filesystem::path packOut;      // pack folder
    std::filesystem::path resourcesOut; // resource root (Album/ is written inside); empty = none
    unsigned jobs = 0;                  // worker threads; 0 = one per core
};

struct PictureSummary {
    std::string album, name;
    bool pureVector = false;
    size_t regions = 0, colours = 0;
    double minRadius = 0, minDeltaE = 0;
    size_t merged = 0;
    double readableZoom = 1; // zoom from which its smallest number is drawn
};

// Builds everything; false with every problem found (one per line) and nothing written.
bool buildPack(const BuildOptions& options, std::vector<PictureSummary>& summary, std::string& error);

// The summary as a text table.
std::string summaryTable(const std::vector<PictureSummary>& summary);

// The artwork text of a catalogue picture (its file, or its generator's drawing).
bool pictureArtwork(const CataloguePicture& picture, std::string& svg, std::string& error);

} // namespace pack
