// Raycasts: canvas order, hierarchy order, canvas groups and rectangular masks.
#include "scene_test_support.h"

using namespace plat;

namespace {

// No test here steps the engine: a raycast has to see changed transforms, flags and groups as soon
// as they are set.
class Raycast : public scenetest::SceneTest {
protected:
    // A root canvas the size of the 1080 × 1920 screen (scale 1).
    GameObject* canvas(const std::string& name, int sortOrder = 0) {
        // Made without a parent, so each canvas is a root and takes part in the ordering by sort
        // order.
        GameObject* c = make(name);
        c->addComponent<Canvas>()->setSortOrder(sortOrder);
        return c;
    }
    // A raycast-target square of `size` canvas units centred at (x, y) from the bottom-left.
    GameObject* box(const std::string& name, GameObject* parent, Vec2f centre, float size = 100) {
        GameObject* o = make(name, parent);
        RectTransform& t = o->transform();
        t.setAnchorMin({0, 0});
        t.setAnchorMax({0, 0});
        t.setSizeDelta({size, size});
        // Set in canvas coordinates, not relative to the parent, so nested boxes can be compared
        // directly by their numbers.
        t.setPosition({centre.x, centre.y, 0});
        o->addComponent<Graphic>();
        return o;
    }
    // Turns a miss into "none", so the tables can hold hits and misses as the same kind of value.
    std::string hitName(Vec2f p) const {
        GameObject* o = engine.raycast(p);
        return o ? o->name() : "none";
    }
};

// Checks the order from strongest to weakest: canvas sort order, then root order, then the
// hierarchy, where children cover their parent and later siblings cover earlier ones with their
// whole subtree.
TEST_F(Raycast, LaterSiblingsChildrenAndHigherCanvasesAreOnTop) {
    GameObject* low = canvas("low", 0);
    GameObject* high = canvas("high", 5);
    GameObject* a = box("a", low, {200, 200}, 200);
    box("a-child", a, {190, 190}, 60); // 160..220
    box("b", low, {300, 300}, 200);    // 200..400: a later sibling over a and its child
    box("top", high, {500, 500}, 100);
    // Created after "top" at the same place, yet it stays below, since its canvas has the lower
    // sort order.
    box("under-top", low, {500, 500}, 100);
    // Equal sort orders: the later root is on top.
    GameObject* again = canvas("again", 5);
    box("again-box", again, {800, 800}, 100);
    // Added after again-box but still under it: the order of the canvases decides, not the order
    // in which the boxes were made.
    box("high-box", high, {800, 800}, 100);

    // For example, (180, 180) is in a (100..300) and a-child but short of b, which starts at 200;
    // (260, 260) is in both a and b, and b wins as the later sibling.
    const std::pair<Vec2f, const char*> cases[] = {
        {{150, 150}, "a"},   {{180, 180}, "a-child"},   {{260, 260}, "b"},      {{380, 380}, "b"},
        {{500, 500}, "top"}, {{800, 800}, "again-box"}, {{1000, 1800}, "none"},
    };
    for (auto [p, want] : cases)
        EXPECT_EQ(hitName(p), want) << "at " << p.x << "," << p.y;

    // Listed from back to front, with the equal sort orders of 5 kept in root order.
    auto canvases = engine.rootCanvases();
    ASSERT_EQ(canvases.size(), 3u);
    EXPECT_EQ(&canvases[0]->gameObject(), low);
    EXPECT_EQ(&canvases[1]->gameObject(), high);
    EXPECT_EQ(&canvases[2]->gameObject(), again);

    // Listed from front to back, the reverse of rootCanvases(). The point (210, 210) lies in all
    // three boxes: b from 200, a-child up to 220 and a up to 300.
    auto all = engine.raycastAll({210, 210});
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->name(), "b");
    EXPECT_EQ(all[1]->name(), "a-child");
    EXPECT_EQ(all[2]->name(), "a");
}

// Each switch is turned back on before the next one is tried, so every step shows one reason for
// skipping the upper box.
TEST_F(Raycast, InactiveDisabledAndNonTargetGraphicsAreSkipped) {
    GameObject* c = canvas("c");
    box("under", c, {100, 100});
    GameObject* over = box("over", c, {100, 100});
    EXPECT_EQ(hitName({100, 100}), "over");
    over->getComponent<Graphic>()->setRaycastTarget(false);
    EXPECT_EQ(hitName({100, 100}), "under");
    over->getComponent<Graphic>()->setRaycastTarget(true);
    over->getComponent<Graphic>()->setEnabled(false);
    EXPECT_EQ(hitName({100, 100}), "under");
    over->getComponent<Graphic>()->setEnabled(true);
    over->setActive(false);
    EXPECT_EQ(hitName({100, 100}), "under");
    // Deactivating the canvas takes out everything below it, so the lower box is no longer hit
    // either.
    c->setActive(false);
    EXPECT_EQ(hitName({100, 100}), "none");
}

