// Input: touch phases, movement, keys and the one-change-per-frame queue.
#include <gtest/gtest.h>

#include "platform/input.h"
#include "platform/log.h"

using namespace plat;

namespace {

// Injected events wait in a queue, and beginFrame turns them into the state that the getters show
// for that frame.
TEST(Input, TouchGoesThroughItsPhasesWithMovement) {
    Input in;
    in.pressTouch(0, {10, 20});
    EXPECT_EQ(in.touchCount(), 0); // nothing until the next frame
    in.beginFrame();
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Began);
    EXPECT_EQ(in.pointerPosition(), (Vec2f{10, 20}));

    in.beginFrame();
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Stationary);

    in.moveTouch(0, {15, 20});
    in.moveTouch(0, {18, 25}); // several moves in one frame add up
    in.beginFrame();
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Moved);
    // The movement is taken from the position in the previous frame: (18 - 10, 25 - 20) = (8, 5).
    EXPECT_EQ(in.touch(0).deltaPosition, (Vec2f{8, 5}));
    EXPECT_EQ(in.touch(0).position, (Vec2f{18, 25}));

    in.releaseTouch(0);
    in.beginFrame();
    // An ended touch stays listed for one frame so that its release can be seen, then goes away.
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Ended);
    in.beginFrame();
    EXPECT_EQ(in.touchCount(), 0);
    EXPECT_EQ(in.touch(3).fingerId, 0); // out of range: a default touch
}

TEST(Input, ASecondChangeOfTheSameFingerOrKeyWaitsAFrame) {
    Input in;
    // Press and release arrive before any frame. Applying both at once would hide the press, so
    // the release is held back.
    in.pressTouch(0, {1, 1});
    in.releaseTouch(0);
    in.pressKey(Key::Back);
    in.releaseKey(Key::Back);
    in.beginFrame();
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Began);
    EXPECT_FALSE(in.keyDown(Key::Back)); // queued behind the touch release, in order
    in.beginFrame();
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(in.keyDown(Key::Back));
    EXPECT_TRUE(in.keyHeld(Key::Back));
    // The key release is the second change of the same key, so it takes a third frame.
    in.beginFrame();
    EXPECT_FALSE(in.keyDown(Key::Back));
    EXPECT_TRUE(in.keyUp(Key::Back));
    EXPECT_FALSE(in.keyHeld(Key::Back));
    EXPECT_EQ(in.touchCount(), 0);
}

TEST(Input, MouseButtonKeysAndBadInjections) {
    Input in;
    in.moveMouse({100, 50});
    in.pressMouse();
    in.pressKey(Key::Ctrl);
    in.beginFrame();
    EXPECT_TRUE(in.mouseButtonDown());
    EXPECT_TRUE(in.mouseButton());
    // The pointer starts at the origin, so the first move counts in full.
    EXPECT_EQ(in.mouseDelta(), (Vec2f{100, 50}));
    EXPECT_TRUE(in.keyHeld(Key::Ctrl));
    in.beginFrame();
    // The down state lasts one frame, while the held state goes on until the release.
    EXPECT_FALSE(in.mouseButtonDown());
    EXPECT_TRUE(in.mouseButton());
    EXPECT_TRUE(in.keyHeld(Key::Ctrl));
    EXPECT_FALSE(in.keyDown(Key::Ctrl));

    // Captures from here on: the bad calls below must each warn and leave the input usable.
    LogCapture capture;
    in.moveTouch(7, {1, 1}); // not down
    in.pressTouch(1, {1, 1});
    in.beginFrame();
    in.pressTouch(1, {2, 2}); // already down
    in.pressKey(static_cast<Key>(250));
    in.beginFrame();
    // Finger 1 is counted once; neither the stray move nor the second press added a touch.
    EXPECT_EQ(in.touchCount(), 1);
    EXPECT_TRUE(capture.contains(LogLevel::Warning, "finger 7 is not down"));
    EXPECT_TRUE(capture.contains(LogLevel::Warning, "finger 1 is already down"));
    EXPECT_TRUE(capture.contains(LogLevel::Warning, "unknown key"));

    // Lets go of fingers, mouse button and keys together. The touch ends as Canceled, not Ended,
    // so it can be told from a real lift.
    in.releaseAll();
    in.beginFrame();
    EXPECT_EQ(in.touch(0).phase, TouchPhase::Canceled);
    EXPECT_FALSE(in.mouseButton());
    EXPECT_FALSE(in.keyHeld(Key::Ctrl));
}

} // namespace
