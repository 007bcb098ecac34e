/*
 * Turns SVG source into pixels in two readings: an XML pass takes the text out and leaves marker
 * shapes behind, then the engine parses what remains. The parsed shapes are painted in order onto
 * one image. A shape whose id maps to a run is replaced by that run's text, placed and coloured by
 * the marker's transform and fill.
 */
#include "tools/sprite/SpriteDrawing.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <vector>

#include "platform/svg.h"
#include "platform/svg_cairo.h"

namespace sprite {

namespace {

void tracePath(cairo_t* cr, const plat::SvgShape& shape) {
    const cairo_matrix_t matrix = plat::toCairoMatrix(shape.transform);
    cairo_save(cr);
    cairo_transform(cr, &matrix);
    // Drops any current point left behind, for instance by text drawn before this shape.
    cairo_new_path(cr);
    plat::addSvgSubpaths(cr, shape.subpaths);
    cairo_restore(cr); // the path stays in device space; strokes below use the shape's frame again
}

void setColor(cairo_t* cr, const plat::ColorF& c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

void drawShape(cairo_t* cr, const plat::SvgShape& shape) {
    if (shape.fill) {
        tracePath(cr, shape);
        cairo_set_fill_rule(cr, shape.fill->rule == plat::SvgFillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD
                                                                               : CAIRO_FILL_RULE_WINDING);
        setColor(cr, shape.fill->color);
        cairo_fill(cr);
    }
    // Stroking comes second so that it lies over the fill. cairo_fill has consumed the path, so it
    // is traced again, and the transform is set again because cairo shapes the pen by the matrix
    // in force at cairo_stroke: a line width of 3 under a scale of 2 comes out 6 pixels wide.
    if (shape.stroke) {
        tracePath(cr, shape);
        const plat::SvgStroke& s = *shape.stroke;
        cairo_save(cr);
        const cairo_matrix_t matrix = plat::toCairoMatrix(shape.transform);
        cairo_transform(cr, &matrix);
        plat::setCairoStrokeStyle(cr, s);
        setColor(cr, s.color);
        cairo_stroke(cr);
        cairo_restore(cr);
    }
}

} // namespace

Surface drawSprite(std::string_view svgText, SpriteFont& font, std::string& error) {
    // Text is taken out first (each element left as a probe shape); a drawing without text
    // goes to the parser exactly as written.
    pugi::xml_document document;
    const pugi::xml_parse_result xml =
        document.load_buffer(svgText.data(), svgText.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!xml) {
        error = std::string("not readable XML: ") + xml.description() + " at offset " +
                std::to_string(xml.offset);
        return nullptr;
    }
    std::vector<TextRun> runs;
    if (!takeTextRuns(document, runs, error))
        return nullptr;
    // Declared outside the block because svgText becomes a view of it and must stay valid through
    // parseSvg.
    std::string withProbes;
    if (!runs.empty()) {
        std::ostringstream out;
        document.save(out, "", pugi::format_raw, pugi::encoding_utf8);
        withProbes = out.str();
        svgText = withProbes;
    }

    std::optional<plat::SvgScene> scene = plat::parseSvg(svgText);
    if (!scene) {
        error = "not a readable SVG drawing";
        return nullptr;
    }
    // Rounding up keeps a partly covered last column or row: a width of 31.2 gives 32 pixels.
    const int width = static_cast<int>(std::ceil(scene->viewport.width));
    const int height = static_cast<int>(std::ceil(scene->viewport.height));
    if (width <= 0 || height <= 0 || width > maxSpriteSide || height > maxSpriteSide) {
        error = "no usable size (" + std::to_string(width) + " x " + std::to_string(height) + ")";
        return nullptr;
    }

    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    cairo_t* cr = cairo_create(surface.get());
    // Brings the viewport's corner to pixel (0, 0): with a viewport x of -10, scene x -10 lands in
    // column 0.
    cairo_translate(cr, -scene->viewport.x, -scene->viewport.y);
    bool drawn = true;
    for (const plat::SvgShape& shape : scene->shapes) {
        const std::optional<size_t> run = probeIndex(shape.id);
        // An id of the probe form whose index has no run is drawn as an ordinary shape. A probe
        // without a fill paints nothing, neither text nor rectangle.
        if (!run || *run >= runs.size()) {
            drawShape(cr, shape);
        } else if (shape.fill &&
                   !drawTextRun(cr, runs[*run], shape.transform, shape.fill->color, font, error)) {
            drawn = false;
            break;
        }
    }
    cairo_destroy(cr);
    if (!drawn)
        return nullptr;
    return surface;
}

int alphaAt(cairo_surface_t* surface, int x, int y) {
    // Pending drawing must reach the memory before it is read directly.
    cairo_surface_flush(surface);
    if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(surface) ||
        y >= cairo_image_surface_get_height(surface))
        return 0;
    const unsigned char* row =
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    uint32_t pixel = 0;
    // Copying the bytes as they lie keeps the native order, so alpha is the top byte on any
    // machine: 0x80400000 gives 128.
    std::copy_n(row + x * 4, 4, reinterpret_cast<unsigned char*>(&pixel));
    return static_cast<int>(pixel >> 24);
}

} // namespace sprite
