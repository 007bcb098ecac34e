/*
 * Draws an Artwork with cairo into canvas-sized pixel buffers: id maps and masks for lookup, and
 * smooth pictures for viewing. Shapes are painted in document order, so what a pixel ends up with
 * comes from the shapes lying on top. Lookup buffers are drawn without antialiasing, because a
 * blended edge would produce ids that belong to no shape. Each shape goes through addShapePath,
 * which sets clip, matrix and path; fills and strokes keep that path, and the caller drops it
 * afterwards. Region numbers follow document order and count regions that turn out invisible, so
 * they agree between the functions.
 */
#include "tools/pack/CanvasRaster.h"

#include <cairo.h>

#include <cmath>
#include <numbers>

#include "platform/svg_cairo.h"

namespace pack {

namespace {

// Owns one square cairo surface and its context. Copying is disabled because two copies would both
// destroy the same handles.
class Canvas {
public:
    // `scale` device pixels per canvas pixel: drawing stays in canvas units.
    explicit Canvas(bool antialias, int scale = 1) : size_(CanvasSize * scale) {
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size_, size_);
        // The device scale is separate from the context's matrix, so the drawing code can set or
        // reset that matrix without losing the scale.
        cairo_surface_set_device_scale(surface_, scale, scale);
        cr_ = cairo_create(surface_);
        cairo_set_antialias(cr_, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    }
    ~Canvas() {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() { return cr_; }

    void clear(double r, double g, double b, double a) {
        cairo_save(cr_);
        // SOURCE replaces the pixels. With the default OVER, painting a fully transparent colour
        // would change nothing. Save and restore keep this operator from reaching later drawing.
        cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr_, r, g, b, a);
        cairo_paint(cr_);
        cairo_restore(cr_);
    }

    // Copies the pixels out, rows down, without stride padding.
    CanvasPixels pixels() {
        // cairo may hold back drawing, so the surface is flushed before its memory is read
        // directly.
        cairo_surface_flush(surface_);
        CanvasPixels out;
        out.size = size_;
        out.argb.resize(size_t(size_) * size_);
        const unsigned char* data = cairo_image_surface_get_data(surface_);
        // The stride is in bytes and may be longer than a row of pixels, so rows are copied one at
        // a time.
        const int stride = cairo_image_surface_get_stride(surface_);
        for (int y = 0; y < size_; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
            std::copy(row, row + size_, out.argb.begin() + size_t(y) * size_);
        }
        return out;
    }

private:
    int size_ = CanvasSize;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
};

void toCairo(const plat::Affine2& m, cairo_matrix_t& out) {
    out = plat::toCairoMatrix(m);
}

// Limits drawing to the shape's clip paths (each a union of pieces; all of them apply).
// False when a clip leaves nothing.
bool applyClips(cairo_t* cr, const Artwork& art, const plat::SvgShape& shape) {
    // cairo_clip can only narrow the clip, so the previous shape's clip has to go first. Repeated
    // calls below intersect, which makes all the clips apply together.
    cairo_reset_clip(cr);
    for (const plat::SvgClip& clip : shape.clips) {
        cairo_new_path(cr);
        for (const plat::SvgClipPiece& piece : clip.pieces) {
            const plat::Affine2 m = art.toCanvas * piece.transform;
            // A matrix that cannot be inverted would put the context into an error state, and
            // cairo then ignores all further drawing. The negated comparison rejects NaN as well.
            if (!(std::fabs(m.determinant()) > 1e-12f))
                continue;
            cairo_matrix_t cm;
            toCairo(m, cm);
            cairo_set_matrix(cr, &cm);
            plat::addSvgSubpaths(cr, piece.subpaths);
        }
        // The path already holds transformed points, so resetting the matrix does not move it.
        cairo_identity_matrix(cr);
        // No current point means that no piece added anything. Such a clip hides the whole shape,
        // whereas a shape without clips is not limited.
        if (!cairo_has_current_point(cr)) {
            cairo_new_path(cr);
            return false;
        }
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_clip(cr);
    }
    return true;
}

// Builds the shape's outline as cairo's current path, under the shape's canvas transform
// (left set, so that a following stroke scales its width the same way), within its clip
// paths. False when the transform flattens the shape to nothing or a clip hides it.
bool addShapePath(cairo_t* cr, const Artwork& art, const plat::SvgShape& shape) {
    const plat::Affine2 m = shapeToCanvas(art, shape);
    if (!(std::fabs(m.determinant()) > 1e-12f))
        return false;
    // Clips come before the shape's matrix and path, because applyClips changes both.
    if (!applyClips(cr, art, shape))
        return false;
    cairo_matrix_t cm;
    toCairo(m, cm);
    cairo_set_matrix(cr, &cm);
    cairo_new_path(cr);
    plat::addSvgSubpaths(cr, shape.subpaths);
    return true;
}

void fillCurrent(cairo_t* cr, const plat::SvgShape& shape) {
    cairo_set_fill_rule(cr, shape.fill && shape.fill->rule == plat::SvgFillRule::EvenOdd
                                ? CAIRO_FILL_RULE_EVEN_ODD
                                : CAIRO_FILL_RULE_WINDING);
    // The path is kept so that a stroke can follow the fill on the same outline.
    cairo_fill_preserve(cr);
}

void strokeCurrent(cairo_t* cr, const plat::SvgStroke& stroke) {
    plat::setCairoStrokeStyle(cr, stroke);
    cairo_stroke_preserve(cr);
}

void setColor(cairo_t* cr, plat::Color32 c, double alpha = 1) {
    cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, alpha);
}

// Draws the line art over whatever region fills do: regions paint `regionPaint` (which may
// clear), line fills black, strokes their own colour (or black for the mask).
void drawAll(Canvas& canvas, const Artwork& art, bool maskOnly,
             const std::function<void(cairo_t*, size_t regionNumber)>& regionPaint) {
    cairo_t* cr = canvas.cr();
    size_t regionNumber = 0;
    for (const ArtShape& a : art.shapes) {
        const plat::SvgShape& shape = art.scene.shapes[a.index];
        const bool isRegion = a.fill == FillRole::Region;
        // Counted before any shape is skipped, so a region that is clipped away still uses up its
        // number. Number n here is the region with id n + 1 in rasteriseRegionIds.
        const size_t number = isRegion ? regionNumber++ : 0;
        if (a.fill == FillRole::None && !a.stroke)
            continue;
        if (!addShapePath(cr, art, shape))
            continue;
        if (isRegion) {
            // regionPaint chooses the source or the operator. With CLEAR the region erases line
            // art drawn earlier beneath it, just as an opaque fill would hide it.
            regionPaint(cr, number);
            fillCurrent(cr, shape);
            // Back to OVER, or the region's own stroke and the shapes after it would erase instead
            // of draw.
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        } else if (a.fill == FillRole::Line) {
            // A picture keeps the fill's own transparency, while a mask counts even a faint line
            // as fully there.
            setColor(cr, {0, 0, 0, 255}, maskOnly ? 1 : shape.fill->color.a);
            fillCurrent(cr, shape);
        }
        if (a.stroke) {
            const plat::ColorF c = shape.stroke->color;
            if (maskOnly)
                cairo_set_source_rgba(cr, 0, 0, 0, 1);
            else
                cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
            strokeCurrent(cr, *shape.stroke);
        }
        cairo_new_path(cr);
    }
}

} // namespace

