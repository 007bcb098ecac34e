/*
 * Checks that pooled objects are reused, parked and counted as callers expect. The fixture writes
 * three small templates, starts an engine and builds a PoolManager on it; each case then spawns
 * objects under one parent and looks at their active flag, their parent and their pool's list.
 * Spawning takes an inactive object or makes a new one, and returning switches it off and moves it
 * under its pool's default parent. Pools are keyed by template path, so the cases reach one
 * through FindPool with the path they spawned from.
 */
#include "app/PoolManager.h"
#include "app_fixture.h"

namespace {

using Tintora1::PoolManager;

class PoolTest : public apptest::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        writeFile("TestPrefabs/item.json", R"({"name": "item", "rect": {"anchoredPosition": [5, 6]}})");
        writeFile("TestPrefabs/other.json", R"({"name": "other"})");
        // The text ends before the value, so this template exists but cannot be parsed, which is a
        // different failure from a path with no file.
        writeFile("TestPrefabs/broken.json", R"({"name": )");
        startEngine();
        // The pool takes the engine by reference to the running app, so startEngine() has to come
        // first.
        pool = std::make_unique<PoolManager>(nullptr, app().engine());
        parent = app().engine().createObject("parent");
    }
    void TearDown() override {
        // The pool was built on the fixture's engine, so it goes before the base class tears its
        // own part down.
        pool.reset();
        AppFixture::TearDown();
    }

    std::unique_ptr<PoolManager> pool;
    plat::GameObject* parent = nullptr;
    const std::string item = "TestPrefabs/item";
};

TEST_F(PoolTest, FirstSpawnCreatesPoolParentAndInstanceAndReturnsAreReused) {
    plat::GameObject* first = pool->Spawn(item, parent);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->parent(), parent);
    EXPECT_TRUE(first->activeSelf());
    EXPECT_EQ(first->transform().anchoredPosition(), (plat::Vec2f{5, 6})) << "local layout is kept";
    plat::GameObject* park = pool->FindPool(item)->DefaultParent();
    ASSERT_TRUE(park);
    EXPECT_EQ(park->name(), "_defaultParent-TestPrefabs/item");
    EXPECT_EQ(park->parent(), nullptr) << "at the scene's root";

    pool->UnSpawn(first);
    EXPECT_FALSE(first->activeSelf());
    EXPECT_EQ(first->parent(), park);
    EXPECT_EQ(pool->Spawn(item, parent), first);
    EXPECT_EQ(pool->FindPool(item)->Objects().size(), 1u);
}

TEST_F(PoolTest, TheEarliestFreeObjectIsHandedOutAndNoParentMeansTheDefaultParent) {
    std::vector<plat::GameObject*> made;
    for (int i = 0; i < 3; ++i)
        made.push_back(pool->Spawn(item, parent));
    pool->UnSpawn(made[2]);
    pool->UnSpawn(made[1]);
    // Objects 1 and 2 are free and 2 was returned first, yet 1 is handed out: creation order
    // decides, not the order of return.
    plat::GameObject* again = pool->Spawn(item, nullptr);
    EXPECT_EQ(again, made[1]);
    EXPECT_EQ(again->parent(), pool->FindPool(item)->DefaultParent());
    EXPECT_TRUE(again->activeSelf());

    // A caller that switches an object off itself has freed it.
    made[0]->setActive(false);
    EXPECT_EQ(pool->Spawn(item, parent), made[0]);
}

TEST_F(PoolTest, UnSpawnAllParksEveryObjectOfEveryPoolOrOfOne) {
    plat::GameObject* a = pool->Spawn(item, parent);
    plat::GameObject* b = pool->Spawn(item, parent);
    plat::GameObject* o = pool->Spawn("TestPrefabs/other", parent);

    // Only the pool with this path is emptied, so the two item objects stay active.
    pool->UnSpawnAll("TestPrefabs/other");
    EXPECT_FALSE(o->activeSelf());
    EXPECT_TRUE(a->activeSelf());
    pool->UnSpawnAll("TestPrefabs/none"); // no such pool: nothing happens

    pool->UnSpawnAll();
    for (plat::GameObject* go : {a, b}) {
        EXPECT_FALSE(go->activeSelf());
        EXPECT_EQ(go->parent(), pool->FindPool(item)->DefaultParent());
    }
    // This object was already parked by the call for its own pool; the call for all pools must
    // leave it there.
    EXPECT_EQ(o->parent(), pool->FindPool("TestPrefabs/other")->DefaultParent());
}

