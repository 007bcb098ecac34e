/*
 * Tests plat::Prefs, a key-value store kept in one JSON file, through its public calls and the
 * files it leaves on disk. Each test works in a temporary folder of its own. Most write a store or
 * plant damage there and then open a new Prefs on the same path, because loading, recovery from
 * the .bak copy and removal of stale temporaries all happen in the constructor. A LogCapture made
 * before that opening picks up what it reports. writeSettings() and expectSettings() form a pair
 * that fixes the values for the recovery tests.
 */
#include "platform/log.h"
#include "platform/prefs.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace stdfs = std::filesystem;

class PrefsStore : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp() fills in the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/tintora-prefs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/prefs.json";
    }
    void TearDown() override { stdfs::remove_all(dir_); }
    // Replaces the store file without going through Prefs, so the .bak copy stays as it was. The
    // temporary stream closes at the end of the statement, which puts the bytes in the file before
    // the caller opens it.
    void writeRaw(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
    std::string dir_, path_;
};

TEST_F(PrefsStore, ValuesSurviveReopening) {
    {
        // The inner scope destroys this store, so the reads after it can only be answered from the
        // file.
        plat::Prefs prefs(path_);
        EXPECT_FALSE(prefs.hasKey("IsAudioOn"));
        EXPECT_EQ(prefs.getInt("IsAudioOn", 7), 7);
        EXPECT_TRUE(prefs.setInt("IsAudioOn", 1));
        EXPECT_TRUE(prefs.setString("LastClearCacheDate", "2024-03-05 07:08:09"));
        EXPECT_TRUE(prefs.setString("TextureItemDate_猫", "精选"));
        EXPECT_TRUE(prefs.setInt("gone", -5));
        EXPECT_TRUE(prefs.deleteKey("gone"));
    }
    plat::Prefs prefs(path_);
    EXPECT_EQ(prefs.getInt("IsAudioOn"), 1);
    EXPECT_EQ(prefs.getString("LastClearCacheDate"), "2024-03-05 07:08:09");
    EXPECT_EQ(prefs.getString("TextureItemDate_猫"), "精选");
    EXPECT_FALSE(prefs.hasKey("gone"));
    // A key holds one kind of value; reading it as the other kind gives the fallback.
    EXPECT_EQ(prefs.getString("IsAudioOn", "none"), "none");
    EXPECT_EQ(prefs.getInt("LastClearCacheDate", -1), -1);
    // Setting a key as the other kind replaces the earlier value: the integer 1 is gone, so
    // getInt() gives its fallback.
    EXPECT_TRUE(prefs.setString("IsAudioOn", "text now"));
    EXPECT_EQ(prefs.getInt("IsAudioOn", -1), -1);
    EXPECT_TRUE(prefs.deleteAll());
    // A second store, opened while the first still lives, shows that deleteAll() has already
    // reached the disk.
    EXPECT_FALSE(plat::Prefs(path_).hasKey("LastClearCacheDate"));
}

TEST_F(PrefsStore, BrokenStoreIsLoggedAndEmpty) {
    // The last case is a proper JSON object, so it is judged value by value: 1.5 is no integer,
    // 3000000000 exceeds 2147483647 and null is neither kind.
    const std::pair<const char*, const char*> cases[] = {
        {"{\"a\":1", "not a JSON object"},
        {"[1,2]", "not a JSON object"},
        {"\xff\xfe garbage", "not a JSON object"},
        {"", "not a JSON object"},
        {R"({"a":1.5,"b":"ok","c":3000000000,"d":null})", "neither text nor a 32-bit integer"},
    };
    for (const auto& [content, logged] : cases) {
        writeRaw(content);
        plat::LogCapture log;
        plat::Prefs prefs(path_);
        EXPECT_TRUE(log.contains(logged)) << content;
        EXPECT_FALSE(prefs.hasKey("a"));
        EXPECT_TRUE(prefs.setInt("after", 1)) << "a broken store can be written again";
    }
    plat::Prefs mixed(path_);
    EXPECT_EQ(mixed.getInt("after"), 1);
}

TEST_F(PrefsStore, UnwritableStoreKeepsValuesInMemory) {
    plat::LogCapture log;
    plat::Prefs prefs(dir_ + "/missing-folder/prefs.json");
    // The parent folder does not exist, so the write fails. False reports only the failed save;
    // the new value still holds in this object.
    EXPECT_FALSE(prefs.setInt("x", 3));
    EXPECT_TRUE(log.contains(plat::LogLevel::Error, "preference store not saved"));
    EXPECT_EQ(prefs.getInt("x"), 3);
}