// Gives each pixel the id of the topmost region, counted from 1, or 0 where there is none. Strokes
// and line fills are left out, so regions reach underneath the outlines.
std::vector<int32_t> rasteriseRegionIds(const Artwork& art) {
    Canvas canvas(false);
    canvas.clear(0, 0, 0, 0);
    cairo_t* cr = canvas.cr();
    size_t regionNumber = 0;
    for (const ArtShape& a : art.shapes) {
        if (a.fill != FillRole::Region)
            continue;
        const uint32_t id = uint32_t(++regionNumber);
        const plat::SvgShape& shape = art.scene.shapes[a.index];
        if (!addShapePath(cr, art, shape))
            continue;
        // k/255 survives cairo's colour conversion exactly, so the id comes back bit for bit.
        cairo_set_source_rgb(cr, ((id >> 16) & 0xFF) / 255.0, ((id >> 8) & 0xFF) / 255.0,
                             (id & 0xFF) / 255.0);
        fillCurrent(cr, shape);
        cairo_new_path(cr);
    }
    CanvasPixels px = canvas.pixels();
    std::vector<int32_t> ids(px.argb.size());
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = (px.argb[i] >> 24) ? int32_t(px.argb[i] & 0xFFFFFF) : 0;
    return ids;
}

// Here an id is the position in art.shapes plus 1, not a region number. A region's fill erases the
// lines under it, and its stroke then carries that region shape's id.
std::vector<int32_t> rasteriseLineIds(const Artwork& art) {
    Canvas canvas(false);
    canvas.clear(0, 0, 0, 0);
    cairo_t* cr = canvas.cr();
    for (size_t i = 0; i < art.shapes.size(); ++i) {
        const ArtShape& a = art.shapes[i];
        if (a.fill == FillRole::None && !a.stroke)
            continue;
        const plat::SvgShape& shape = art.scene.shapes[a.index];
        if (!addShapePath(cr, art, shape))
            continue;
        const uint32_t id = uint32_t(i + 1);
        if (a.fill == FillRole::Region) {
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            fillCurrent(cr, shape);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        }
        // k/255 survives cairo's colour conversion exactly, so the id comes back bit for bit.
        cairo_set_source_rgb(cr, ((id >> 16) & 0xFF) / 255.0, ((id >> 8) & 0xFF) / 255.0,
                             (id & 0xFF) / 255.0);
        if (a.fill == FillRole::Line)
            fillCurrent(cr, shape);
        if (a.stroke)
            strokeCurrent(cr, *shape.stroke);
        cairo_new_path(cr);
    }
    CanvasPixels px = canvas.pixels();
    std::vector<int32_t> ids(px.argb.size());
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = (px.argb[i] >> 24) ? int32_t(px.argb[i] & 0xFFFFFF) : 0;
    return ids;
}

