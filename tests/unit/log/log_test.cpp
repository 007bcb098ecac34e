/*
 * Checks that a log capture keeps messages with their levels in order, and that destroying it
 * leaves a newer one working.
 */
#include "platform/log.h"

#include <gtest/gtest.h>

TEST(Log, CaptureSeesLevelsAndStopsWhenGone) {
    auto capture = std::make_unique<plat::LogCapture>();
    plat::logInfo("hello");
    plat::logWarning("careful");
    plat::logError("broken thing");
    EXPECT_TRUE(capture->contains(plat::LogLevel::Error, "broken"));
    EXPECT_FALSE(capture->contains(plat::LogLevel::Info, "broken"));
    ASSERT_EQ(capture->lines().size(), 3u);
    EXPECT_EQ(capture->lines()[1].level, plat::LogLevel::Warning);

    plat::LogCapture second;
    // The older capture goes first, so they do not end in stack order.
    capture.reset();
    plat::logInfo("after");
    ASSERT_EQ(second.lines().size(), 1u);
    EXPECT_EQ(second.lines()[0].text, "after");
}
