/*
 * Checks the loading overlay: showing it activates the object and turns its image by -1 degree per
 * frame, and hiding it stops the turning and deactivates it. The tests step an engine with a fixed
 * time step, so the angle equals the number of frames shown. They cover repeated and same-frame
 * calls, an overlay built from a template, and one whose image child is absent.
 */
#include "app/LoadingItem.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/scene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using Tintora1::LoadingItem;

namespace {

// The members are initialised in the order they are declared. The component comes last because it
// looks for its img_Loading child as soon as it is added.
struct Indicator : ::testing::Test {
    plat::Engine engine{plat::EngineSettings{.fixedTimeStep = true}};
    plat::GameObject* canvas = engine.createObject("GamePanelCanvas");
    plat::GameObject* overlay = engine.createObject("item_Loading", canvas);
    plat::GameObject* image = engine.createObject("img_Loading", overlay);
    LoadingItem* item = overlay->addComponent<LoadingItem>();

    void steps(int n) {
        for (int i = 0; i < n; ++i) {
            engine.step();
        }
    }
    float turned() const { return image->transform().localRotation(); }
};

} // namespace

TEST_F(Indicator, SpinsOneDegreeClockwisePerFrameWhileShowing) {
    EXPECT_EQ(item->img_Loading.get(), image);
    item->HideLoading();
    steps(2);
    EXPECT_FALSE(overlay->activeSelf());

    item->ShowLoading();
    item->ShowLoading(); // a second show must not add a second spin
    EXPECT_TRUE(overlay->activeSelf());
    EXPECT_TRUE(image->activeSelf());
    steps(3);
    EXPECT_FLOAT_EQ(turned(), -3);

    item->HideLoading();
    EXPECT_FALSE(item->IsSpinning());
    EXPECT_FALSE(overlay->activeSelf());
    EXPECT_FALSE(image->activeSelf());
    steps(3);
    // The angle stays at -3 after three more frames, so hiding ended the spin and did not merely
    // cover it.
    EXPECT_FLOAT_EQ(turned(), -3);
}

TEST_F(Indicator, ShowAndHideInOneFrameLeaveNoSpin) {
    item->ShowLoading();
    item->HideLoading();
    EXPECT_FALSE(item->IsSpinning());
    steps(3);
    EXPECT_FLOAT_EQ(turned(), 0);

    item->HideLoading();
    EXPECT_FALSE(overlay->activeSelf()) << "hiding while hidden keeps it hidden";
    item->ShowLoading();
    steps(1);
    EXPECT_FLOAT_EQ(turned(), -1) << "it shows again after being hidden twice";
}

TEST(IndicatorTemplate, ComesFromATemplateBuiltHidden) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tintora-loading-template";
    std::filesystem::create_directories(dir / "UiPrefab");
    std::ofstream(dir / "UiPrefab" / "item_Loading.json") << R"({"name": "item_Loading", "active": false,
        "components": [{"type": "LoadingItem"}], "children": [{"name": "img_Loading"}]})";
    // The resource root is shared by the process, so it is saved here. It is put back before the
    // first ASSERT, which would leave the test early and skip the restoring.
    const std::string previousRoot = plat::Resources::root();
    plat::Resources::setRoot(dir.string());
    // The type must be registered before the template is instantiated, as the template refers to
    // it by name.
    LoadingItem::Register();

    plat::Engine engine{plat::EngineSettings{.fixedTimeStep = true}};
    plat::GameObject* overlay = engine.instantiateTemplate("UiPrefab/item_Loading");
    plat::Resources::setRoot(previousRoot);
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(overlay);
    auto* item = overlay->getComponent<LoadingItem>();
    ASSERT_TRUE(item);
    EXPECT_FALSE(overlay->activeSelf());

    // The object has been inactive since it was built, so this first show also proves that the
    // image was found without the overlay ever having been active.
    item->ShowLoading();
    engine.step();
    engine.step();
    EXPECT_FLOAT_EQ(overlay->findChild("img_Loading")->transform().localRotation(), -2);
    item->HideLoading();
    EXPECT_FALSE(overlay->activeSelf());
}

TEST(IndicatorTemplate, AMissingImageIsReportedNotFollowed) {
    plat::Engine engine{plat::EngineSettings{.fixedTimeStep = true}};
    plat::GameObject* overlay = engine.createObject("item_Loading");
    // The capture has to exist before the component is added, because the error is logged during
    // addComponent.
    plat::LogCapture log;
    auto* item = overlay->addComponent<LoadingItem>();
    EXPECT_TRUE(log.contains(plat::LogLevel::Error, "has no child img_Loading"));
    item->ShowLoading();
    engine.step();
    item->HideLoading();
    EXPECT_FALSE(item->IsSpinning());
    EXPECT_FALSE(overlay->activeSelf());
}
