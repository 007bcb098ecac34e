#include "tools/pack/LineTrace.h"

#include "tools/pack/CanvasRaster.h"

#include <potracelib.h>

#include <climits>
#include <cstdio>
#include <memory>

namespace pack {

namespace {

void point(std::string& d, const potrace_dpoint_t& p, double unit) {
    char text[48];
    std::snprintf(text, sizeof text, "%.2f %.2f", p.x * unit, p.y * unit);
    d += text;
}

void appendCurve(std::string& d, const potrace_curve_t& curve, double unit) {
    if (curve.n <= 0)
        return;
    d += 'M';
    point(d, curve.c[curve.n - 1][2], unit);
    for (int i = 0; i < curve.n; ++i) {
        if (curve.tag[i] == POTRACE_CORNER) {
            d += 'L';
            point(d, curve.c[i][1], unit);
            d += 'L';
            point(d, curve.c[i][2], unit);
        } else {
            d += 'C';
            point(d, curve.c[i][0], unit);
            d += ' ';
            point(d, curve.c[i][1], unit);
            d += ' ';
            point(d, curve.c[i][2], unit);
        }
    }
    d += 'Z';
}

// An outline and its holes as one path; the islands inside the holes become paths of their own.
void appendOutlines(std::vector<std::string>& out, const potrace_path_t* outer, double unit) {
    for (; outer; outer = outer->sibling) {
        std::string d;
        appendCurve(d, outer->curve, unit);
        for (const potrace_path_t* hole = outer->childlist; hole; hole = hole->sibling) {
            appendCurve(d, hole->curve, unit);
            appendOutlines(out, hole->childlist, unit);
        }
        out.push_back(std::move(d));
    }
}

} // namespace

std::vector<std::string> traceMask(const std::vector<uint8_t>& mask, int side) {
    if (side <= 0 || mask.size() != size_t(side) * side)
        return {};
    constexpr int bits = int(sizeof(potrace_word) * CHAR_BIT);
    potrace_bitmap_t bitmap;
    bitmap.w = side;
    bitmap.h = side;
    bitmap.dy = (side + bits - 1) / bits;
    std::vector<potrace_word> words(size_t(bitmap.dy) * side, 0);
    bitmap.map = words.data();
    bool any = false;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (mask[size_t(y) * side + x]) {
                // potrace reads each word's bits from the most significant down.
                words[size_t(y) * bitmap.dy + x / bits] |= potrace_word(1) << (bits - 1 - x % bits);
                any = true;
            }
    if (!any)
        return {};
    std::unique_ptr<potrace_param_t, void (*)(potrace_param_t*)> param(potrace_param_default(),
                                                                       potrace_param_free);
    if (!param)
        return {};
    // Specks of a pixel or two are noise of the rasteriser, not line art.
    param->turdsize = 2;
    std::unique_ptr<potrace_state_t, void (*)(potrace_state_t*)> state(potrace_trace(param.get(), &bitmap),
                                                                       potrace_state_free);
    if (!state || state->status != POTRACE_STATUS_OK)
        return {};
    // potrace counts rows from its bitmap's first line, which holds canvas row 0 (the top):
    // its coordinates are canvas pixels, y down, as SVG.
    std::vector<std::string> out;
    appendOutlines(out, state->plist, double(CanvasSize) / side);
    return out;
}

std::string traceLineArt(const Artwork& art) {
    const int side = CanvasSize * LineTraceScale;
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1024\" height=\"1024\" "
                      "viewBox=\"0 0 1024 1024\">\n";
    for (const std::string& d : traceMask(rasteriseLineMask(art, LineTraceScale), side))
        out += "<path d=\"" + d + "\" fill=\"#000000\" fill-rule=\"evenodd\"/>\n";
    out += "</svg>\n";
    return out;
}

} // namespace pack
