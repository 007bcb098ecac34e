// The start-up scene, drawn: panels under "Canvas", the loading overlay above them.
#include "app/AppPrefs.h"
#include "app/LoadingItem.h"
#include "main/start/StartApp.h"
#include "render_headless/render_headless.h"

#include <gtest/gtest.h>

namespace {

using Tintora1::GlobalControl;
using Tintora1::PanelType;

class AppStartScene : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(app.ok());
        prefs = std::make_unique<plat::Prefs>((app.dataDir() / "prefs.json").string());
        Tintora1::SetAppPrefs(prefs.get());
        gc = Tintora1::StartApp(app.engine());
        // Cache expiry asks the build's content server; it has tests of its own.
        if (gc)
            gc->SetCacheExpiry(nullptr);
        ASSERT_TRUE(gc);
    }
    void TearDown() override { Tintora1::SetAppPrefs(nullptr); }

    tintora::test::RenderedApp app{{270, 480}};
    std::unique_ptr<plat::Prefs> prefs;
    GlobalControl* gc = nullptr;
};

TEST_F(AppStartScene, TheSplashDrawsUnderTheLoadingOverlayAndHandsOverToTheGallery) {
    // Start-up puts the gallery at the bottom of the stack.
    EXPECT_EQ(gc->uIManager->TopPanel(), gc->uIManager->GetPanel(PanelType::SelectionPanel));
    gc->PushPanel(PanelType::SplashPanel);
    app.step();
    const plat::Vec2f corner{10, 10};
    const plat::Color32 splash{0xFF, 0xF4, 0xE6, 0xFF};
    EXPECT_TRUE(tintora::test::near(app.pixel(corner), splash)) << tintora::test::describe(app.pixel(corner));

    auto* loading = gc->GetLoadingItem();
    ASSERT_TRUE(loading);
    loading->ShowLoading();
    app.step();
    const plat::Color32 dimmed = app.pixel(corner);
    EXPECT_TRUE(tintora::test::near(dimmed, {0x80, 0x7A, 0x73, 0xFF}, 4)) << tintora::test::describe(dimmed);

    // After a second the splash asks for the gallery, which covers it.
    loading->HideLoading();
    app.step(70);
    EXPECT_EQ(gc->uIManager->TopPanel(), gc->uIManager->GetPanel(PanelType::SelectionPanel));
    EXPECT_FALSE(tintora::test::near(app.pixel(corner), splash));
}

} // namespace
