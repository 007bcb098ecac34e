// PageStep.h — the page arithmetic shared by the gallery's paged scroll views.
//
// A paged view shows the n children of its content as whole pages: page k sits at the
// horizontal normalised position k / (n − 1). A drag changes the page by one when it
// moved at least a fifth of a page, whatever its length; an animated slide closes a
// tenth of the remaining distance per frame and snaps within a tenth of a page. With
// fewer than two pages there is nothing to page through: everything stays on page 0.
#pragma once

namespace Tintora1::PageStep {

// Fraction of the remaining distance a slide closes per frame.
inline constexpr float slideSmoothing = 0.1f;

// Normalised position (0..1) of page `page` of n pages; 0 when n < 2.
float PagePosition(int page, int n);

// The page after a drag that moved the normalised position by `moved` (0..1 units),
// starting on page `current` of n: one page further when |moved| is at least a fifth
// of a page, clamped to 0 .. n − 1; unchanged otherwise.
int PageAfterDrag(int current, float moved, int n);

// One frame of a slide of the normalised `position` towards `target`; true (and the
// position exactly on target) when it came within a tenth of a page of n pages.
bool SlideFrame(float& position, float target, int n);

} // namespace Tintora1::PageStep
