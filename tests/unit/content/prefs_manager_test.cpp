/*
 * Checks the dates that PrefsManager keeps in the preference store: first launch, last cache
 * clearing and the first sight of each picture. A getter returns the stored date or, when there is
 * none or it can't be read, stores a new one and returns that. The fixture gives each test a store
 * file in its own temporary folder. Many checks open the file a second time, to see what was
 * written and not just what is held in memory.
 */
#include "content/PrefsManager.h"
#include "platform/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using Tintora1::PrefsManager;

namespace {

namespace stdfs = std::filesystem;

class StoredDates : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tintora-prefs-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        dir_ = pattern;
        prefs_ = std::make_unique<plat::Prefs>(dir_ + "/prefs.json");
        // The manager gets a plain pointer; the fixture keeps ownership of the store.
        manager_ = std::make_unique<PrefsManager>(nullptr, prefs_.get());
    }
    // The manager goes first because it was given a pointer to the store, and the folder goes
    // last, once both have been destroyed.
    void TearDown() override {
        manager_.reset();
        prefs_.reset();
        stdfs::remove_all(dir_);
    }

    // The store as a later run sees it.
    plat::Prefs reopened() const { return plat::Prefs(dir_ + "/prefs.json"); }

    std::string dir_;
    std::unique_ptr<plat::Prefs> prefs_;
    std::unique_ptr<PrefsManager> manager_;
};

