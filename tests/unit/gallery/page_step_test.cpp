#include "gallery/PageStep.h"

#include <gtest/gtest.h>

namespace ps = Tintora1::PageStep;

namespace {

struct DragCase {
    int pages, start;
    float moved;
    int expected;
};
void PrintTo(const DragCase& c, std::ostream* os) {
    *os << c.pages << " pages from " << c.start << " moved " << c.moved;
}

class PageAfterDrag : public ::testing::TestWithParam<DragCase> {};

TEST_P(PageAfterDrag, MovesOnePageOnlyPastAFifthOfAPage) {
    const DragCase c = GetParam();
    EXPECT_EQ(ps::PageAfterDrag(c.start, c.moved, c.pages), c.expected)
        << c.pages << " pages, from " << c.start << " moved " << c.moved;
}

INSTANTIATE_TEST_SUITE_P(Cases, PageAfterDrag,
                         ::testing::Values(DragCase{5, 1, 0.05f, 2},  // exactly a fifth of a page (s = 0.05)
                                           DragCase{5, 1, 0.049f, 1}, // just short: springs back
                                           DragCase{5, 1, 0.6f, 2},   // a long drag still moves one page
                                           DragCase{5, 1, -0.05f, 0}, DragCase{5, 1, -0.049f, 1},
                                           DragCase{5, 4, 0.3f, 4},  // clamped at the last page
                                           DragCase{5, 0, -0.3f, 0}, // and at the first
                                           DragCase{3, 0, 0.1f, 1},  // s = 0.1 with three pages
                                           DragCase{3, 0, 0.099f, 0},
                                           DragCase{1, 0, 0.5f, 0}, // a single page has nowhere to go
                                           DragCase{0, 0, -0.5f, 0}));

TEST(PagePosition, SpreadsPagesOverTheTravelAndKeepsShortViewsOnPageZero) {
    EXPECT_FLOAT_EQ(ps::PagePosition(3, 5), 0.75f);
    EXPECT_FLOAT_EQ(ps::PagePosition(4, 5), 1.0f);
    EXPECT_FLOAT_EQ(ps::PagePosition(1, 3), 0.5f);
    EXPECT_EQ(ps::PagePosition(2, 1), 0.0f);
    EXPECT_EQ(ps::PagePosition(0, 0), 0.0f);
}

TEST(SlideFrame, ClosesATenthPerFrameAndSnapsWithinATenthOfAPage) {
    // Towards page 3 of 5: 0.75 · 0.9^k first drops below 0.025 after 33 frames.
    float position = 0;
    int frames = 0;
    float before = position;
    bool snapped = false;
    while (!snapped && frames < 100) {
        before = position;
        snapped = ps::SlideFrame(position, 0.75f, 5);
        ++frames;
    }
    EXPECT_EQ(frames, 33);
    EXPECT_EQ(position, 0.75f);
    EXPECT_GE(0.75f - before, 0.025f);

    float backwards = 1.0f;
    EXPECT_FALSE(ps::SlideFrame(backwards, 0.0f, 5));
    EXPECT_FLOAT_EQ(backwards, 0.9f);

    float single = 0.3f;
    EXPECT_TRUE(ps::SlideFrame(single, 0.0f, 1));
    EXPECT_EQ(single, 0.0f);
}

} // namespace
