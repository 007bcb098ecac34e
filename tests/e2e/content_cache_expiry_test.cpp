/*
 * Runs ClearCache against a local nginx server and checks the cache folder, the log and the stored
 * date afterwards. Each case sets the content base, stores a last-clear date if it has one, starts
 * the routine on the rig's host and steps frames until it ends. The server is started once and
 * shared through static members, while each case builds its own rig and preferences, so no folder
 * or date carries over from the case before. One test varies the dates, the other the package
 * identifier.
 */
#include "content/CacheExpiry.h"
#include "content/ObjectsFullName.h"
#include "content/PrefsManager.h"
#include "content/ResourceLoaderManager.h"
#include "content_pack.h"
#include "content_rig.h"
#include "nginx/nginx_server.h"
#include "platform/fs.h"
#include "platform/log.h"

#include <gtest/gtest.h>

#include <optional>

using contenttest::ContentPack;
using contenttest::ContentRig;
using Tintora1::ObjectsFullName;
using Tintora1::PrefsManager;
using Tintora1::ResourceLoaderManager;

namespace {

class CacheExpiry : public ::testing::Test {
protected:
    // A failed start leaves its reason in startError_. SetUp() asserts on that before each test,
    // so the cause is reported instead of a row of failed requests.
    static void SetUpTestSuite() {
        server_ = new nginxtest::NginxServer;
        server_->start(startError_);
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(startError_.empty()) << startError_; }
    // The content bases are static state of ObjectsFullName and would otherwise outlive the test
    // that set them.
    void TearDown() override { ObjectsFullName::ResetContentBases(); }

    static nginxtest::NginxServer* server_;
    static std::string startError_;
};

nginxtest::NginxServer* CacheExpiry::server_ = nullptr;
std::string CacheExpiry::startError_;

plat::DateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return *plat::DateTime::fromParts(year, month, day, hour, minute, second);
}

