// Fixtures drawn through the tessellator into an SDL renderer (headless GL) agree with
// the same scenes drawn by cairo from their exact curves, pixel for pixel but for edges.
#include "svg_test_util.h"

#include <SDL.h>
#include <cairo.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/svg_cairo.h"

namespace {

// Side of both pictures in pixels. The mesh is filled with divisor 1 and cairo gets no extra
// scale, so one drawing unit is one pixel and anything beyond 256 is cut off.
constexpr int kSize = 256;

// The environment variable takes precedence over the directory compiled in. A file that cannot be
// opened gives an empty string, which parseSvg rejects, so the test then stops at its check of the
// scene and prints the fixture's name.
std::string readFixture(const std::string& name) {
    const char* dir = std::getenv("TINTORA_TEST_DATA");
    std::ifstream in(std::string(dir ? dir : TINTORA_TEST_DATA_DIR) + "/svg/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The GL driver under SDL keeps allocations for the life of the process (and is built
// without frame pointers, so LeakSanitizer cannot attribute them to it); everything the
// driver allocates on this thread is left out of leak checking.
struct DriverAllocations {
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler disabler;
#endif
};

// RGBA bytes, rows from the top.
using Pixels = std::vector<uint8_t>;

// Owns a hidden window, its renderer and a texture to draw into. Each is created only if the one
// before it exists, so ready() needs to look at the texture alone, and draw() may be called only
// when ready() is true.
class SdlTarget {
public:
    SdlTarget() {
        // The final 0 keeps a video driver that is already set in the environment. This has to
        // come before SDL's video start-up, which reads the variable.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return;
        window_ = SDL_CreateWindow("svg", 0, 0, kSize, kSize, SDL_WINDOW_HIDDEN);
        if (window_)
            renderer_ =
                SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (renderer_)
            target_ =
                SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, kSize, kSize);
    }
    // Goes in reverse order of creation, since the texture belongs to the renderer and the
    // renderer to the window.
    ~SdlTarget() {
        if (target_)
            SDL_DestroyTexture(target_);
        if (renderer_)
            SDL_DestroyRenderer(renderer_);
        if (window_)
            SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool ready() const { return target_ != nullptr; }
    // Returns an empty string if there is no renderer or the query fails.
    std::string rendererName() const {
        SDL_RendererInfo info{};
        return renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 ? info.name : "";
    }

    Pixels draw(const plat::Mesh& mesh) {
        std::vector<SDL_Vertex> vertices(mesh.positions.size());
        for (size_t i = 0; i < vertices.size(); ++i) {
            plat::Color32 c = mesh.colors[i];
            vertices[i] = {{mesh.positions[i].x, mesh.positions[i].y}, {c.r, c.g, c.b, c.a}, {0, 0}};
        }
        // SDL_RenderGeometry is given its indices as int, so they are converted into a copy first.
        std::vector<int> indices(mesh.indices.begin(), mesh.indices.end());
        SDL_SetRenderTarget(renderer_, target_);
        // Without a texture, SDL_RenderGeometry blends by the renderer's draw blend mode.
        // Translucent shapes would overwrite what lies below them if this were not set.
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 255);
        SDL_RenderClear(renderer_);
        EXPECT_EQ(SDL_RenderGeometry(renderer_, nullptr, vertices.data(), int(vertices.size()),
                                     indices.data(), int(indices.size())),
                  0)
            << SDL_GetError();
        Pixels pixels(size_t(kSize) * kSize * 4);
        // Reads from the current render target, so it must run before the target is reset below.
        // Rows are packed at kSize * 4 bytes, matching the size of the vector.
        EXPECT_EQ(SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(), kSize * 4),
                  0)
            << SDL_GetError();
        SDL_SetRenderTarget(renderer_, nullptr);
        return pixels;
    }

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* target_ = nullptr;
};

// Draws the curves themselves, not the triangles, so it serves as an independent reference. Shapes
// are painted in scene order, fill before stroke, on the same white ground that SdlTarget::draw
// clears to.
Pixels drawWithCairo(const plat::SvgScene& scene) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cairo_t* cr = cairo_create(surface);
    // Without antialiasing a pixel is either covered or not, which limits differences to the
    // placement of edges and spares a comparison of blended shades.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (const plat::SvgShape& shape : scene.shapes) {
        const cairo_matrix_t matrix = plat::toCairoMatrix(shape.transform);
        // Stays set while stroking, so the pen is transformed together with the outline.
        cairo_set_matrix(cr, &matrix);
        cairo_path_t* path = nullptr;
        cairo_new_path(cr);
        plat::addSvgSubpaths(cr, shape.subpaths);
        // cairo_fill clears the current path, so the stroke is drawn from this copy. The matrix
        // does not change in between, so the copied coordinates land in the same place.
        path = cairo_copy_path(cr);
        if (shape.fill) {
            const plat::ColorF& c = shape.fill->color;
            cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
            cairo_set_fill_rule(cr, shape.fill->rule == plat::SvgFillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD
                                                                                   : CAIRO_FILL_RULE_WINDING);
            cairo_fill(cr);
        }
        if (shape.stroke) {
            const plat::SvgStroke& s = *shape.stroke;
            cairo_new_path(cr);
            cairo_append_path(cr, path);
            cairo_set_source_rgba(cr, s.color.r, s.color.g, s.color.b, s.color.a);
            plat::setCairoStrokeStyle(cr, s);
            cairo_stroke(cr);
        }
        cairo_path_destroy(path);
        cairo_new_path(cr);
    }
    // Pending drawing has to reach the surface before its bytes are read directly.
    cairo_surface_flush(surface);
    // Premultiplied native-endian ARGB (B, G, R, A bytes here) → straight RGBA.
    Pixels out(size_t(kSize) * kSize * 4);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            uint32_t argb;
            std::memcpy(&argb, data + y * stride + x * 4, 4);
            uint8_t a = argb >> 24;
            // Adding a / 2 rounds to the nearest value: for a = 128 and v = 64, (16320 + 64) / 128
            // = 128. Zero alpha gives 0 and avoids a division by zero.
            auto unpremultiply = [a](uint32_t v) {
                return uint8_t(a ? std::min(255u, (v * 255 + a / 2) / a) : 0);
            };
            uint8_t* o = &out[(size_t(y) * kSize + x) * 4];
            o[0] = unpremultiply((argb >> 16) & 255);
            o[1] = unpremultiply((argb >> 8) & 255);
            o[2] = unpremultiply(argb & 255);
            o[3] = a;
        }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return out;
}

