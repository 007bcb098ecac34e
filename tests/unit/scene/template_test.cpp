// Templates and resources: building a tree with references, caching, and bad input.
#include <filesystem>
#include <fstream>

#include "scene_test_support.h"

using namespace plat;
using scenetest::Recorder;

namespace {

class Templates : public scenetest::SceneTest {
protected:
    // The resource root is shared by the whole process, so the old value is saved in the
    // initialiser list, before the body replaces it. Registering Recorder lets the JSON files name
    // it as "TestRecorder".
    Templates() : previousRoot_(Resources::root()) {
        Resources::setRoot(std::string(TINTORA_TEST_DATA_DIR) + "/templates");
        ComponentRegistry::add<Recorder>("TestRecorder");
    }
    // Puts the root back for tests that run later in the same process, including after a test that
    // set a root of its own.
    ~Templates() override { Resources::setRoot(previousRoot_); }

    std::string previousRoot_;
};

TEST_F(Templates, BuildsTheTreeWithRectsPropertiesAndReferences) {
    GameObject* canvas = make("Canvas");
    canvas->addComponent<Canvas>();
    log.clear();
    GameObject* panel = engine.instantiateTemplate("Panels/ListPanel", canvas);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parent(), canvas);
    EXPECT_EQ(panel->name(), "ListPanel");

    GameObject* content = panel->findChild("Viewport/Content");
    ASSERT_NE(content, nullptr);
    // Stretched panel on a 1080 × 1920 canvas, viewport inset 20 all round, content a
    // 600-high strip hanging 10 below the viewport's top.
    auto c = content->transform().worldCorners();
    // Corner 0 is the bottom left and corner 2 the top right. The strip spans 20..1060 across; its
    // top is 1920 - 20 - 10 = 1890 and its bottom 1290.
    EXPECT_FLOAT_EQ(c[0].x, 20);
    EXPECT_FLOAT_EQ(c[2].x, 1060);
    EXPECT_FLOAT_EQ(c[2].y, 1920 - 20 - 10);
    EXPECT_FLOAT_EQ(c[0].y, 1920 - 20 - 10 - 600);
    EXPECT_FLOAT_EQ(content->transform().localZ(), 2);

    // References work in both directions: the panel's recorder names an object deeper in the tree,
    // and the one on "Self" names the root above it. Both need the complete tree before they can
    // be resolved.
    EXPECT_EQ(panel->getComponent<Recorder>()->target.get(), content);
    EXPECT_EQ(panel->findChild("Self")->getComponent<Recorder>()->target.get(), panel);
    EXPECT_FLOAT_EQ(panel->getComponent<CanvasGroup>()->alpha(), 0.5f);
    EXPECT_FALSE(panel->getComponent<CanvasGroup>()->interactable());
    Graphic* viewportGraphic = panel->findChild("Viewport")->getComponent<Graphic>();
    EXPECT_EQ(viewportGraphic->color32(), (Color32{255, 0, 0, 128}));
    EXPECT_FALSE(viewportGraphic->raycastTarget());
    EXPECT_EQ(content->getComponent<Graphic>()->color(), (ColorF{0, 0.5f, 1, 1}));
    GameObject* hidden = panel->findChild("Hidden");
    EXPECT_FALSE(hidden->activeSelf());
    EXPECT_FALSE(hidden->getComponent<Recorder>()->enabled());

    // awake of the active objects only, after the whole tree was built.
    EXPECT_EQ(log.only("awake"), (std::vector<std::string>{"ListPanel:awake", "Self:awake"}));
    // 1500 lies within the strip's 1290..1890. At 200 the point is still inside the viewport, but
    // that graphic is no raycast target, so nothing is hit.
    EXPECT_EQ(engine.raycast({540, 1500}), content); // inside the mask and the content
    EXPECT_EQ(engine.raycast({540, 200}), nullptr);  // below the content strip
}

