// The layered window manager on a headless engine: the real layout "Scenes/UIRoot", the real
// window "Prefabs/UI/UITest" and test windows that write their lifecycle into a journal.
#include <any>

#include "app/UIManager.h"
#include "app/UITest.h"
#include "app_fixture.h"
#include "platform/ui.h"

namespace {

using tintora::test::HeadlessApp;

// One list for all test windows, so the order of calls across windows can be compared. It outlives
// each test, and SetUp clears it.
std::vector<std::string>& windowJournal() {
    static std::vector<std::string> j;
    return j;
}

// A window that notes its lifecycle calls and the Init messages it gets.
class TestWindow : public UIBase, public IUIInitReceiver {
public:
    // The name given here is the one the JSON templates use as component type, so it has to be
    // registered before such a template is instantiated.
    static void Register() { plat::ComponentRegistry::add<TestWindow>("TestWindow"); }
    void OnEnter() override {
        UIBase::OnEnter();
        note("Enter");
    }
    void OnResume() override {
        UIBase::OnResume();
        note("Resume");
    }
    void OnPause() override {
        UIBase::OnPause();
        note("Pause");
    }
    void OnExit() override {
        UIBase::OnExit();
        note("Exit");
    }
    // Notes only the number of parameters: two values give "Init 2 UITest".
    void Init(const std::vector<std::any>& param) override { note("Init " + std::to_string(param.size())); }

private:
    void note(const std::string& what) { windowJournal().push_back(what + " " + gameObject().name()); }
};

class LayeredUiTest : public apptest::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        TestWindow::Register();
        windowJournal().clear();
    }

    // Replaces the UITest window by a test window of that layer and closing.
    void writeTestWindowTemplate(const std::string& level, const std::string& out, int siblingIndex = 1) {
        // The folder is first a link into the build's resources, and writing through it would
        // change them. It is swapped for an empty folder once; a second call finds a real folder
        // and just overwrites the file.
        if (std::filesystem::is_symlink(resRoot() / "Prefabs"))
            ownFolder("Prefabs");
        writeFile(
            "Prefabs/UI/UITest.json",
            R"({"name": "UITest", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                      "components": [{"type": "Image"}, {"type": "TestWindow", "UIType": "UITest", "UILevelType": ")" +
                level + R"(", "UIOutType": ")" + out + R"(", "SiblingIndex": )" +
                std::to_string(siblingIndex) + "}]}");
    }

    // Starts the engine and builds the layout; the manager of that layout.
    UIManager* startLayout() {
        startEngine();
        // The layout template brings its own UIManager, so Instance() below is the manager of this
        // layout.
        layout = app().engine().instantiateTemplate("Scenes/UIRoot");
        // An ASSERT cannot be used in a function that returns a value, so this one only records
        // the failure and callers assert the returned manager themselves.
        EXPECT_TRUE(layout);
        return UIManager::Instance();
    }

    // A window built by the test (not from a template): a full-rect image and a TestWindow.
    TestWindow* window(const std::string& name, EUILEVELTYPE level, EUIOUTTYPE out, int siblingIndex) {
        // The object starts without a parent, and the manager moves it under its layer when it is
        // shown. Windows made here skip the loading path, so they write no "Enter" into the
        // journal.
        plat::GameObject* go = app().engine().createObject(name);
        go->transform().setAnchorMin({0, 0});
        go->transform().setAnchorMax({1, 1});
        go->addComponent<plat::UiImage>();
        auto* w = go->addComponent<TestWindow>();
        // Layer, closing and index must be set before OnGetUIObject, which places the window by
        // them.
        w->UILevelType = level;
        w->UIOutType = out;
        w->SiblingIndex = siblingIndex;
        return w;
    }

    // Needs startLayout to have run, since it searches below the layout object; null when there is
    // no such child.
    plat::GameObject* layer(const char* name) const { return layout->findChild(name); }

    static std::vector<std::string> names(const std::vector<UIBase*>& windows) {
        std::vector<std::string> out;
        for (UIBase* w : windows)
            out.push_back(w->gameObject().name());
        return out;
    }
    static std::vector<std::string> childNames(const plat::GameObject* parent) {
        std::vector<std::string> out;
        for (size_t i = 0; i < parent->childCount(); ++i)
            out.push_back(parent->child(i)->name());
        return out;
    }

    // Belongs to the engine; null until startLayout, and invalid once a test destroys it.
    plat::GameObject* layout = nullptr;
};

