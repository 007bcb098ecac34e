/*
 * Checks that dragging an element moves it vertically with the pointer, within a band from -14 to
 * 17.4, and leaves its x and z alone. Each case calls the drag handlers directly: one begin at the
 * press point, then one move.
 */
#include "gallery/DragUI.h"

#include <gtest/gtest.h>

namespace {

struct BandCase {
    plat::Vec2f pressAt;  // pointer at the start of the drag, screen pixels
    float pointerHeight;  // pointer height now
    float expectedHeight; // element's world height after the drag step
};

void PrintTo(const BandCase& c, std::ostream* os) {
    *os << "pointer to " << c.pointerHeight;
}

class DragBand : public ::testing::TestWithParam<BandCase> {};

TEST_P(DragBand, FollowsThePointerHeightInsideTheBandAndKeepsItsX) {
    plat::Engine engine{plat::EngineSettings{.fixedTimeStep = true}};
    plat::GameObject* object = engine.createObject("slider");
    object->transform().setPosition({300, 0, 2});
    DragUI* drag = object->addComponent<DragUI>();

    plat::PointerEventData e;
    e.position = GetParam().pressAt;
    drag->onBeginDrag(e);
    // The pointer also moves 250 sideways, which must not show in the element's x.
    e.position = {GetParam().pressAt.x + 250, GetParam().pointerHeight};
    drag->onDrag(e);

    const plat::Vec3f p = object->transform().position();
    EXPECT_FLOAT_EQ(p.y, GetParam().expectedHeight);
    EXPECT_FLOAT_EQ(p.x, 300);
    EXPECT_FLOAT_EQ(p.z, 2);
    // pos keeps the raw pointer height, not the clamped one: 1000 stays 1000 while the element
    // stops at 17.4.
    EXPECT_FLOAT_EQ(drag->pos.y, GetParam().pointerHeight);
}

// The element starts at height 0. Gripped at 3, it stays 3 below the pointer: 10 gives 7, and 40
// gives 37, which is clamped to 17.4. Gripped at -6, it stays 6 above: -10 gives -4.
INSTANTIATE_TEST_SUITE_P(Heights, DragBand,
                         ::testing::Values(BandCase{{300, 0}, 5, 5}, BandCase{{300, 0}, 1000, 17.4f},
                                           BandCase{{300, 0}, -500, -14}, BandCase{{300, 0}, 17.4f, 17.4f},
                                           BandCase{{310, 3}, 10, 7}, // keeps the grip offset
                                           BandCase{{310, 3}, 40, 17.4f}, BandCase{{290, -6}, -10, -4}));

} // namespace
