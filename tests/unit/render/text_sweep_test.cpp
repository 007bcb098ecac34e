// Releasing cached text blocks that no label drew since the previous sweep.
#include "platform/render.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace plat;

namespace {

class TextSweep : public ::testing::Test {
protected:
    void SetUp() override {
        const char* res = std::getenv("TINTORA_RESOURCES");
        setDefaultFontPath(std::string(res ? res : TINTORA_RESOURCES_DIR) + "/Fonts/wqy-microhei.ttc");
        clearTextCache();
        unloadUnusedAssets(); // a fresh period
    }
    void TearDown() override { clearTextCache(); }
    static TextStyle style() {
        TextStyle s;
        s.pixelSize = 20;
        return s;
    }
};

TEST_F(TextSweep, KeepsBlocksDrawnSinceTheLastSweepAndDropsTheRest) {
    ASSERT_TRUE(renderText("shown every frame", style()).texture);
    ASSERT_TRUE(renderText("shown once", style()).texture);
    ASSERT_EQ(textCacheSize(), 2u);

    // Both were used in this period: nothing goes.
    EXPECT_EQ(unloadUnusedAssets(), 0u);
    EXPECT_EQ(textCacheSize(), 2u);

    // Only one is drawn again before the next sweep.
    renderText("shown every frame", style());
    EXPECT_EQ(unloadUnusedAssets(), 1u);
    EXPECT_EQ(textCacheSize(), 1u);

    // A dropped block is made again when a label needs it.
    EXPECT_TRUE(renderText("shown once", style()).texture);
    EXPECT_EQ(textCacheSize(), 2u);
}

} // namespace
