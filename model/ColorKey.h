// ColorKey.h — 8-bit colours as keys of hashed tables (all four bytes count).
#pragma once

#include "platform/geometry.h"

#include <cstdint>
#include <string>

namespace Tintora1 {

inline uint32_t ColorKey(plat::Color32 c) {
    return uint32_t{c.r} << 24 | uint32_t{c.g} << 16 | uint32_t{c.b} << 8 | uint32_t{c.a};
}

// "(r, g, b, a)" for log lines.
inline std::string ColorText(plat::Color32 c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}

} // namespace Tintora1
