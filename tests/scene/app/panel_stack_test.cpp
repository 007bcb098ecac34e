/*
 * Checks the stack of panels that decides which screen is shown and which one reacts to input.
 * Init enters the gallery; a push pauses the top and enters another panel, and a pop exits the top
 * and resumes the one below. The test panels write each of these steps to a shared journal, and
 * the tests compare it line by line, because the order of the steps matters as much as the
 * outcome. Tests clear the journal just before the action they examine.
 */
#include "app/SplashPanel.h"
#include "app/Tintora1UIManager.h"
#include "app_fixture.h"

namespace {

using apptest::journal;
using Tintora1::BasePanel;
using Tintora1::PanelType;
using Tintora1::UIManager;

class PanelStackTest : public apptest::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        writePanelTemplate("SelectionPanel");
        writePanelTemplate("GamePanel");
        startEngine();
        // The canvas has to exist before Init, which puts the gallery under it.
        canvas = app().engine().createObject("Canvas");
        stack = std::make_unique<UIManager>(nullptr, app().engine());
        stack->Init();
        // Init has already entered the gallery and written to the journal. Clearing it lets each
        // test see only its own steps.
        journal().clear();
    }
    void TearDown() override {
        // The stack was built on the engine, so it is released before the base fixture tears down.
        stack.reset();
        AppFixture::TearDown();
    }

    // Both conditions are needed: a panel that is opaque but lets touches through does not count
    // as shown.
    static bool shown(const BasePanel* panel) {
        return panel->canvasGroup->alpha() == 1.0f && panel->canvasGroup->blocksRaycasts();
    }

    plat::GameObject* canvas = nullptr;
    std::unique_ptr<UIManager> stack;
};

TEST_F(PanelStackTest, InitEntersTheGalleryUnderCanvas) {
    BasePanel* gallery = stack->GetPanel(PanelType::SelectionPanel);
    ASSERT_TRUE(gallery);
    EXPECT_EQ(stack->TopPanel(), gallery);
    EXPECT_EQ(gallery->gameObject().parent(), canvas);
    EXPECT_TRUE(static_cast<apptest::TestPanel*>(gallery)->enteredAfterInit)
        << "PanelInit runs before OnEnter";
    EXPECT_EQ(gallery->uIManager, stack.get());
    EXPECT_TRUE(shown(gallery));
}

TEST_F(PanelStackTest, PushPausesThePreviousTopBeforeTheNewPanelIsEntered) {
    stack->PushPanel(PanelType::GamePanel);
    // The old top is paused before the new panel is even created, so two panels are never active
    // together.
    EXPECT_EQ(journal(), (std::vector<std::string>{"Pause SelectionPanel", "Recycle SelectionPanel",
                                                   "Create GamePanel", "Enter GamePanel"}));
    BasePanel* gallery = stack->GetPanel(PanelType::SelectionPanel);
    EXPECT_FALSE(shown(gallery));
    EXPECT_FALSE(gallery->canvasGroup->interactable());
    EXPECT_TRUE(shown(stack->TopPanel()));

    journal().clear();
    stack->PopPanel();
    EXPECT_EQ(journal(),
              (std::vector<std::string>{"Exit GamePanel", "Recycle GamePanel", "Resume SelectionPanel"}));
    EXPECT_TRUE(shown(gallery));

    // The second push of a type reuses its panel object.
    BasePanel* game = stack->GetPanel(PanelType::GamePanel);
    journal().clear();
    stack->PushPanel(PanelType::GamePanel);
    EXPECT_EQ(stack->TopPanel(), game);
    // There is no "Create" line this time, and the canvas still has two children, so the panel
    // from the first push was reused.
    EXPECT_EQ(journal(), (std::vector<std::string>{"Pause SelectionPanel", "Recycle SelectionPanel",
                                                   "Enter GamePanel"}));
    EXPECT_EQ(canvas->childCount(), 2u);
}