TEST_F(PrefsStore, WriterKilledMidWriteLeavesOldOrNew) {
    // Large values make each rewrite take long enough for the kill to land inside some.
    const std::string oldValue(200000, 'o');
    const std::string newValue(200000, 'n');
    {
        plat::Prefs prefs(path_);
        ASSERT_TRUE(prefs.setString("v", oldValue));
    }
    for (int round = 0; round < 5; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            plat::setLogToStderr(false);
            plat::Prefs prefs(path_);
            // The child can leave this loop only by being killed. The values must alternate,
            // because setting a value the store already holds writes nothing.
            for (int i = 0;; ++i) {
                prefs.setString("v", i % 2 ? oldValue : newValue);
            }
        }
        // The delay grows from 20 to 48 ms over the five rounds, so that the kills can fall at
        // different points of a rewrite.
        usleep(20000 + round * 7000);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        plat::LogCapture log;
        plat::Prefs prefs(path_);
        // Info lines are allowed because the removal of a leftover temporary is reported at that
        // level. A warning or an error would mean that the store itself needed recovery.
        for (const auto& line : log.lines()) {
            EXPECT_EQ(line.level, plat::LogLevel::Info) << line.text;
        }
        const std::string value = prefs.getString("v");
        EXPECT_TRUE(value == oldValue || value == newValue)
            << "round " << round << ": " << value.size() << " bytes";
        // Reopening clears what the killed rewrite left beside the store and its copy.
        for (const auto& entry : stdfs::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "prefs.json" || name == "prefs.json.bak") << "left over: " << entry.path();
        }
    }
}

TEST_F(PrefsStore, OpeningRemovesOnlyTemporariesOfDeadWriters) {
    // A writer that has ended (this child), one that still runs (this process) and another file's.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        _exit(0);
    }
    // The ended child has to be reaped first: until then it is a zombie whose pid still exists.
    waitpid(child, nullptr, 0);
    const std::string dead = ".prefs.json.tmp" + std::to_string(child) + "-0";
    // getppid() gives the pid of the parent process, which differs from the ended child's.
    const std::string live = ".prefs.json.tmp" + std::to_string(getppid()) + "-3";
    const std::string other = ".shareImage.png.tmp" + std::to_string(child) + "-1";
    // The fourth name lacks the leading dot that the store's temporaries carry, so it must be left
    // alone too.
    for (const std::string& name : {dead, live, other, std::string("prefs.json.tmp1-1")}) {
        std::ofstream(dir_ + "/" + name) << "{\"half";
    }
    plat::LogCapture log;
    plat::Prefs prefs(path_);
    EXPECT_FALSE(stdfs::exists(dir_ + "/" + dead));
    EXPECT_TRUE(stdfs::exists(dir_ + "/" + live)) << "a running process may still be writing it";
    EXPECT_TRUE(stdfs::exists(dir_ + "/" + other)) << "not the store's";
    EXPECT_TRUE(stdfs::exists(dir_ + "/prefs.json.tmp1-1")) << "not a temporary name";
    EXPECT_TRUE(log.contains(plat::LogLevel::Info, "removed 1 temporary file"));
    EXPECT_FALSE(prefs.hasKey("half"));
}

// The player's settings as the app keeps them; a damaged store must not lose any of them.
void writeSettings(const std::string& path) {
    // The recovery test expects the message "restored 4 values", so adding or removing a key here
    // means changing that text and expectSettings() as well.
    plat::Prefs prefs(path);
    ASSERT_TRUE(prefs.setInt("privacy", 1));
    ASSERT_TRUE(prefs.setInt("HelpShow", 1));
    ASSERT_TRUE(prefs.setString("ApplicationFirstLaunchDate", "2026-01-02 03:04:05"));
    ASSERT_TRUE(prefs.setString("unlocked_images", "cat01,dog02"));
}

void expectSettings(const plat::Prefs& prefs, const std::string& what) {
    EXPECT_EQ(prefs.getInt("privacy"), 1) << what;
    EXPECT_EQ(prefs.getInt("HelpShow"), 1) << what;
    EXPECT_EQ(prefs.getString("ApplicationFirstLaunchDate"), "2026-01-02 03:04:05") << what;
    EXPECT_EQ(prefs.getString("unlocked_images"), "cat01,dog02") << what;
}

TEST_F(PrefsStore, DamagedStoreFallsBackToTheLastGoodCopy) {
    // Well-formed JSON with 17 << 20 = 17825792 filler bytes, so its size is the only ground for
    // refusing it.
    const std::string bigGood = "{\"privacy\":1,\"pad\":\"" + std::string(17 << 20, 'x') + "\"}";
    const std::pair<std::string, const char*> damage[] = {
        {"{\"privacy\":1,\"Help", "truncated"},
        {"\x13\x37 garbled \x00\x01", "garbled"},
        {"{\"privacy\":1,\"unlocked_images\":\"cat\xff\"}", "one bad UTF-8 byte"},
        {"", "emptied"},
        {bigGood, "past the size limit"},
    };
    for (const auto& [content, what] : damage) {
        // Each case starts from an empty folder; otherwise the .bak and .damaged files of the case
        // before could satisfy the checks.
        stdfs::remove_all(dir_);
        stdfs::create_directories(dir_);
        writeSettings(path_);
        writeRaw(content);
        {
            plat::LogCapture log;
            plat::Prefs prefs(path_);
            expectSettings(prefs, what);
            EXPECT_TRUE(log.contains(plat::LogLevel::Error, "refused")) << what;
            EXPECT_TRUE(log.contains(plat::LogLevel::Warning, "restored 4 values from the last good copy"))
                << what;
            EXPECT_TRUE(stdfs::exists(path_ + ".damaged")) << what << ": the damaged file is kept aside";
        }
        // The store file is whole again: the next start reads it without a word.
        plat::LogCapture log;
        plat::Prefs reopened(path_);
        expectSettings(reopened, what);
        // Calling front() in the message is fine because gtest evaluates the message only when the
        // check fails, that is when at least one line exists.
        EXPECT_TRUE(log.lines().empty()) << what << ": " << log.lines().front().text;
    }
}