TEST_F(PoolTest, ForeignObjectsAndMissingTemplatesChangeNothing) {
    plat::GameObject* stranger = app().engine().createObject("stranger", parent);
    pool->Spawn(item, parent);
    // The manager finds no pool that made this object and leaves its state and parent alone.
    pool->UnSpawn(stranger);
    EXPECT_TRUE(stranger->activeSelf());
    EXPECT_EQ(stranger->parent(), parent);

    // A pool's own UnSpawn of an object it did not make is logged.
    pool->FindPool(item)->UnSpawn(stranger);
    EXPECT_TRUE(app().log().contains("当前池不包含该对象"));
    EXPECT_TRUE(stranger->activeSelf());

    EXPECT_EQ(pool->Spawn("TestPrefabs/missing", parent), nullptr);
    EXPECT_TRUE(app().log().contains(plat::LogLevel::Error, "resources is not find:TestPrefabs/missing"));
    EXPECT_EQ(pool->Spawn("TestPrefabs/broken", parent), nullptr);
    // A template that fails to parse still leaves a pool behind, but an empty one, so no null
    // entry is counted as an object.
    EXPECT_EQ(pool->FindPool("TestPrefabs/broken")->Objects().size(), 0u);
}

TEST_F(PoolTest, ReturningTwiceOnlyParksAgain) {
    plat::GameObject* a = pool->Spawn(item, parent);
    pool->UnSpawn(a);
    // Moves the inactive object away from its parking place, so the second return has something to
    // put back.
    a->setParent(parent);
    pool->UnSpawn(a);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(a->parent(), pool->FindPool(item)->DefaultParent());
}

// Many at once hand out what as many single Spawns in a row would: the free objects in
// creation order (freed by the pool or by their holder), then new ones.
TEST_F(PoolTest, SpawnManyHandsOutWhatSpawnsInARowWould) {
    std::vector<plat::GameObject*> made;
    for (int i = 0; i < 5; ++i)
        made.push_back(pool->Spawn(item, parent));
    pool->UnSpawn(made[3]);
    made[1]->setActive(false);
    // Five objects exist and 1 and 3 are free. Asking for four reuses those two and makes two
    // more, so the pool grows from 5 to 7.
    std::vector<plat::GameObject*> many = pool->SpawnMany(item, parent, 4);
    ASSERT_EQ(many.size(), 4u);
    EXPECT_EQ(many[0], made[1]);
    EXPECT_EQ(many[1], made[3]);
    for (plat::GameObject* go : many) {
        EXPECT_TRUE(go->activeSelf());
        EXPECT_EQ(go->parent(), parent);
    }
    EXPECT_NE(many[2], many[3]);
    EXPECT_EQ(pool->FindPool(item)->Objects().size(), 7u);
    EXPECT_TRUE(pool->FindPool(item)->Contains(many[3]));

    EXPECT_TRUE(pool->SpawnMany(item, parent, 0).empty());
    EXPECT_TRUE(pool->SpawnMany("TestPrefabs/missing", parent, 3).empty());
}

// An object the pool made and someone destroyed is no longer the pool's, even when a new
// object comes to live at its address.
TEST_F(PoolTest, ADestroyedObjectIsNoLongerContained) {
    plat::GameObject* a = pool->Spawn(item, parent);
    app().engine().destroy(a);
    // A frame runs before the check. From here on the test uses the old pointer only as an address
    // and never reads through it.
    app().step();
    EXPECT_FALSE(pool->FindPool(item)->Contains(a));
    plat::GameObject* b = pool->Spawn(item, parent);
    ASSERT_TRUE(b);
    EXPECT_TRUE(pool->FindPool(item)->Contains(b));
}

} // namespace
