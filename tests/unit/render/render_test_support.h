// A small offscreen renderer shared by the tests of one suite.
#pragma once

#include "platform/render.h"

#include <gtest/gtest.h>

namespace rendertest {

inline constexpr int kSize = 200;

// Creates one renderer per suite instead of per test. The static pointer is shared by all derived
// suites, which works because gtest finishes one suite before setting up the next.
class RendererTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Released to a raw pointer, so TearDownTestSuite must delete it.
        renderer_ = plat::Renderer::create({.headless = true, .width = kSize, .height = kSize}).release();
    }
    static void TearDownTestSuite() {
        delete renderer_;
        renderer_ = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(renderer_, nullptr) << "no offscreen renderer";
        // Starts from opaque black, so pixels drawn by the previous test do not show.
        renderer_->beginFrame({0, 0, 0, 255});
    }
    plat::Renderer& r() { return *renderer_; }

    static inline plat::Renderer* renderer_ = nullptr;
};

// Channels within a tolerance (GL drivers round differently by about one step).
inline ::testing::AssertionResult near(plat::Color32 got, plat::Color32 want, int tol = 3) {
    // Compares as int, since the difference may be negative. With the default tolerance 125
    // matches 128, but 124 does not.
    auto d = [](int a, int b) { return a > b ? a - b : b - a; };
    if (d(got.r, want.r) <= tol && d(got.g, want.g) <= tol && d(got.b, want.b) <= tol &&
        d(got.a, want.a) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << int(got.r) << "," << int(got.g) << "," << int(got.b)
                                         << "," << int(got.a) << ") want (" << int(want.r) << ","
                                         << int(want.g) << "," << int(want.b) << "," << int(want.a) << ")";
}

} // namespace rendertest
