// tintora_render_sprite — draws one SVG sprite source into a PNG at build time.
//
//   tintora_render_sprite [--font FILE] IN.svg OUT.png
//
// FILE is the font the drawing's text is set in (a collection's first face); a drawing with
// text needs it. See SpriteDrawing.h for what is drawn and how.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "tools/sprite/SpriteDrawing.h"

int main(int argc, char** argv) {
    std::string fontFile;
    int arg = 1;
    if (argc > 2 && std::string_view(argv[1]) == "--font") {
        fontFile = argv[2];
        arg = 3;
    }
    if (argc - arg != 2) {
        std::fprintf(stderr, "usage: tintora_render_sprite [--font FILE] IN.svg OUT.png\n");
        return 2;
    }
    const char* inPath = argv[arg];
    const char* outPath = argv[arg + 1];
    std::ifstream in(inPath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "tintora_render_sprite: cannot read %s\n", inPath);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    sprite::SpriteFont font(fontFile);
    std::string error;
    sprite::Surface surface = sprite::drawSprite(text, font, error);
    if (!surface) {
        std::fprintf(stderr, "tintora_render_sprite: %s: %s\n", inPath, error.c_str());
        return 1;
    }
    const cairo_status_t status = cairo_surface_write_to_png(surface.get(), outPath);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "tintora_render_sprite: cannot write %s: %s\n", outPath,
                     cairo_status_to_string(status));
        return 1;
    }
    return 0;
}
