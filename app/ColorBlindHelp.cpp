#include "app/ColorBlindHelp.h"

#include <limits>

#include "app/AppPrefs.h"

namespace Tintora1 {

namespace {

struct NamedColor {
    const char* name;
    uint8_t r, g, b;
};

// Few, far-apart names: a name is a hint for telling colours apart, not a colour chart.
constexpr NamedColor namedColors[] = {
    {"red", 220, 40, 40},    {"orange", 245, 140, 30}, {"yellow", 245, 215, 50},   {"green", 50, 160, 60},
    {"teal", 30, 150, 150},  {"blue", 40, 90, 210},    {"skyblue", 120, 190, 240}, {"purple", 130, 60, 170},
    {"pink", 240, 140, 180}, {"brown", 130, 80, 40},   {"beige", 225, 200, 160},   {"white", 245, 245, 245},
    {"grey", 140, 140, 140}, {"black", 30, 30, 30},
};

} // namespace

bool IsColorBlindHelpOn() {
    plat::Prefs& prefs = AppPrefs();
    return prefs.hasKey(ColorBlindHelpKey) && prefs.getInt(ColorBlindHelpKey) == 1;
}

void SetColorBlindHelp(bool on) {
    AppPrefs().setInt(ColorBlindHelpKey, on ? 1 : 0);
}

int PatternFor(int32_t colorId) {
    const int32_t n = colorId - 1;
    return static_cast<int>(((n % PatternCount) + PatternCount) % PatternCount);
}

bool PatternAt(int pattern, int32_t x, int32_t y) {
    // Periods of 12 board pixels: coarse enough to read at the zoom a region is tapped at.
    const int32_t u = ((x % 12) + 12) % 12, v = ((y % 12) + 12) % 12;
    switch (pattern) {
    case 0: // dots
        return (u - 6) * (u - 6) + (v - 6) * (v - 6) <= 9;
    case 1: // diagonal stripes
        return (x + y) % 12 < 4;
    case 2: // cross-hatch
        return (x + y) % 12 < 3 || ((x - y) % 12 + 12) % 12 < 3;
    case 3: // horizontal stripes
        return v < 4;
    case 4: // vertical stripes
        return u < 4;
    case 5: // checks
        return (u < 6) != (v < 6);
    case 6: // grid
        return u < 2 || v < 2;
    default: // back-diagonal stripes
        return ((x - y) % 12 + 12) % 12 < 4;
    }
}

std::string ColorNameKey(plat::Color32 c) {
    const NamedColor* best = &namedColors[0];
    int32_t bestDistance = std::numeric_limits<int32_t>::max();
    for (const NamedColor& n : namedColors) {
        // Weighted RGB distance ("redmean"): close enough to perceived distance for naming.
        const int32_t rm = (c.r + n.r) / 2;
        const int32_t dr = c.r - n.r, dg = c.g - n.g, db = c.b - n.b;
        const int32_t d = ((512 + rm) * dr * dr >> 8) + 4 * dg * dg + ((767 - rm) * db * db >> 8);
        if (d < bestDistance) {
            bestDistance = d;
            best = &n;
        }
    }
    return std::string("colorname_") + best->name;
}

} // namespace Tintora1
