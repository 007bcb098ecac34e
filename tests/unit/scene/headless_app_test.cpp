// The headless app fixture itself: data directory, resource root, keys and waiting.
#include <filesystem>

#include <gtest/gtest.h>

#include "headless/headless_app.h"

using namespace plat;
using tintora::test::HeadlessApp;

namespace {

class BackCounter : public Behaviour {
public:
    int presses = 0;

protected:
    void update() override {
        // True just in the frame where the key goes down, so a held key counts once.
        if (input().keyDown(Key::Back))
            ++presses;
    }
};

TEST(HeadlessApp, OwnsATemporaryDataDirectoryAndRestoresTheResourceRoot) {
    std::string before = Resources::root();
    std::filesystem::path dir;
    {
        HeadlessApp::Options options;
        options.resourceRoot = std::string(TINTORA_TEST_DATA_DIR) + "/templates";
        HeadlessApp app(options);
        // Copied out because the path is still needed after the app is gone.
        dir = app.dataDir();
        EXPECT_TRUE(std::filesystem::is_directory(dir));
        EXPECT_EQ(Resources::root(), options.resourceRoot);
        EXPECT_TRUE(Resources::loadText("Texts/notes").has_value());
        EXPECT_EQ(Engine::current(), &app.engine());
    }
    // Leaving the block destroyed the app, which must remove its directory and put the former root
    // back.
    EXPECT_FALSE(std::filesystem::exists(dir));
    EXPECT_EQ(Resources::root(), before);
}

TEST(HeadlessApp, KeysStepsAndWaitingForAState) {
    HeadlessApp app;
    auto* counter = app.engine().createObject("counter")->addComponent<BackCounter>();
    app.pressKey(Key::Back);
    app.pressKey(Key::Back);
    EXPECT_EQ(counter->presses, 2);
    // Each pressKey call steps two frames, so two presses make four.
    EXPECT_EQ(app.engine().frameCount(), 4u);
    // At 60 frames a second, time reaches 1.0 at frame 60, well within the limit of 100 steps. The
    // small tolerance absorbs rounding in the summed frame times.
    EXPECT_TRUE(app.stepUntil([&] { return app.engine().time() >= 1.0 - 1e-9; }, 100));
    EXPECT_EQ(app.engine().frameCount(), 60u);
    // A condition that stays false ends the wait after 3 steps and is reported by the result.
    EXPECT_FALSE(app.stepUntil([] { return false; }, 3));
    EXPECT_EQ(app.find("counter"), &counter->gameObject());
}

} // namespace
