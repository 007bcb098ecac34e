// Stages.h — the converter's steps, apart so that tests and the benchmark can reach them.
// Canvas maps are CanvasSize × CanvasSize, rows counted DOWNWARDS.
#pragma once

#include "import/PhotoImport.h"
#include "platform/geometry.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace imp {

// 8-bit RGB rows down, no padding.
struct RgbImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// CIELAB (D65) per pixel, three floats.
struct LabImage {
    int width = 0, height = 0;
    std::vector<float> lab;
};

struct Fitted {
    LabImage canvas;                  // CanvasSize², the margin in the background colour
    int x0 = 0, y0 = 0, w = 0, h = 0; // where the image lies on the canvas
};

// Runs body(rowBegin, rowEnd) over [0, rows) on up to `threads` threads; each row is done
// by exactly one call, so bodies that write only their rows give the same bytes always.
void forRows(int rows, unsigned threads, const std::function<void(int, int)>& body);

// Decodes with SDL2_image and puts transparent parts on white.
bool decodeImage(std::span<const uint8_t> bytes, RgbImage& out, std::string& error);

void rgbToLab(const uint8_t* rgb, float* lab);
plat::Color32 labToColor(const float* lab);

// Fits the image onto the canvas (area average down, linear up), centred.
Fitted fitToCanvas(const RgbImage& image, unsigned threads);

// Light edge-preserving smoothing (5 × 5 bilateral in CIELAB).
LabImage smooth(const LabImage& in, unsigned threads);

// The palette in CIELAB: `wanted` colours (0 = chosen from the image), then merged until all
// are ΔE 10 apart and away from white. Samples are taken from the image area only.
std::vector<std::array<float, 3>> choosePalette(const LabImage& image, const Fitted& where, int wanted);

// Each pixel's palette index, with a 3 × 3 majority pass against speckle.
std::vector<uint8_t> assignPalette(const LabImage& image, const std::vector<std::array<float, 3>>& palette,
                                   unsigned threads);

// Region ids 0..n-1 of 4-connected areas of one palette index; returns n.
int32_t labelRegions(const std::vector<uint8_t>& colours, std::vector<int32_t>& ids);

// Merges areas too small to tap (no pixel 3 px clear of every border) into the neighbour
// they share the longest border with, then the smallest areas until at most `cap` remain.
// Rewrites `colours`; returns the final region ids and their count.
int32_t mergeRegions(std::vector<uint8_t>& colours, size_t cap, std::vector<int32_t>& ids,
                     const std::atomic<bool>* cancel);

// The artwork: every region a filled path in its colour, every inner border one stroke.
std::string traceArtwork(const std::vector<int32_t>& ids, int32_t regions,
                         const std::vector<uint8_t>& colours, const std::vector<plat::Color32>& palette);

} // namespace imp
