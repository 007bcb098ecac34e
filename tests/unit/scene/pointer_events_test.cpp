// Pointer events through the headless app: routing up the hierarchy, click, drag
// threshold, press stolen by a drag, exit, cancel and two fingers.
#include "headless/headless_app.h"
#include "scene_test_support.h"

using namespace plat;
using Lines = std::vector<std::string>;

namespace {

// Sink that note() writes to. Each test's fixture points it at its own list; while it is null,
// note() drops the event.
Lines* events = nullptr;

// Builds lines such as "button:down#0" from the object name, the event and the pointer id. Tests
// compare whole lists of them, so a missing, repeated or reordered event fails.
void note(Component& c, const std::string& what, const PointerEventData& e) {
    if (events)
        events->push_back(c.gameObject().name() + ":" + what + "#" + std::to_string(e.pointerId));
}

class Clickable : public Behaviour,
                  public PointerDownHandler,
                  public PointerUpHandler,
                  public PointerClickHandler {
public:
    void onPointerDown(PointerEventData& e) override { note(*this, "down", e); }
    void onPointerUp(PointerEventData& e) override { note(*this, "up", e); }
    void onPointerClick(PointerEventData& e) override { note(*this, "click", e); }
};

// Has no down or up handler, so a press on it shows that a click handler alone can be pressed.
class ClickOnly : public Behaviour, public PointerClickHandler {
public:
    void onPointerClick(PointerEventData& e) override { note(*this, "click", e); }
};

// Takes the drag events but neither down nor click, so a press on it journals "potential" first
// and a release without a drag adds no line.
class Draggable : public Behaviour,
                  public InitializePotentialDragHandler,
                  public BeginDragHandler,
                  public DragHandler,
                  public EndDragHandler {
public:
    // Sum of the deltas of every onDrag call. Nothing resets it, so a second drag on the same
    // object would add to the first.
    Vec2f moved;
    void onInitializePotentialDrag(PointerEventData& e) override { note(*this, "potential", e); }
    void onBeginDrag(PointerEventData& e) override {
        note(*this, "begin", e);
        startedAt = e.position;
    }
    void onDrag(PointerEventData& e) override {
        // Added before the journal check, so each drag counts towards the distance even when its
        // line is suppressed.
        moved += e.delta;
        // The text built here has to match the format of note(). If the two drifted apart, the
        // comparison would fail each time and every drag would get its own line.
        if (events && (events->empty() ||
                       events->back() != gameObject().name() + ":drag#" + std::to_string(e.pointerId)))
            note(*this, "drag", e); // one line per run of drags
    }
    void onEndDrag(PointerEventData& e) override { note(*this, "end", e); }
    Vec2f startedAt;
};

class Exitable : public Behaviour, public PointerExitHandler {
public:
    void onPointerExit(PointerEventData& e) override { note(*this, "exit", e); }
};

class PointerEvents : public ::testing::Test {
protected:
    PointerEvents() { events = &lines; }
    // Runs before the members are destroyed, so handlers called while the app shuts down find a
    // null sink and write nothing.
    ~PointerEvents() override { events = nullptr; }

    // A 1080 × 1920 canvas at scale 1 holding raycast-target boxes.
    GameObject* box(const std::string& name, GameObject* parent, Vec2f centre, float size) {
        // A null parent means the canvas. The centre is in canvas coordinates whatever the parent
        // is: an item at (500, 500) inside a list at (500, 500) sits in the middle of that list.
        GameObject* o = app.engine().createObject(name, parent ? parent : root);
        RectTransform& t = o->transform();
        // With both anchors on the same corner the size delta is the whole size, so a box does not
        // depend on how large its parent is.
        t.setAnchorMin({0, 0});
        t.setAnchorMax({0, 0});
        t.setSizeDelta({size, size});
        t.setPosition({centre.x, centre.y, 0});
        o->addComponent<Graphic>();
        return o;
    }
    // Runs after the constructor and before the test body, so box() can rely on root being set.
    void SetUp() override {
        root = app.engine().createObject("Canvas");
        root->addComponent<Canvas>();
    }

