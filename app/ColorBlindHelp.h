// ColorBlindHelp.h — the colour-blind help switch and what it draws.
//
// With the switch on, the palette names each colour (the nearest entry of a small table
// of named colours, localised under "colorname_<name>") and the selected colour's
// uncoloured regions are marked with a pattern of their own palette number instead of
// flat grey, so that colours can be told apart without telling their hues apart. The
// switch lives in the preference store under "ColorBlindHelp" (1 on; absent or anything
// else off).
#pragma once

#include <cstdint>
#include <string>

#include "platform/geometry.h"

namespace Tintora1 {

inline constexpr const char* ColorBlindHelpKey = "ColorBlindHelp";
bool IsColorBlindHelpOn();
void SetColorBlindHelp(bool on);

// Highlight patterns: dots, diagonal stripes, cross-hatch, horizontal stripes, vertical
// stripes, checks, grid, back-diagonal stripes; palette number n uses pattern (n - 1) mod 8.
inline constexpr int PatternCount = 8;
int PatternFor(int32_t colorId);
// Whether board pixel (x, y) is drawn (dark) in a pattern; the rest of the region is light.
bool PatternAt(int pattern, int32_t x, int32_t y);

// The localisation key of the named colour nearest to c ("colorname_red", ...).
std::string ColorNameKey(plat::Color32 c);

} // namespace Tintora1