TEST_F(LayeredUiTest, TheLayoutMapsItsFiveLayersAndItsCamera) {
    UIManager* manager = startLayout();
    ASSERT_TRUE(manager);
    ASSERT_TRUE(manager->UIRoot);
    EXPECT_EQ(manager->UICamera(), layer("UICamera"));
    // Pairs each layer type with the object that must hold its windows; the names come from the
    // layout, not from the type names.
    const std::pair<EUILEVELTYPE, const char*> layers[] = {{EUILEVELTYPE::Hide, "HideRoot"},
                                                           {EUILEVELTYPE::Main, "MainRoot"},
                                                           {EUILEVELTYPE::Middle, "MiddleRoot"},
                                                           {EUILEVELTYPE::Pop, "PopRoot"},
                                                           {EUILEVELTYPE::Tip, "TipRoot"}};
    for (const auto& [level, name] : layers)
        EXPECT_EQ(manager->UIRoot->LayerParent(level), layer(name)) << name;
    EXPECT_FALSE(manager->GetHandleAbleUI());
    EXPECT_FALSE(manager->CurrentUI());

    app().engine().destroy(layout);
    // The destruction completes in the step, and only then is the instance checked.
    app().step();
    EXPECT_FALSE(UIManager::Instance()) << "a destroyed manager is no instance";
}

TEST_F(LayeredUiTest, TheTestWindowOpensWithItsTitleClosesFromItsButtonAndReopensAsTheSameObject) {
    UIManager* manager = startLayout();
    ASSERT_TRUE(manager);
    // Stays 0 for the whole test: the first opening passes no call-back, and the later one that
    // does finds the window already loaded.
    int newlyLoaded = 0;
    manager->OpenUI(EUITYPE::UITest, std::vector<std::any>{std::string("Hello")});
    auto* window = dynamic_cast<UITest*>(manager->LoadedUI(EUITYPE::UITest));
    ASSERT_TRUE(window);
    plat::GameObject& go = window->gameObject();
    EXPECT_EQ(go.name(), "UITest");
    EXPECT_EQ(go.parent(), layer("MainRoot"));
    EXPECT_EQ(window->title->text(), "Hello");
    EXPECT_EQ(manager->CurrentUI(), window);
    EXPECT_TRUE(window->HandleAble());
    // The size is read after a frame, and the full 1080 by 1920 shows that the window stretches
    // with its layer.
    app().step();
    EXPECT_EQ(go.transform().worldBounds(), (plat::Rectf{0, 0, 1080, 1920})) << "the window fills its layer";

    // Closes through a real tap at the middle of the button, so hit testing and the button's
    // wiring are covered as well as the manager.
    app().tap(HeadlessApp::centreOf(window->closeButton->gameObject()));
    EXPECT_EQ(go.parent(), layer("HideRoot")) << "UITest is parked when it closes";
    EXPECT_FALSE(go.activeInHierarchy());
    EXPECT_FALSE(manager->CurrentUI());
    EXPECT_FALSE(window->HandleAble());

    manager->OpenUI(EUITYPE::UITest, [&](UIBase*) { ++newlyLoaded; });
    EXPECT_EQ(manager->LoadedUI(EUITYPE::UITest), window);
    EXPECT_EQ(go.parent(), layer("MainRoot"));
    EXPECT_TRUE(go.activeInHierarchy());
    EXPECT_EQ(manager->CurrentUI(), window);
    EXPECT_EQ(newlyLoaded, 0) << "the call-back is for a newly loaded window only";
    // The window is open and loaded, so the new title is not delivered and "Hello" stays.
    manager->OpenUI(EUITYPE::UITest, std::vector<std::any>{std::string("Again")});
    EXPECT_EQ(window->title->text(), "Hello") << "a loaded window gets no Init message";
}

