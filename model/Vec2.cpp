#include "model/Vec2.h"

namespace Tintora1 {

int32_t Vec2::GetHashCode() const {
    // Unsigned arithmetic wraps by definition; the cast back is two's complement (C++20).
    const uint32_t hash = 1809320515u - 1521134295u * static_cast<uint32_t>(x) + static_cast<uint32_t>(y);
    return static_cast<int32_t>(hash);
}

std::string Vec2::ToString() const {
    return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
}

} // namespace Tintora1
