// Vec2.h — an integer pixel position of a picture.
//
// Positions are texture pixels: x the column from the left, y the row. Lists of
// positions (a region's pixels) test membership with this equality, and hashed sets
// use GetHashCode, which other tools compute the same way (wrapping 32-bit arithmetic).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace Tintora1 {

struct Vec2 {
    int32_t x = 0; // column
    int32_t y = 0; // row

    Vec2() = default;
    Vec2(int32_t x, int32_t y) : x(x), y(y) {}

    // Equal only to another Vec2 with the same x and y (no conversions take part).
    friend bool operator==(const Vec2&, const Vec2&) = default;

    // 1809320515 - 1521134295 * x + y, wrapping in 32 bits.
    int32_t GetHashCode() const;

    // "(x,y)" in decimal without spaces, e.g. "(12,40)".
    std::string ToString() const;
};

} // namespace Tintora1

template <> struct std::hash<Tintora1::Vec2> {
    size_t operator()(const Tintora1::Vec2& v) const noexcept {
        return static_cast<size_t>(static_cast<uint32_t>(v.GetHashCode()));
    }
};