// This format has three bytes per pixel, so the alpha byte of each pixel is left out.
void savePpm(const Pixels& p, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P6 " << kSize << " " << kSize << " 255\n";
    for (size_t i = 0; i < p.size(); i += 4)
        out.write(reinterpret_cast<const char*>(&p[i]), 3);
}

class SvgRender : public ::testing::TestWithParam<const char*> {};

TEST_P(SvgRender, HeadlessSdlAgreesWithCairo) {
    auto scene = plat::parseSvg(readFixture(GetParam()));
    ASSERT_TRUE(scene) << GetParam();
    auto geometries = plat::tessellateSvg(*scene);
    ASSERT_TRUE(geometries);
    plat::Mesh mesh;
    plat::fillSvgMesh(mesh, *geometries, 1);

    Pixels rendered;
    {
        // Declared before the SDL target and so destroyed after it, which covers both the set-up
        // and the tear-down of the driver. The block ends before cairo draws, so leak checking is
        // back on for the rest of the test.
        [[maybe_unused]] DriverAllocations driver;
        SdlTarget sdl;
        ASSERT_TRUE(sdl.ready()) << SDL_GetError();
        // SDL's software renderer would not exercise the GL path this test is meant to cover, so
        // falling back to it counts as a failure.
        ASSERT_NE(sdl.rendererName(), "software");
        rendered = sdl.draw(mesh);
    }
    Pixels reference = drawWithCairo(*scene);

    size_t agree = 0, inked = 0, total = size_t(kSize) * kSize;
    for (size_t i = 0; i < total; ++i) {
        const uint8_t* a = &rendered[i * 4];
        const uint8_t* b = &reference[i * 4];
        bool same = true;
        // Compares red, green and blue only, and lets each differ by up to 3 to absorb rounding in
        // blending.
        for (int k = 0; k < 3; ++k)
            same = same && std::abs(int(a[k]) - int(b[k])) <= 3;
        agree += same;
        // Counts pixels of the cairo picture that are not pure white, so an empty SDL picture
        // cannot lower the count.
        inked += !(b[0] == 255 && b[1] == 255 && b[2] == 255);
    }
    // The fixtures cover much of the picture, so agreement is not won on blank background.
    EXPECT_GT(inked, total / 5) << GetParam();
    // Of 65536 pixels at most 655 may differ.
    EXPECT_GE(double(agree) / total, 0.99) << GetParam() << ": " << total - agree << " pixels differ";
    // Also true after a failed EXPECT inside draw(). Both pictures then go to the temporary
    // directory, for example as fills.svg.sdl.ppm and fills.svg.cairo.ppm.
    if (HasFailure()) {
        auto dir = std::filesystem::temp_directory_path();
        savePpm(rendered, (dir / (std::string(GetParam()) + ".sdl.ppm")).string());
        savePpm(reference, (dir / (std::string(GetParam()) + ".cairo.ppm")).string());
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SvgRender, ::testing::Values("fills.svg", "strokes.svg"),
                         [](const auto& info) {
                             // Test names may not contain a dot, so the extension is cut off:
                             // "fills.svg" becomes "fills".
                             std::string n = info.param;
                             return n.substr(0, n.find('.'));
                         });

} // namespace