// Marks one shape by itself, whether or not others cover it. The index must be below
// art.shapes.size(), as it is not checked. A shape that is flattened or clipped away gives a mask
// of zeros.
std::vector<uint8_t> rasteriseShapeMask(const Artwork& art, size_t index, bool strokeOnly) {
    Canvas canvas(false);
    canvas.clear(0, 0, 0, 0);
    cairo_t* cr = canvas.cr();
    const ArtShape& a = art.shapes[index];
    const plat::SvgShape& shape = art.scene.shapes[a.index];
    if (addShapePath(cr, art, shape)) {
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        if (a.fill != FillRole::None && !strokeOnly)
            fillCurrent(cr, shape);
        if (a.stroke)
            strokeCurrent(cr, *shape.stroke);
    }
    CanvasPixels px = canvas.pixels();
    std::vector<uint8_t> mask(px.argb.size());
    for (size_t i = 0; i < mask.size(); ++i)
        mask[i] = (px.argb[i] >> 24) ? 1 : 0;
    return mask;
}

// The mask has CanvasSize * scale pixels per side, so scale 2 gives four mask pixels per canvas
// pixel. Lines covered by a later region are not marked.
std::vector<uint8_t> rasteriseLineMask(const Artwork& art, int scale) {
    Canvas canvas(false, scale);
    canvas.clear(0, 0, 0, 0);
    drawAll(canvas, art, true, [](cairo_t* cr, size_t) { cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR); });
    CanvasPixels px = canvas.pixels();
    std::vector<uint8_t> mask(px.argb.size());
    for (size_t i = 0; i < mask.size(); ++i)
        mask[i] = (px.argb[i] >> 24) ? 1 : 0;
    return mask;
}

// The background and the region areas stay transparent, so only line art that is still visible has
// colour.
CanvasPixels rasteriseLineDrawing(const Artwork& art) {
    Canvas canvas(true);
    canvas.clear(0, 0, 0, 0);
    drawAll(canvas, art, false, [](cairo_t* cr, size_t) { cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR); });
    return canvas.pixels();
}

CanvasPixels rasteriseFinished(const Artwork& art,
                               const std::function<std::optional<plat::Color32>(size_t)>& regionColor) {
    Canvas canvas(true);
    canvas.clear(1, 1, 1, 1);
    drawAll(canvas, art, false, [&](cairo_t* cr, size_t number) {
        const std::optional<plat::Color32> c = regionColor(number);
        // A region for which regionColor returns nothing is painted black. Regions are opaque
        // here, whatever alpha their own fill has.
        setColor(cr, c.value_or(plat::Color32{0, 0, 0, 255}));
    });
    return canvas.pixels();
}

plat::Image toImage(const CanvasPixels& pixels) {
    plat::Image image;
    image.width = pixels.size;
    image.height = pixels.size;
    image.channels = 4;
    image.pixels.resize(size_t(pixels.size) * pixels.size * 4);
    for (int y = 0; y < pixels.size; ++y) {
        const uint32_t* row = pixels.argb.data() + size_t(y) * pixels.size;
        uint8_t* out = image.pixels.data() + size_t(plat::flipRow(y, pixels.size)) * pixels.size * 4;
        for (int x = 0; x < pixels.size; ++x) {
            const uint32_t v = row[x];
            const uint32_t a = v >> 24;
            uint32_t r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
            // cairo stores colours multiplied by alpha, so they are divided back, with a / 2 added
            // for rounding. Red 64 at alpha 128 gives (64 * 255 + 64) / 128 = 128. Alpha 0 is left
            // out to avoid dividing by zero, and alpha 255 needs no change.
            if (a > 0 && a < 255) {
                r = (r * 255 + a / 2) / a;
                g = (g * 255 + a / 2) / a;
                b = (b * 255 + a / 2) / a;
            }
            out[x * 4 + 0] = uint8_t(std::min(r, 255u));
            out[x * 4 + 1] = uint8_t(std::min(g, 255u));
            out[x * 4 + 2] = uint8_t(std::min(b, 255u));
            out[x * 4 + 3] = uint8_t(a);
        }
    }
    return image;
}

} // namespace pack