TEST_F(Raycast, CanvasGroupsBlockAndCombine) {
    GameObject* c = canvas("c");
    box("under", c, {100, 100});
    GameObject* panel = make("panel", c);
    GameObject* inner = make("inner", panel);
    box("button", inner, {100, 100});
    auto* outerGroup = panel->addComponent<CanvasGroup>();
    auto* innerGroup = inner->addComponent<CanvasGroup>();
    outerGroup->setAlpha(0.5f);
    innerGroup->setAlpha(0.5f);
    GameObject* button = engine.find("c/panel/inner/button");
    // Alphas multiply along the chain of groups: 0.5 × 0.5 = 0.25.
    EXPECT_FLOAT_EQ(CanvasGroup::effectOn(*button).alpha, 0.25f);

    outerGroup->setAlpha(0); // invisible still blocks
    EXPECT_EQ(hitName({100, 100}), "button");
    // The inner group still blocks, but one group in the chain that does not is enough to let the
    // ray through to the box behind.
    outerGroup->setBlocksRaycasts(false);
    EXPECT_EQ(hitName({100, 100}), "under");
    // Cuts the chain at the inner group. The outer alpha of 0 drops out as well, which leaves the
    // inner 0.5 on its own.
    innerGroup->setIgnoreParentGroups(true); // the inner group stops the outer's influence
    EXPECT_EQ(hitName({100, 100}), "button");
    EXPECT_FLOAT_EQ(CanvasGroup::effectOn(*button).alpha, 0.5f);
    innerGroup->setIgnoreParentGroups(false);
    outerGroup->setInteractable(false);
    EXPECT_FALSE(CanvasGroup::effectOn(*button).interactable);
    // The outer group still has blocking and interaction switched off at this point; disabling it
    // lifts both at once.
    outerGroup->setEnabled(false); // a disabled group has no effect
    EXPECT_EQ(hitName({100, 100}), "button");
    EXPECT_TRUE(CanvasGroup::effectOn(*button).interactable);
}

TEST_F(Raycast, MasksClipTheirSubtreeAndNestedMasksIntersect) {
    GameObject* c = canvas("c");
    GameObject* viewport = box("viewport", c, {200, 200}, 200); // 100..300
    // The two mask boxes are taken out of the raycast, so a hit can only be the content and "none"
    // means it was clipped.
    viewport->getComponent<Graphic>()->setRaycastTarget(false);
    viewport->addComponent<RectMask>();
    GameObject* inner = box("inner", viewport, {300, 300}, 200); // 200..400, clipped to 200..300
    inner->getComponent<Graphic>()->setRaycastTarget(false);
    inner->addComponent<RectMask>();
    box("content", inner, {250, 250}, 400); // 50..450 before clipping

    const std::pair<Vec2f, const char*> cases[] = {
        {{250, 250}, "content"}, // inside both masks
        {{150, 150}, "none"},    // inside the outer, outside the inner
        {{350, 350}, "none"},    // inside the inner, outside the outer
        {{420, 420}, "none"},
    };
    for (auto [p, want] : cases)
        EXPECT_EQ(hitName(p), want) << "at " << p.x << "," << p.y;
    // The rectangle is x, y, width and height: 100..300 cut with 200..400 leaves 200..300 on both
    // axes.
    auto clip = RectMask::clipFor(*engine.find("c/viewport/inner/content"));
    ASSERT_TRUE(clip.has_value());
    EXPECT_EQ(*clip, (Rectf{200, 200, 100, 100}));

    // Leaves the inner mask of 200..400 alone in force, so (350, 350), clipped before, now reaches
    // the content.
    viewport->getComponent<RectMask>()->setEnabled(false);
    EXPECT_EQ(hitName({350, 350}), "content");
}

// Half the diagonal of the square is about 70.7. After the 45° turn, (500, 565) is 65 from the
// centre along a diagonal and inside, while (545, 545) has offsets adding up to 90 and is outside.
TEST_F(Raycast, RotatedAndScaledGraphicsHitInTheirOwnSpace) {
    GameObject* c = canvas("c");
    GameObject* o = box("diamond", c, {500, 500}, 100);
    o->transform().setLocalRotation(45);
    EXPECT_EQ(hitName({500, 565}), "diamond"); // a corner of the rotated square reaches ~570
    EXPECT_EQ(hitName({545, 545}), "none");    // the unrotated corner is now outside
    // A scale of zero cannot be inverted, so there is no way to map the point into the graphic's
    // own space.
    o->transform().setLocalScale({0, 0});
    EXPECT_EQ(hitName({500, 500}), "none"); // degenerate: no hit, no crash
}

} // namespace
