// TempInfo.h — one record of a pure-vector picture's region array.
//
// The region array is a JSON array of these records. Positions and boxes are pixels of
// the 1024-pixel canvas with rows counted downwards from the top. Colours are "#RRGGBB"
// texts: `color` is the region's key colour (its colour in the recolour map and the SVG),
// `colorFamily` its fill colour, which decides its palette number. A record with
// numberSize 0 describes no region.
#pragma once

#include "platform/geometry.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Tintora1 {

struct TempInfo {
    int32_t X = 0;           // number-label column
    int32_t Y = 0;           // number-label row
    std::string color;       // key colour, "#RRGGBB"
    std::string colorFamily; // fill colour, "#RRGGBB"
    int32_t numberSize = 0;  // label size class; 0 = not a region
    int32_t XMin = 0;        // box, canvas pixels, rows downwards
    int32_t XMax = 0;
    int32_t YMin = 0;
    int32_t YMax = 0;

    // Reads a region array document; false with the reason when it is not a JSON array
    // of records or a member has the wrong type.
    static bool ParseArray(std::string_view json, std::vector<TempInfo>& out, std::string& error);

    // Reads "#RRGGBB" (the first character is not examined, hex digits in either case,
    // anything after the seventh character ignored) as an opaque colour; false with the
    // reason for a shorter text or a non-hex digit.
    static bool ParseColor(std::string_view text, plat::Color32& out, std::string& error);
};

} // namespace Tintora1