TEST_F(LayeredUiTest, APopWindowTakesInputFromTheMainWindowUntilItCloses) {
    writeTestWindowTemplate("Main", "Hide");
    UIManager* manager = startLayout();
    ASSERT_TRUE(manager);
    manager->OpenUI(EUITYPE::UITest, std::vector<std::any>{1, 2});
    UIBase* main = manager->LoadedUI(EUITYPE::UITest);
    ASSERT_TRUE(main);
    // A newly loaded window is entered, then resumed, and gets its parameters last, so Init can
    // rely on what OnEnter has set up.
    EXPECT_EQ(windowJournal(), (std::vector<std::string>{"Enter UITest", "Resume UITest", "Init 2 UITest"}));

    windowJournal().clear();
    TestWindow* pop = window("Pop", EUILEVELTYPE::Pop, EUIOUTTYPE::Destroy, 1);
    manager->OnGetUIObject(pop);
    EXPECT_EQ(pop->gameObject().parent(), layer("PopRoot"));
    // The window losing input is paused before the new one is resumed, so the two are never both
    // active for input.
    EXPECT_EQ(windowJournal(), (std::vector<std::string>{"Pause UITest", "Resume Pop"}));
    EXPECT_EQ(manager->CurrentUI(), pop);
    EXPECT_EQ(manager->GetHandleAbleUI(), pop);
    EXPECT_TRUE(pop->HandleAble());
    EXPECT_FALSE(main->HandleAble());

    windowJournal().clear();
    manager->OnGetUIObject(pop);
    manager->OpenUI(EUITYPE::UITest);
    EXPECT_TRUE(windowJournal().empty()) << "showing open windows again changes nothing";

    // Kept because the window pointer must not be used after the step below; the reference then
    // reads as empty.
    const plat::Ref<plat::GameObject> popObject(&pop->gameObject());
    manager->CloseUI(pop);
    // Input goes back to the main window before the closed one gets its Exit, so the order is
    // Pause, Resume, Exit.
    EXPECT_EQ(windowJournal(), (std::vector<std::string>{"Pause Pop", "Resume UITest", "Exit Pop"}));
    EXPECT_EQ(manager->CurrentUI(), main);
    EXPECT_TRUE(main->HandleAble());
    app().step();
    EXPECT_FALSE(popObject) << "a Destroy window is gone after closing";
}

TEST_F(LayeredUiTest, TheHighestLayerWithAWindowHandlesInput) {
    UIManager* manager = startLayout();
    ASSERT_TRUE(manager);
    // Shown bottom-up and top-down, the input window is always the one of the highest layer.
    const std::vector<EUILEVELTYPE> order = {EUILEVELTYPE::Middle, EUILEVELTYPE::Tip, EUILEVELTYPE::Hide,
                                             EUILEVELTYPE::Pop, EUILEVELTYPE::Main};
    std::map<EUILEVELTYPE, TestWindow*> windows;
    for (EUILEVELTYPE level : order) {
        // Each window is named after its layer, and all are destroyed on closing.
        windows[level] = window(UILevelTypeName(level), level, EUIOUTTYPE::Destroy, 1);
        manager->OnGetUIObject(windows[level]);
    }
    EXPECT_EQ(manager->CurrentUI(), windows[EUILEVELTYPE::Tip]);
    // Closing the current window each time walks down the layers: Tip, Pop, Middle, Main, Hide. A
    // window shown in the Hide layer can therefore handle input too, but only when no other layer
    // has one.
    for (EUILEVELTYPE next :
         {EUILEVELTYPE::Pop, EUILEVELTYPE::Middle, EUILEVELTYPE::Main, EUILEVELTYPE::Hide}) {
        manager->CloseUI(manager->CurrentUI());
        EXPECT_EQ(manager->CurrentUI(), windows[next]) << UILevelTypeName(next);
        EXPECT_TRUE(windows[next]->HandleAble());
    }
    manager->CloseUI(manager->CurrentUI());
    EXPECT_FALSE(manager->CurrentUI());
}

// One way of closing and what must follow from it; the text in out goes straight into the window
// template.
struct CloseCase {
    const char* out;
    bool sameObjectAfterReopen;
    const char* parentAfterClose; // none: destroyed
};

// Runs the same closing test once per CloseCase, on top of the layout helpers.
class LayeredUiCloseTest : public LayeredUiTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(LayeredUiCloseTest, ClosingHidesOrDestroysAsTheWindowSays) {
    const CloseCase& c = GetParam();
    writeTestWindowTemplate("Main", c.out);
    UIManager* manager = startLayout();
    ASSERT_TRUE(manager);
    int loads = 0;
    manager->OpenUI(EUITYPE::UITest, [&](UIBase*) { ++loads; });
    // Tracks the window without keeping it alive, so the test can ask after the frame whether it
    // still exists.
    const plat::Ref<UIBase> first(manager->LoadedUI(EUITYPE::UITest));
    ASSERT_TRUE(first);
    windowJournal().clear();

    manager->CloseUI(EUITYPE::UITest);
    // Both kinds of closing give the window the same two calls; they differ only in what becomes
    // of its object.
    EXPECT_EQ(windowJournal(), (std::vector<std::string>{"Pause UITest", "Exit UITest"}));
    EXPECT_FALSE(manager->CurrentUI());
    // A destroyed window disappears only with the frame, so its fate is checked after this step.
    app().step();
    if (c.parentAfterClose) {
        ASSERT_TRUE(first);
        EXPECT_EQ(first->gameObject().parent(), layer(c.parentAfterClose));
        EXPECT_EQ(manager->LoadedUI(EUITYPE::UITest), first.get());
    } else {
        EXPECT_FALSE(first) << "destroyed at the end of the frame";
        EXPECT_FALSE(manager->LoadedUI(EUITYPE::UITest));
    }