    // Declared before app and therefore destroyed after it.
    Lines lines;
    tintora::test::HeadlessApp app;
    GameObject* root = nullptr;
};

// The raycast hits the icon, which handles nothing, and the search goes up to the button. All
// three events then name the button, not the object that was hit.
TEST_F(PointerEvents, TapClicksTheNearestHandlerUpTheHierarchy) {
    GameObject* button = box("button", nullptr, {300, 300}, 200);
    box("icon", button, {300, 300}, 50); // the hit; it has no handlers itself
    button->addComponent<Clickable>();
    app.tap({300, 300});
    EXPECT_EQ(lines, (Lines{"button:down#0", "button:up#0", "button:click#0"}));

    lines.clear();
    app.tap({900, 900}); // nothing there
    EXPECT_TRUE(lines.empty());
}

// One press resolves to two receivers: the item is nearest for the click, while the drag search
// passes over it and ends at the list. Neither has a down handler, hence no "down" or "up" line.
TEST_F(PointerEvents, EachEventKindFindsItsOwnNearestHandler) {
    GameObject* list = box("list", nullptr, {500, 500}, 600);
    GameObject* item = box("item", list, {500, 500}, 100);
    list->addComponent<Draggable>();
    item->addComponent<ClickOnly>();
    app.tap({500, 500});
    EXPECT_EQ(lines, (Lines{"list:potential#0", "item:click#0"})); // press went to the click handler
}

TEST_F(PointerEvents, DragBeginsAtTheThresholdAndStealsTheClick) {
    GameObject* list = box("list", nullptr, {500, 500}, 600);
    GameObject* item = box("item", list, {500, 500}, 100);
    auto* drag = list->addComponent<Draggable>();
    item->addComponent<Clickable>();

    // Below the threshold (9 px): still a click.
    app.drag({500, 500}, {509, 500}, 3);
    EXPECT_EQ(lines, (Lines{"item:down#0", "list:potential#0", "item:up#0", "item:click#0"}));

    // Past the threshold: begin-drag, the pressed item gets up and no click.
    lines.clear();
    // Three moves of 10 px each: 510, 520, 530. The first lands exactly on the threshold and
    // already begins the drag, so the limit is inclusive.
    app.drag({500, 500}, {530, 500}, 3);
    // The item's "up" comes between "begin" and the first "drag": the press is taken away as the
    // drag starts, not when the finger lifts. The three drags collapse into one line.
    EXPECT_EQ(lines, (Lines{"item:down#0", "list:potential#0", "list:begin#0", "item:up#0", "list:drag#0",
                            "list:end#0"}));
    EXPECT_FLOAT_EQ(drag->startedAt.x, 510); // the first move reaching 10 px
    EXPECT_FLOAT_EQ(drag->moved.x, 30);      // that move is delivered as a drag too
}

// The release goes to the object that was pressed. Here b lies under the finger at the end but
// gets neither "up" nor "click", because the press did not start on it.
TEST_F(PointerEvents, ReleasingOverAnotherObjectIsNoClick) {
    GameObject* a = box("a", nullptr, {200, 200}, 100);
    GameObject* b = box("b", nullptr, {600, 600}, 100);
    a->addComponent<Clickable>();
    b->addComponent<Clickable>();
    app.press({200, 200});
    app.step();
    app.move({600, 600});
    app.step();
    app.release();
    app.step();
    EXPECT_EQ(lines, (Lines{"a:down#0", "a:up#0"}));
}

// The child covers 250..350 and the panel 100..500, so (450, 450) leaves the child while staying
// on the panel. Lifting the finger then counts as leaving whatever it was still over.
TEST_F(PointerEvents, ExitWhenThePointerLeavesOrTheFingerLifts) {
    GameObject* panel = box("panel", nullptr, {300, 300}, 400);
    GameObject* child = box("child", panel, {300, 300}, 100);
    panel->addComponent<Exitable>();
    child->addComponent<Exitable>();
    app.press({300, 300});
    app.step();
    app.move({450, 450}); // off the child, still on the panel
    app.step();
    EXPECT_EQ(lines, (Lines{"child:exit#0"}));
    app.release();
    app.step();
    EXPECT_EQ(lines, (Lines{"child:exit#0", "panel:exit#0"}));
}

// The pressed object still gets its "up", so it can drop its pressed state, but a cancel never
// turns into a click even though the finger did not move.
TEST_F(PointerEvents, CanceledTouchReleasesWithoutClick) {
    box("b", nullptr, {300, 300}, 100)->addComponent<Clickable>();
    app.press({300, 300});
    app.step();
    app.input().cancelTouch(0);
    app.step();
    EXPECT_EQ(lines, (Lines{"b:down#0", "b:up#0"}));
}

// The second finger lifts first, and each pointer keeps its own press: releasing #1 clicks the
// right box and leaves the left one held until #0 goes up.
TEST_F(PointerEvents, TwoFingersAreSeparatePointers) {
    box("left", nullptr, {200, 200}, 100)->addComponent<Clickable>();
    box("right", nullptr, {800, 200}, 100)->addComponent<Clickable>();
    // Both presses arrive before a single step, and their "down" events come in the order they
    // were made.
    app.press({200, 200}, 0);
    app.press({800, 200}, 1);
    app.step();
    app.release(1);
    app.step();
    app.release(0);
    app.step();
    EXPECT_EQ(lines, (Lines{"left:down#0", "right:down#1", "right:up#1", "right:click#1", "left:up#0",
                            "left:click#0"}));
}

// The mouse shares id 0 with the first finger and gives the same three lines as a tap.
TEST_F(PointerEvents, MouseIsPointerZero) {
    box("b", nullptr, {300, 300}, 100)->addComponent<Clickable>();
    app.input().moveMouse({300, 300});
    app.input().pressMouse();
    app.step();
    app.input().releaseMouse();
    app.step();
    EXPECT_EQ(lines, (Lines{"b:down#0", "b:up#0", "b:click#0"}));
}

// The dragged object is destroyed between two frames while the finger is still down. The later
// move and release must find no receiver, so the journal ends at "drag" without an "end".
TEST_F(PointerEvents, HandlerDestroyingItsTargetMidGestureIsSafe) {
    GameObject* list = box("list", nullptr, {500, 500}, 600);
    auto* drag = list->addComponent<Draggable>();
    (void)drag;
    app.press({500, 500});
    app.step();
    // A single move of 60 px crosses the threshold, so "begin" and "drag" both come out of the
    // next step.
    app.move({560, 500});
    app.step();
    app.engine().destroy(list);
    app.move({600, 500});
    app.step();
    app.release();
    app.step();
    EXPECT_EQ(app.find("Canvas/list"), nullptr);
    EXPECT_EQ(lines, (Lines{"list:potential#0", "list:begin#0", "list:drag#0"}));
    EXPECT_EQ(app.engine().pointer(0), nullptr); // the finger is gone
}

TEST_F(PointerEvents, DisabledHandlersAndBlockingGroupsTakeNoEvents) {
    GameObject* b = box("b", nullptr, {300, 300}, 100);
    auto* click = b->addComponent<Clickable>();
    // The box stays a raycast target, so the tap still hits it; it is the disabled handler that
    // gets passed over.
    click->setEnabled(false);
    app.tap({300, 300});
    EXPECT_TRUE(lines.empty());
    // Enabled again before the group is added, so the second empty journal can come only from the
    // group.
    click->setEnabled(true);
    root->addComponent<CanvasGroup>()->setBlocksRaycasts(false);
    app.tap({300, 300});
    EXPECT_TRUE(lines.empty());
}

} // namespace
