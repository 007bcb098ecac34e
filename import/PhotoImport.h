// PhotoImport.h — any bitmap (PNG, JPEG, WebP) turned into a picture, in both forms.
//
// One converter for the content tool and the game. The steps, each a progress stage:
//   decode    header checked first (size, completeness), then SDL2_image decodes
//   resize    fitted onto the 1024-pixel canvas; the margin is one background region
//   smooth    a light bilateral filter in CIELAB (edges kept, grain gone)
//   palette   k-means++ in CIELAB from a fixed seed; colours kept ΔE 10 apart and away
//             from the white of uncoloured regions
//   regions   connected areas of one colour; areas too small to tap at zoom 15 join the
//             neighbour they share the longest border with; a cap on the count by detail
//   trace     every border between two regions traced once into a smooth curve, so both
//             neighbours use the same curve and no gap can open between them
//   write     the traced artwork through the content tool's picture writer (pack::makePicture)
// The result is deterministic: the same bytes and options give the same output bytes, on
// any number of threads. Canvas positions are pixels with rows counted DOWNWARDS.
#pragma once

#include "tools/pack/Picture.h"

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace imp {

// Images over this many pixels are refused before any decoding.
inline constexpr int64_t MaxSourcePixels = int64_t{64} * 1000 * 1000;
// Smaller images have too little in them to make a picture.
inline constexpr int MinSourceSide = 16;
inline constexpr int MinColours = 4, MaxColours = 24;

enum class Detail { Few, Normal, Many };

// The most regions a picture of each detail setting keeps.
size_t regionCap(Detail detail);

// Reads "few", "normal" or "many"; false for anything else.
bool parseDetail(const std::string& text, Detail& out);

struct ImportOptions {
    int colours = 0; // palette size asked for, 4..24; 0 = chosen from the image
    Detail detail = Detail::Normal;
    unsigned threads = 1; // worker threads for the per-pixel stages (output does not depend on it)
};

enum class Stage { Decode, Resize, Smooth, Palette, Regions, Trace, Write, Done };
inline constexpr int StageCount = int(Stage::Done);

// The stage's name for reports and the progress bar ("decode", "resize", ...).
const char* stageName(Stage stage);

// Shared with the thread that watches a conversion: where it is, and a request to stop.
struct ImportProgress {
    std::atomic<int> stage{0};   // Stage
    std::atomic<int> percent{0}; // 0..100 over the whole conversion
    std::atomic<bool> cancel{false};
};

struct ImportResult {
    pack::Picture picture;  // both forms, line drawing and finished image
    std::string artworkSvg; // the traced artwork the writer read
    size_t regions = 0, colours = 0;
    double meanDeltaE = 0; // finished picture against the fitted source, line art left out
    int sourceWidth = 0, sourceHeight = 0;
    double stageSeconds[StageCount] = {};
};

// What the header says, without decoding the pixels.
struct ImageHeader {
    enum class Format { Unknown, Png, Jpeg, Webp } format = Format::Unknown;
    int width = 0, height = 0;
    bool complete = false; // the file ends where its format says it ends
};

// Reads the header; false with a message for data that is no PNG, JPEG or WebP.
bool probeImage(std::span<const uint8_t> bytes, ImageHeader& out, std::string& error);

// Converts image bytes into a picture named `name`. False with a clear message (and an
// empty result) for input that cannot make a picture, or "cancelled" when asked to stop.
bool convertImage(std::span<const uint8_t> bytes, const std::string& name, const ImportOptions& options,
                  ImportResult& out, std::string& error, ImportProgress* progress = nullptr);

// The stages up to the traced artwork only (out.artworkSvg, sizes and stage times): for
// callers that write the picture themselves, as the content tool's catalogue build does.
bool traceImage(std::span<const uint8_t> bytes, const ImportOptions& options, ImportResult& out,
                std::string& error, ImportProgress* progress = nullptr);

} // namespace imp