    windowJournal().clear();
    manager->OpenUI(EUITYPE::UITest, [&](UIBase*) { ++loads; });
    UIBase* again = manager->LoadedUI(EUITYPE::UITest);
    ASSERT_TRUE(again);
    EXPECT_EQ(again == first.get(), c.sameObjectAfterReopen);
    // The counter stands at 1 from the first opening. A parked window is reused and leaves it
    // there, while a destroyed one has to be loaded again and makes it 2.
    EXPECT_EQ(loads, c.sameObjectAfterReopen ? 1 : 2);
    // Enter belongs to loading: the parked window was entered earlier and is only resumed, the new
    // object gets both calls.
    const std::vector<std::string> reopened = c.sameObjectAfterReopen
                                                  ? std::vector<std::string>{"Resume UITest"}
                                                  : std::vector<std::string>{"Enter UITest", "Resume UITest"};
    EXPECT_EQ(windowJournal(), reopened);
    EXPECT_EQ(again->gameObject().parent(), layer("MainRoot"));
    EXPECT_EQ(manager->CurrentUI(), again);
}

INSTANTIATE_TEST_SUITE_P(OutTypes, LayeredUiCloseTest,
                         ::testing::Values(CloseCase{"Hide", true, "HideRoot"},
                                           CloseCase{"Destroy", false, nullptr}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) {
                             // Uses the closing type as the test name suffix, so a failure reads
                             // as Hide or Destroy instead of an index.
                             return std::string(info.param.out);
                         });

TEST_F(LayeredUiTest, ClosingAWindowThatIsNotOpenOnlyWarns) {
    writeTestWindowTemplate("Main", "Hide");
    UIManager* manager = startLayout();
    ASSERT_TRUE(manager);
    manager->OpenUI(EUITYPE::UITest);
    manager->CloseUI(EUITYPE::UITest);
    windowJournal().clear();
    // The window is still loaded but no longer visible, so the second closing finds it, warns and
    // calls nothing on it.
    manager->CloseUI(EUITYPE::UITest);
    EXPECT_TRUE(
        app().log().contains(plat::LogLevel::Warning, "RemoveVisibleUIObj UITest not in VisibleList"));
    EXPECT_TRUE(windowJournal().empty()) << "a parked window is not exited twice";

    // Never shown to the manager, so it is in no visible list, although it is a live window with a
    // valid layer.
    TestWindow* stranger = window("Stranger", EUILEVELTYPE::Pop, EUIOUTTYPE::Destroy, 1);
    manager->CloseUI(stranger);
    EXPECT_TRUE(
        app().log().contains(plat::LogLevel::Warning, "RemoveVisibleUIObj Stranger not in VisibleList"));
    // A null window must be accepted without a crash.
    manager->CloseUI(nullptr);
    app().step();
}

TEST_F(LayeredUiTest, WithinALayerTheTopDrawnWindowHandlesInput) {
    UIManager* manager = startLayout();
    ASSERT_TRUE(manager);
    // Shown in this order; "b2" comes after "b" with the same index.
    const std::pair<const char*, int> shown[] = {{"a", 1}, {"c", 3}, {"b", 2}, {"b2", 2}};
    // Going by index, "c" is placed after "a", then "b" goes between them. "b2" has the index of
    // "b" and is put before it, so it is drawn underneath.
    for (const auto& [name, index] : shown)
        manager->OnGetUIObject(window(name, EUILEVELTYPE::Main, EUIOUTTYPE::Destroy, index));
    EXPECT_EQ(childNames(layer("MainRoot")), (std::vector<std::string>{"a", "b2", "b", "c"}))
        << "drawing order";
    // The visible list runs from the top drawn window to the lowest, the reverse of the child
    // order, so its first entry is the input window.
    EXPECT_EQ(names(manager->VisibleUI(EUILEVELTYPE::Main)), (std::vector<std::string>{"c", "b", "b2", "a"}));
    EXPECT_EQ(manager->CurrentUI()->gameObject().name(), "c");
    // The point is the centre of the 1080 by 1920 screen, which all four full-size windows cover,
    // so only the drawing order decides the hit.
    EXPECT_EQ(app().engine().raycast({540, 960}), &manager->CurrentUI()->gameObject())
        << "the input window is the one a tap reaches";

    manager->CloseUI(manager->CurrentUI());
    EXPECT_EQ(manager->CurrentUI()->gameObject().name(), "b");
    // Lets the destroyed "c" leave the scene, as it would otherwise still lie over "b" for the hit
    // test.
    app().step();
    EXPECT_EQ(app().engine().raycast({540, 960}), &manager->CurrentUI()->gameObject());

    UIBase* b = manager->CurrentUI();
    // Shows "b" again with index 1. "a" has that index already, and the window shown later goes
    // before its equals, so "b" becomes child 0.
    manager->UIRoot->ShowUI(b, 1);
    EXPECT_EQ(b->SiblingIndex, 1);
    EXPECT_EQ(layer("MainRoot")->child(0), &b->gameObject());
}

