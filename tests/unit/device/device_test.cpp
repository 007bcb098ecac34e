/*
 * Checks two parts of the platform layer: that the random generator repeats from a seed and stays
 * in range, and that a package id set at run time replaces the one from the build.
 */
#include "platform/device.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(Random, SeededSequencesRepeatAndStayInRange) {
    plat::seedRandom(42);
    std::vector<float> first;
    for (int i = 0; i < 1000; ++i) {
        first.push_back(plat::randomValue());
    }
    plat::seedRandom(42);
    double sum = 0;
    for (int i = 0; i < 1000; ++i) {
        const float value = plat::randomValue();
        EXPECT_EQ(value, first[i]);
        EXPECT_GE(value, 0.0f);
        EXPECT_LE(value, 1.0f);
        sum += value;
    }
    // A generator stuck at one end would be far from the middle.
    EXPECT_NEAR(sum / 1000, 0.5, 0.1);

    for (int i = 0; i < 200; ++i) {
        const int pick = plat::randomRange(3, 6);
        EXPECT_GE(pick, 3);
        EXPECT_LT(pick, 6);
    }
    // An empty range gives back its lower bound, although the upper bound is normally excluded:
    // (3, 6) yields 3, 4 or 5.
    EXPECT_EQ(plat::randomRange(5, 5), 5);
}

TEST(PackageId, BuildSettingWithRuntimeOverride) {
    EXPECT_EQ(plat::packageId(), TINTORA_PACKAGE_ID);
    plat::setPackageId("com.example.other");
    EXPECT_EQ(plat::packageId(), "com.example.other");
    // Clearing the override keeps it from outlasting this test.
    plat::setPackageId("");
    EXPECT_EQ(plat::packageId(), TINTORA_PACKAGE_ID);
}

} // namespace
