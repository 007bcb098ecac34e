// Preview.h — the picture as the game draws it: the pure-vector form tessellated like the
// colouring screen does (step 1, sampling 0.1, smooth at zoom 15) and drawn as meshes by the
// engine's renderer on SDL's offscreen driver.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pack {

struct PreviewOptions {
    float scale = 1;     // output pixels per canvas pixel (the game's zoom)
    float centerX = 512; // canvas point at the middle of the output, pixels, rows down
    float centerY = 512;
    int width = 1024; // output size, pixels
    int height = 1024;
    bool filled = false;  // every region in its colour (else white with its number, as before play)
    std::string fontPath; // font for the numbers; empty = the resources' font or the system's
};

// The game's font: `given` if not empty, else the build's resources' copy (TINTORA_RESOURCES),
// else the system copy it is taken from; empty when there is none.
std::string gameFontPath(const std::string& given = {});

// PNG bytes of the preview; false with a message when the artwork or the renderer fails.
bool renderPreview(std::string_view svg, const PreviewOptions& options, std::vector<uint8_t>& png,
                   std::string& error);

} // namespace pack