// The file is rewritten between two builds. The second build still gives "First" because the
// parsed document is reused, and the new text shows up once the cache is cleared.
TEST_F(Templates, ParsedDocumentsAreCachedPerEngine) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running side by side out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("tintora-templates-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Resources::setRoot(dir.string());
    // The temporary stream is destroyed at the end of the statement, so the text is flushed and
    // the file closed before the template is read.
    std::ofstream(dir / "T.json") << R"({"name": "First"})";
    GameObject* a = engine.instantiateTemplate("T");
    std::ofstream(dir / "T.json") << R"({"name": "Second"})";
    GameObject* b = engine.instantiateTemplate("T");
    engine.clearTemplateCache();
    GameObject* c = engine.instantiateTemplate("T");
    // Removed before the assertions, since a failing ASSERT returns from the test and would leave
    // the folder behind.
    fs::remove_all(dir);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->name(), "First");
    EXPECT_EQ(b->name(), "First");
    EXPECT_EQ(c->name(), "Second");
    EXPECT_NE(a, b);
}

struct BadTemplate {
    const char* path;
    const char* problem; // part of the error line
};

// Each case must return null, log an error naming the template, and leave the scene as it was.
// Some fail deep in the tree, such as the unknown type on 'Root/Child', when part of it has
// already been described.
TEST_F(Templates, BadTemplatesLogTheResourceAndProblemAndLeaveNothing) {
    const BadTemplate cases[] = {
        {"Bad/Missing", "resource not found"},
        {"Bad/Malformed", "malformed JSON"},
        {"Bad/NotAnObject", "must be a JSON object"},
        {"Bad/UnknownType", "object 'Root/Child': unknown component type 'NoSuchComponent'"},
        {"Bad/DanglingReference", "\"@Viewport/Nothing\" names no object"},
        {"Bad/MissingName", "object 'Root': an object node needs a \"name\""},
        {"Bad/BadRect", "rect \"pivot\" must be [x, y]"},
        {"Bad/BadProperty", "\"color\" must be"},
        {"Bad/WrongPropertyType", "Canvas on 'Root'"},
        {"../outside", "refused"},
    };
    GameObject* parent = make("parent");
    for (const auto& k : cases) {
        SCOPED_TRACE(k.path);
        // A new capture for each case, so a message logged by an earlier one cannot satisfy the
        // checks.
        LogCapture capture;
        log.clear();
        EXPECT_EQ(engine.instantiateTemplate(k.path, parent), nullptr);
        EXPECT_TRUE(capture.contains(LogLevel::Error, std::string("template '") + k.path + "'"));
        EXPECT_TRUE(capture.contains(k.problem))
            << (capture.lines().empty() ? "" : capture.lines().back().text);
        EXPECT_EQ(parent->childCount(), 0u);
        // The one root is the parent made above; a higher count would mean that a half-built tree
        // had stayed behind.
        EXPECT_EQ(engine.rootCount(), 1u);
        EXPECT_TRUE(log.lines.empty()) << "no hook may run on a failed tree";
    }
}

TEST_F(Templates, ResourcesFindFilesWithoutTheirExtension) {
    EXPECT_EQ(Resources::loadText("Texts/notes"), "first line\nsecond line\n");
    EXPECT_EQ(Resources::loadText("Texts/table"), "{\"only\":\"json\"}");  // .json before .csv
    EXPECT_EQ(Resources::loadText("Texts/table.csv"), "key,value\na,1\n"); // an explicit extension
    // The 23 bytes are the two lines with their newlines, 11 + 12.
    auto bytes = Resources::loadBytes("Texts/notes", {".txt"});
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->size(), 23u);
    EXPECT_EQ(Resources::loadText("Texts/missing"), std::nullopt);
    // Just the extensions passed in are tried, so the existing .txt file is not found.
    EXPECT_EQ(Resources::loadBytes("Texts/notes", {".png"}), std::nullopt);
    EXPECT_EQ(Resources::findFile("Texts", {}), std::nullopt); // a folder is not a resource
    LogCapture capture;
    // An absolute path and a path climbing out with ".." both yield nothing. The log check below
    // is met by a warning from either of them.
    EXPECT_EQ(Resources::loadText("/etc/passwd"), std::nullopt);
    EXPECT_EQ(Resources::loadText("Texts/../../x"), std::nullopt);
    EXPECT_TRUE(capture.contains(LogLevel::Warning, "refused"));
}

} // namespace