TEST_F(LayeredUiTest, BrokenLayoutsAndTemplatesAreLoggedAndNothingOpens) {
    startEngine();
    // A layout without a camera maps no layer: windows go under the root object itself.
    plat::GameObject* root = app().engine().createObject("Bare");
    // The object stays inactive while it is put together, so that the manager's UIRoot field is
    // set by the time it becomes active.
    root->setActive(false);
    root->addComponent<plat::Canvas>();
    // A child with a proper layer name, to show that it is not used when the camera is missing:
    // the window below lands under the root.
    app().engine().createObject("MainRoot", root);
    auto* uiRoot = root->addComponent<UIRoot>();
    auto* manager = root->addComponent<UIManager>();
    manager->UIRoot = uiRoot;
    root->setActive(true);
    EXPECT_TRUE(app().log().contains(plat::LogLevel::Error, "找不到UI相机"));
    EXPECT_FALSE(manager->UICamera());
    TestWindow* w = window("w", EUILEVELTYPE::Main, EUIOUTTYPE::Hide, 1);
    manager->OnGetUIObject(w);
    EXPECT_EQ(w->gameObject().parent(), root);
    EXPECT_EQ(manager->CurrentUI(), w);

    // A window object on its way out is not shown.
    TestWindow* going = window("going", EUILEVELTYPE::Pop, EUIOUTTYPE::Hide, 1);
    // The object is marked for destruction but remains until the next step, so the pointer passed
    // on is still valid while the manager must refuse it.
    app().engine().destroy(&going->gameObject());
    manager->OnGetUIObject(going);
    EXPECT_TRUE(app().log().contains(plat::LogLevel::Error, "不存在的UI类型:Pop"));
    EXPECT_EQ(manager->CurrentUI(), w);
    app().step();

    // A missing window template, then one without a window component.
    if (std::filesystem::is_symlink(resRoot() / "Prefabs"))
        ownFolder("Prefabs");
    // The folder is now an empty one of the test's own, so no template can be found.
    manager->OpenUI(EUITYPE::UITest);
    EXPECT_TRUE(
        app().log().contains(plat::LogLevel::Error, "UIManager: no window template Prefabs/UI/UITest"));
    writeFile("Prefabs/UI/UITest.json", R"({"name": "UITest", "components": [{"type": "Image"}]})");
    // The same path has just been tried, so the cache is emptied to have the new file read from
    // disk.
    app().engine().clearTemplateCache();
    manager->OpenUI(EUITYPE::UITest);
    EXPECT_TRUE(app().log().contains(plat::LogLevel::Error, "carries no window component"));
    // A template without a window component must not be registered as loaded, and the window shown
    // before keeps the input.
    EXPECT_FALSE(manager->LoadedUI(EUITYPE::UITest));
    EXPECT_EQ(manager->CurrentUI(), w);
    app().step();
}

TEST(UILayerTypes, NamesAndTemplatePaths) {
    EXPECT_EQ(UITemplatePath(EUITYPE::UITest), "Prefabs/UI/UITest");
    // Each layer name must parse back to its own value, so the names written in templates and the
    // enum stay in step.
    for (EUILEVELTYPE level :
         {EUILEVELTYPE::Hide, EUILEVELTYPE::Main, EUILEVELTYPE::Middle, EUILEVELTYPE::Pop, EUILEVELTYPE::Tip})
        EXPECT_EQ(ParseUILevelType(UILevelTypeName(level)), level);
    EXPECT_EQ(ParseUIOutType("Hide"), EUIOUTTYPE::Hide);
    // An unknown name gives an empty result instead of falling back to some layer.
    EXPECT_FALSE(ParseUILevelType("Top"));
    // A value outside the enumerators has the empty name.
    EXPECT_EQ(UILevelTypeName(static_cast<EUILEVELTYPE>(7)), "");
}

} // namespace