TEST_F(PrefsStore, AStoreWithoutACopyGetsOneWhenOpened) {
    // A store from before the copy was kept: damage before its next change must not lose it.
    writeRaw(R"({"privacy":1,"HelpShow":1,"ApplicationFirstLaunchDate":"2026-01-02 03:04:05",)"
             R"("unlocked_images":"cat01,dog02"})");
    { plat::Prefs opened(path_); }
    // No value was set, so opening alone must have made the copy.
    EXPECT_TRUE(stdfs::exists(path_ + ".bak"));
    writeRaw("{\"privacy\":");
    plat::Prefs prefs(path_);
    expectSettings(prefs, "damaged before any change");
}

TEST_F(PrefsStore, StoreLostBesideItsCopyIsRestored) {
    writeSettings(path_);
    stdfs::remove(path_);
    plat::LogCapture log;
    plat::Prefs prefs(path_);
    expectSettings(prefs, "store deleted");
    EXPECT_TRUE(log.contains(plat::LogLevel::Warning, "missing; restored"));
}

TEST_F(PrefsStore, NonRegularStoreIsRefusedNotReadAsEmpty) {
    writeSettings(path_);
    struct Case {
        const char* what;
        void (*make)(const std::string&);
    };
    const Case cases[] = {
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        {"a link to a device", [](const std::string& p) { stdfs::create_symlink("/dev/zero", p); }},
        {"a folder", [](const std::string& p) { stdfs::create_directory(p); }},
        {"a dangling link", [](const std::string& p) { stdfs::create_symlink("/nonexistent/prefs", p); }},
    };
    for (const Case& c : cases) {
        // remove_all() deletes a symbolic link itself and not its target, and it also handles a
        // folder. The settings were written just once, before the loop, so every case also relies
        // on the copy having survived the earlier ones.
        stdfs::remove_all(path_);
        c.make(path_);
        plat::LogCapture log;
        plat::Prefs prefs(path_); // a FIFO must not block the start waiting for a writer
        expectSettings(prefs, c.what);
        EXPECT_TRUE(log.contains(plat::LogLevel::Error, "refused")) << c.what;
    }
}

TEST_F(PrefsStore, BothCopiesDamagedStartsEmptyAndSaysSo) {
    writeSettings(path_);
    writeRaw("{\"privacy\"");
    // An empty array is valid JSON but not an object, so the copy is refused like the store.
    std::ofstream(path_ + ".bak", std::ios::binary) << "[]";
    plat::LogCapture log;
    plat::Prefs prefs(path_);
    EXPECT_FALSE(prefs.hasKey("privacy"));
    EXPECT_TRUE(log.contains(plat::LogLevel::Error, "unusable too"));
    EXPECT_TRUE(log.contains(plat::LogLevel::Error, "starting empty"));
}

TEST_F(PrefsStore, BatchWritesOnceAtItsEnd) {
    // An unwritable store logs every write it tries, so the log counts the writes.
    plat::LogCapture log;
    plat::Prefs prefs(dir_ + "/missing-folder/prefs.json");
    {
        plat::Prefs::Batch outer(prefs);
        for (int i = 0; i < 500; ++i) {
            plat::Prefs::Batch inner(prefs);
            // The setter returns true although this store cannot be saved, because the write is
            // put off. Each inner batch ends while the outer one lives, so its end must not write
            // either.
            EXPECT_TRUE(prefs.setString("TextureItemDate_p" + std::to_string(i), "2026-01-02 03:04:05"));
        }
        EXPECT_TRUE(log.lines().empty()) << "nothing is written while the batch lives";
    }
    size_t writes = 0;
    for (const auto& line : log.lines()) {
        writes += line.text.find("preference store not saved") != std::string::npos;
    }
    EXPECT_EQ(writes, 1u);
    EXPECT_EQ(prefs.getString("TextureItemDate_p499"), "2026-01-02 03:04:05");

    // Setting a value the store already holds writes nothing; a real store still gets its values.
    plat::Prefs real(path_);
    {
        plat::Prefs::Batch batch(real);
        real.setInt("IsAudioOn", 1);
        real.setInt("IsAudioOn", 0);
    }
    const auto written = stdfs::last_write_time(path_);
    EXPECT_TRUE(real.setInt("IsAudioOn", 0));
    EXPECT_EQ(stdfs::last_write_time(path_), written);
    // The fallback of 7 tells a stored 0 from a missing key.
    EXPECT_EQ(plat::Prefs(path_).getInt("IsAudioOn", 7), 0);
}

} // namespace