TEST_F(CacheExpiry, ClearsOnlyForALaterServerDate) {
    // No two of these parts are equal, so a mix-up of month and day or of the time fields would
    // show in the log text checked below.
    const plat::DateTime serverDate = at(2024, 3, 5, 7, 8, 9);
    const plat::DateTime weekOld = plat::DateTime::now().addDays(-7);
    struct Case {
        const char* name;
        std::optional<plat::DateTime> stored; // none: a first start
        const char* dateFile;                 // the server's body; null: no file (404)
        bool cacheFolder;                     // a cache folder exists before
        // Kept apart from cleared: without a cache folder the deletion is announced in the log but
        // fails, and the stored date stays.
        bool attempted;                       // the server date was found later and the deletion tried
        bool cleared;
        const char* logged; // an error line containing this; empty: no error
    };
    // Both strings must outlive the table, whose rows keep only their c_str() pointers.
    const std::string serverText = "2024/03/05 07:08:09\n";
    const std::string weekOldText = weekOld.toText();
    // The comparison is strict and exact to the second: a stored date equal to the server's or one
    // second later keeps the cache, one second earlier clears it.
    const Case cases[] = {
        {"same-date", serverDate, serverText.c_str(), true, false, false, ""},
        {"one-second-earlier", serverDate.addSeconds(-1), serverText.c_str(), true, true, true, ""},
        {"a-day-earlier", serverDate.addDays(-1), serverText.c_str(), true, true, true, ""},
        {"stored-later", serverDate.addSeconds(1), serverText.c_str(), true, false, false, ""},
        {"no-cache-folder", serverDate.addDays(-1), serverText.c_str(), false, true, false,
         "ClearCache fail."},
        {"not-a-date", serverDate.addDays(-1), "soon", true, false, false, "ClearCache fail."},
        {"no-date-file", serverDate.addDays(-1), nullptr, true, false, false, "HTTP 404"},
        {"first-start-week-old-date", std::nullopt, weekOldText.c_str(), true, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = server_->baseUrl() + c.name + "/";
        ASSERT_TRUE(ObjectsFullName::SetContentBase(base));
        if (c.dateFile) {
            ContentPack(server_->root()).writeBytes(std::string(c.name) + "/ClearCacheDate.txt", c.dateFile);
        }
        ContentRig rig(server_->caFile());
        plat::Prefs prefs(rig.dataDir() + "/prefs.json");
        PrefsManager dates(nullptr, &prefs);
        if (c.stored) {
            dates.SetLastClearCacheDate(*c.stored);
        }
        const std::string cacheFile = ResourceLoaderManager::CacheFilePath("https://x/p.zip");
        std::string error;
        if (c.cacheFolder) {
            ASSERT_TRUE(plat::fs::createFolders(ResourceLoaderManager::CacheFolder(), error)) << error;
            ASSERT_TRUE(plat::fs::writeText(cacheFile, "{}", error)) << error;
        }
        // Drops what the setup logged, so the checks below see the lines of the routine.
        rig.app().log().clear();

        const plat::DateTime before = plat::DateTime::now();
        const plat::RoutineHandle routine =
            rig.host()->startRoutine(Tintora1::ClearCache(&dates, &rig.fetcher(), "com.quorvane.tintora"));
        ASSERT_TRUE(rig.runUntil([&] { return !rig.host()->isRoutineRunning(routine); }));

        EXPECT_EQ(plat::fs::folderExists(ResourceLoaderManager::CacheFolder()), c.cacheFolder && !c.cleared);
        EXPECT_EQ(plat::fs::fileExists(cacheFile), c.cacheFolder && !c.cleared);
        EXPECT_EQ(rig.app().log().contains(plat::LogLevel::Info, "清除缓存2024-03-05 07:08:09"), c.attempted);
        if (*c.logged) {
            EXPECT_TRUE(rig.app().log().contains(plat::LogLevel::Error, c.logged));
        } else {
            // An empty text is contained in any line, so this looks for an error of whatever
            // wording.
            EXPECT_FALSE(rig.app().log().contains(plat::LogLevel::Error, "")) << "no error expected";
        }
        // Read from the preference itself rather than through the getter, so the first-start row
        // shows that a date was really stored.
        const plat::DateTime stored = *plat::DateTime::parse(prefs.getString("LastClearCacheDate"));
        if (c.cleared) {
            EXPECT_EQ(stored, serverDate);
        } else if (c.stored) {
            EXPECT_EQ(stored, *c.stored) << "the stored date stays";
        } else {
            // First start: yesterday at the moment expiry first asked.
            EXPECT_LE(before.addDays(-1), stored);
            // The exact moment is unknown, so it is bracketed by clock readings before and after
            // the routine, both moved back one day.
            EXPECT_LE(stored, plat::DateTime::now().addDays(-1));
        }
    }
}

TEST_F(CacheExpiry, OnlyTheOverseasIdentifierAsksTheOverseasDate) {
    // The domestic date would clear, the overseas one would not.
    ContentPack pack(server_->root());
    pack.writeBytes("dom/ClearCacheDate.txt", "2030-01-01");
    pack.writeBytes("sea/ClearCacheDate.txt", "2001-01-01");
    // The third base gets no date file, so a request there could not clear the cache either.
    ASSERT_TRUE(ObjectsFullName::SetContentBases(server_->baseUrl() + "dom/", server_->baseUrl() + "sea/",
                                                 server_->baseUrl() + "test/"));
    struct Case {
        const char* packageId;
        bool cleared;
    };
    // The second row begins with the overseas identifier but is not equal to it, and must be
    // treated as domestic.
    const Case cases[] = {
        {"com.quorvane.tintora.haiwai", false},
        {"com.quorvane.tintora.haiwai.beta", true},
        {"com.quorvane.tintora", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packageId);
        ContentRig rig(server_->caFile());
        plat::Prefs prefs(rig.dataDir() + "/prefs.json");
        PrefsManager dates(nullptr, &prefs);
        // 2020 lies between the two served dates, 2001 and 2030, so whether the folder goes tells
        // which file was asked.
        dates.SetLastClearCacheDate(at(2020, 1, 1));
        std::string error;
        // The folder has to exist: without one the deletion fails and the stored date would stay
        // for the domestic rows too.
        ASSERT_TRUE(plat::fs::createFolders(ResourceLoaderManager::CacheFolder(), error)) << error;
        const plat::RoutineHandle routine =
            rig.host()->startRoutine(Tintora1::ClearCache(&dates, &rig.fetcher(), c.packageId));
        ASSERT_TRUE(rig.runUntil([&] { return !rig.host()->isRoutineRunning(routine); }));
        EXPECT_EQ(plat::fs::folderExists(ResourceLoaderManager::CacheFolder()), !c.cleared);
        EXPECT_EQ(dates.GetLastClearCacheDate(), c.cleared ? at(2030, 1, 1) : at(2020, 1, 1));
    }
}

} // namespace
