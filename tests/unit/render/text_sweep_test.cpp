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

// Each pixel size is its own open font: zooming through sizes must not keep them all open,
// and a closed size opens again with the same metrics.
TEST_F(TextSweep, OpenFontsAreBoundedAndReopenWhenNeededAgain) {
    TextStyle s = style();
    int firstWidth = 0, h = 0;
    s.pixelSize = 10;
    ASSERT_TRUE(measureText("12345", s, firstWidth, h));
    for (int size = 11; size < 60; ++size) {
        s.pixelSize = size;
        int w = 0;
        ASSERT_TRUE(measureText("12345", s, w, h)) << size;
        EXPECT_LE(openFontCount(), 8u) << size;
    }
    s.pixelSize = 10;
    int again = 0;
    ASSERT_TRUE(measureText("12345", s, again, h));
    EXPECT_EQ(again, firstWidth);
    EXPECT_TRUE(renderText("12345", s).texture);
}

// Large blocks are bounded by their bytes too; the most recently used ones stay.
TEST_F(TextSweep, LargeBlocksAreBoundedByBytesKeepingTheRecentOnes) {
    TextStyle s = style();
    s.pixelSize = 1000; // "8888" at 1000 px is some 10 MB of pixels
    std::shared_ptr<Texture> last;
    for (int i = 0; i < 12; ++i)
        last = renderText("888" + std::to_string(i % 10) + (i >= 10 ? "x" : ""), s).texture;
    ASSERT_TRUE(last);
    EXPECT_LT(textCacheSize(), 12u);
    EXPECT_GE(textCacheSize(), 1u);
    EXPECT_EQ(renderText("8881x", s).texture, last) << "the newest block is still cached";
}

} // namespace