TEST_F(PanelStackTest, PoppingTheLastPanelResumesNothingAndAnEmptyStackIgnoresPops) {
    stack->PopPanel();
    EXPECT_EQ(journal(), (std::vector<std::string>{"Exit SelectionPanel", "Recycle SelectionPanel"}));
    EXPECT_EQ(stack->StackSize(), 0u);
    journal().clear();
    stack->PopPanel();
    EXPECT_TRUE(journal().empty());
    EXPECT_NE(stack->GetPanel(PanelType::SelectionPanel), nullptr) << "panels are kept for the run";
}

TEST_F(PanelStackTest, TheBackKeyReachesEveryCreatedPanelButOnlyTheTopActs) {
    stack->PushPanel(PanelType::GamePanel);
    app().step();
    journal().clear();
    app().pressKey(plat::Key::Back);
    std::vector<std::string> got = journal();
    // Sorted because the order in which the panels hear the key is not part of the rule, only that
    // each hears it once.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"GoBack GamePanel", "GoBackIgnored SelectionPanel"}));

    // A held key is one press.
    journal().clear();
    // The key stays down for five frames and must still count as one press, or holding it would go
    // back several screens.
    app().input().pressKey(plat::Key::Back);
    app().step(5);
    app().input().releaseKey(plat::Key::Back);
    app().step();
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "GoBack GamePanel"), 1);
}

TEST_F(PanelStackTest, AMissingTemplateIsLoggedAndLeavesTheTopAsItWas) {
    // SetUp wrote no template for this type. The push gives up before touching the top, so the
    // journal stays empty.
    stack->PushPanel(PanelType::CompletedPanel);
    EXPECT_TRUE(journal().empty()) << "nothing paused";
    EXPECT_TRUE(app().log().contains(plat::LogLevel::Error, "UIPanelPrefabs/CompletedPanel"));
    EXPECT_EQ(stack->StackSize(), 1u);

    // A template without a panel component, or a broken one: the paused top comes back.
    writeFile("UIPanelPrefabs/GamePanel.json", R"({"name": "NoPanel"})");
    // The engine keeps templates it has read, so without this the changed file could go unnoticed.
    app().engine().clearTemplateCache();
    UIManager other(nullptr, app().engine());
    other.PushPanel(PanelType::SelectionPanel);
    journal().clear();
    other.PushPanel(PanelType::GamePanel);
    // Here the template loads and only then proves to have no panel, by which time the gallery is
    // already paused. It must be resumed, or no panel would take input.
    EXPECT_EQ(journal(), (std::vector<std::string>{"Pause SelectionPanel", "Recycle SelectionPanel",
                                                   "Resume SelectionPanel"}));
    EXPECT_TRUE(app().log().contains(plat::LogLevel::Error, "carries no panel component"));
    EXPECT_EQ(other.StackSize(), 1u);
}

TEST_F(PanelStackTest, ASplashPanelPushesTheGalleryOnceAfterOneSecond) {
    stack->PushPanel(PanelType::SplashPanel);
    auto* splash = dynamic_cast<Tintora1::SplashPanel*>(stack->TopPanel());
    ASSERT_TRUE(splash);
    journal().clear();
    // 55 frames make 0.92 s, short of the second. The 15 that follow bring the total to 70 frames,
    // or 1.17 s.
    app().step(55); // 0.92 s of 1/60 s frames
    EXPECT_FALSE(splash->isPush);
    EXPECT_TRUE(journal().empty());
    app().step(15);
    EXPECT_TRUE(splash->isPush);
    EXPECT_GT(splash->timer, 1.0f);
    // The timer passes 1.0 by at most about one frame, so it must stay below 1.033. Had it gone on
    // counting through all 70 frames it would read about 1.17.
    EXPECT_LT(splash->timer, 1.0f + 2.0f / 60.0f) << "it stops counting once it has pushed";
    app().step(120);
    // After two more seconds there is still a single entry, so the push happened once. The gallery
    // made by Init is reused, hence no "Create" line.
    EXPECT_EQ(journal(), (std::vector<std::string>{"Enter SelectionPanel"}));
    EXPECT_EQ(stack->TopPanel(), stack->GetPanel(PanelType::SelectionPanel));
    EXPECT_EQ(splash->canvasGroup->alpha(), 0.0f) << "the splash was paused";
}

} // namespace
