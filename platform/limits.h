// limits.h — how much outside input the app takes, in one place.
//
// Everything that comes from a content server, the cache, the data directory or the
// command line is checked against these figures before the expensive work starts (a
// download, an unzip, a PNG decode, a parse, a tessellation), and a refusal is a logged
// error with the action abandoned. Each figure sits about ten times above the largest
// real content the content tool makes today (noted beside it), so real pictures never
// come near them while a hostile or broken document is stopped early.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/geometry.h"

namespace plat::limits {

inline constexpr size_t KiB = 1024;
inline constexpr size_t MiB = 1024 * 1024;

// Bodies, bytes, per kind (as downloaded; archives are checked again when unzipped).
inline constexpr size_t catalogueBytes = 1 * MiB;   // album catalogue; real: under 1 KB
inline constexpr size_t pictureListBytes = 4 * MiB; // one album's picture list; real: under 1 KB
inline constexpr size_t adsConfigBytes = 256 * KiB; // advert configuration; real: under 1 KB
inline constexpr size_t textureInfoBytes = 8 * MiB; // texture-info document, unzipped; real: 650 KB
inline constexpr size_t regionArrayBytes = 4 * MiB; // pure-vector region array, unzipped; real: 20 KB
inline constexpr size_t svgBytes = 4 * MiB;         // SVG drawing, unzipped; real: 50 KB
inline constexpr size_t archiveBytes = 8 * MiB;     // a zipped document as downloaded; real: 47 KB
inline constexpr size_t pngBytes = 4 * MiB;    // line drawing, recolour map, finished picture; real: 310 KB
inline constexpr size_t caFileBytes = 4 * MiB; // --ca-file / TINTORA_CA_FILE; a full bundle is 220 KB
inline constexpr size_t prefsFileBytes = 16 * MiB; // prefs.json; real: a few KB
inline constexpr size_t recordBytes = 4 * MiB;     // one saved-progress document; real: under 10 KB
inline constexpr size_t dateFileBytes = 4 * KiB;   // ClearCacheDate.txt; real: 19 bytes

// Entry counts.
inline constexpr size_t albums = 1000;          // albums in the catalogue; real: 9
inline constexpr size_t picturesPerList = 5000; // pictures in one list; real: under 20
// Regions of one picture; real: 200. A region's mask lies in its box on the canvas, which
// bounds its points.
inline constexpr size_t regions = 20000;
inline constexpr size_t shapes = 20000;        // SVG shapes; real: 211
inline constexpr size_t pathCommands = 200000; // commands in one SVG document; real: under 20,000
inline constexpr int useDepth = 16;            // nested SVG <use> references

// Pixels. Every picture lives on a 1024 x 1024 canvas; no content image needs more.
inline constexpr int pictureSide = Board::size;  // line drawings and recolour maps
inline constexpr int finishedPictureSide = 2048; // finished-picture images (shown, saved, shared)

// Geometry: SVG coordinates, radii and stroke widths must be finite and within this many
// drawing sizes of the drawing's centre.
inline constexpr double coordinateSpan = 16.0;

// Downloads: besides curl's low-speed limit (below 1 byte/s for the stall time), no
// transfer may take longer than this in all.
inline constexpr long downloadTotalSeconds = 60;

} // namespace plat::limits