TEST_F(StoredDates, EachDateIsStoredOnFirstUseAndKept) {
    struct Case {
        const char* key;
        std::function<plat::DateTime()> get;
        int64_t initialDays; // the first value, relative to now
    };
    // The last clearing date starts one day in the past, the other two start at the present
    // moment.
    const Case cases[] = {
        {"ApplicationFirstLaunchDate", [&] { return manager_->GetApplicationFirstLaunchDate(); }, 0},
        {"LastClearCacheDate", [&] { return manager_->GetLastClearCacheDate(); }, -1},
        {"TextureItemDate_p12", [&] { return manager_->GetTextureItemDate("p12"); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_FALSE(prefs_->hasKey(c.key));
        // The clock is read before and after the call, so the new date must lie between the two
        // readings. Equality is allowed, since all three can fall in the same second.
        const plat::DateTime before = plat::DateTime::now().addDays(c.initialDays);
        const plat::DateTime first = c.get();
        const plat::DateTime after = plat::DateTime::now().addDays(c.initialDays);
        EXPECT_LE(before, first);
        EXPECT_LE(first, after);
        EXPECT_EQ(reopened().getString(c.key), first.toText()) << "written to the store file";

        // A later answer is the stored value, not a new "now".
        const plat::DateTime stored = *plat::DateTime::fromParts(2020, 2, 29, 23, 59, 58);
        // The value is changed in the store without telling the manager, so a getter that kept its
        // first answer would fail the next check.
        prefs_->setString(c.key, stored.toText());
        EXPECT_EQ(c.get(), stored);
    }
}

TEST_F(StoredDates, PicturesHaveTheirOwnDates) {
    prefs_->setString(PrefsManager::TextureItemDateKey("old"), "2021-06-01 10:00:00");
    EXPECT_EQ(manager_->GetTextureItemDate("old"), *plat::DateTime::fromParts(2021, 6, 1, 10));
    // "new" has no stored date and gets the present one, which is later than the 2021 date of
    // "old". Asking for it also stores it.
    EXPECT_GT(manager_->GetTextureItemDate("new"), *plat::DateTime::fromParts(2021, 6, 1, 10));
    EXPECT_TRUE(prefs_->hasKey("TextureItemDate_new"));
}

TEST_F(StoredDates, SetLastClearCacheDateStoresTheText) {
    const plat::DateTime date = *plat::DateTime::fromParts(2024, 3, 5, 7, 8, 9);
    manager_->SetLastClearCacheDate(date);
    EXPECT_EQ(reopened().getString("LastClearCacheDate"), "2024-03-05 07:08:09");
    EXPECT_EQ(manager_->GetLastClearCacheDate(), date);
}

// Covers text that is no date and a value of the wrong type. Both are replaced by the usual first
// value, and the replacement is written to the file.
TEST_F(StoredDates, UnreadableStoredDateIsReplaced) {
    prefs_->setString("ApplicationFirstLaunchDate", "not a date");
    prefs_->setInt("LastClearCacheDate", 7);
    plat::LogCapture log;
    const plat::DateTime before = plat::DateTime::now();
    const plat::DateTime launch = manager_->GetApplicationFirstLaunchDate();
    const plat::DateTime lastClear = manager_->GetLastClearCacheDate();
    EXPECT_LE(before, launch);
    // The clearing date was made after `before` and then set back a day, so `before` less one day
    // is its lower limit.
    EXPECT_LE(before.addDays(-1), lastClear);
    EXPECT_LT(lastClear, launch);
    EXPECT_TRUE(log.contains(plat::LogLevel::Error, "\"not a date\" under ApplicationFirstLaunchDate"));
    EXPECT_EQ(reopened().getString("ApplicationFirstLaunchDate"), launch.toText());
    EXPECT_EQ(reopened().getString("LastClearCacheDate"), lastClear.toText());
}

TEST_F(StoredDates, PruningDropsTheDatesOfUnlistedPicturesInOneWrite) {
    // A store that grew over many catalogues: thousands of names no list holds any more.
    {
        // The inner block ends the batch before the pruning is measured, so the 5004 seeding calls
        // stay out of the count below.
        plat::Prefs::Batch seed(*prefs_);
        for (int i = 0; i < 5000; ++i)
            prefs_->setString(PrefsManager::TextureItemDateKey("gone_" + std::to_string(i)),
                              "2021-06-01 10:00:00");
        prefs_->setString(PrefsManager::TextureItemDateKey("kept"), "2022-01-02 03:04:05");
        prefs_->setString(PrefsManager::TextureItemDateKey("猫"), "2022-01-02 03:04:05");
        prefs_->setString("ApplicationFirstLaunchDate", "2020-01-01 00:00:00");
        // Lacks the last two characters of the prefix "TextureItemDate_", so pruning must leave it
        // alone.
        prefs_->setString("TextureItemDat", "not a picture's date");
    }
    // The third name has no stored date; the key list at the end shows that pruning does not
    // create one.
    const std::set<std::string, std::less<>> listed{"kept", "猫", "listed_but_never_seen"};

    // A folder where the store file belongs makes each write fail with a logged line, so the
    // log counts the writes.
    const std::string store = prefs_->path();
    stdfs::remove(store);
    stdfs::create_directory(store);
    size_t writes = 0, removed = 0;
    {
        plat::LogCapture log;
        removed = manager_->PruneTextureItemDates(listed);
        // Each matching line adds 1, since the comparison yields a bool.
        for (const auto& line : log.lines())
            writes += line.text.find("preference store not saved") != std::string::npos;
        EXPECT_TRUE(log.contains(plat::LogLevel::Info, "first-seen dates of 5000 pictures"));
    }
    EXPECT_EQ(removed, 5000u);
    EXPECT_EQ(writes, 1u) << "one write for the whole pruning, not one per key";
    // The dates were removed in memory although the write failed. With the folder gone, save()
    // puts that state into a real file for the checks that follow.
    stdfs::remove(store);
    ASSERT_TRUE(prefs_->save());

    const plat::Prefs later = reopened();
    EXPECT_EQ(later.keysWithPrefix(PrefsManager::s_textureItemDatePrefix),
              (std::vector<std::string>{PrefsManager::TextureItemDateKey("kept"),
                                        PrefsManager::TextureItemDateKey("猫")}));
    EXPECT_EQ(later.getString(PrefsManager::TextureItemDateKey("kept")), "2022-01-02 03:04:05");
    EXPECT_EQ(later.getString("ApplicationFirstLaunchDate"), "2020-01-01 00:00:00");
    EXPECT_TRUE(later.hasKey("TextureItemDat"));

    // Nothing left to prune: no write at all.
    EXPECT_EQ(manager_->PruneTextureItemDates(listed), 0u);
}

} // namespace
