#include "gallery/PageStep.h"

#include <algorithm>
#include <cmath>

namespace Tintora1::PageStep {

namespace {

// Positions come back from the content's geometry, so a drag of exactly a fifth of a page
// can read a few ulps short; this keeps such a drag on the side the player meant.
constexpr float readBackSlack = 1e-5f;

float pageWidth(int n) {
    return 1.0f / static_cast<float>(n - 1);
}

} // namespace

float PagePosition(int page, int n) {
    if (n < 2)
        return 0;
    return static_cast<float>(page) * pageWidth(n);
}

int PageAfterDrag(int current, float moved, int n) {
    if (n < 2)
        return 0;
    const float step = pageWidth(n) / 5;
    if (std::abs(moved) + readBackSlack < step)
        return current;
    if (moved > 0)
        return std::min(current + 1, n - 1);
    if (moved < 0)
        return std::max(current - 1, 0);
    return current;
}

bool SlideFrame(float& position, float target, int n) {
    if (n < 2) {
        position = 0;
        return true;
    }
    position += (target - position) * slideSmoothing;
    if (std::abs(position - target) < pageWidth(n) / 10) {
        position = target;
        return true;
    }
    return false;
}

} // namespace Tintora1::PageStep
