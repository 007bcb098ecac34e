/*
 * Exercises the file layer against a real temporary directory: how paths resolve under the data
 * root, how files and folders are written, listed and deleted, and which leftover temporary files
 * get cleaned up. The data root is state shared by the whole process, so the fixture sets it
 * before each test that uses it. Relative paths are taken from that root, while absolute ones are
 * used as given. The last test covers how the default root is chosen from the environment.
 */
#include "platform/fs.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

namespace stdfs = std::filesystem;

// Gives each test its own new directory, with the data root in a "data" folder below it, and
// removes the whole tree afterwards.
class DataDir : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the generated name over the X characters, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/tintora-fs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        // The root is passed with a trailing slash on purpose: the first test expects it to be
        // dropped and the folder to exist.
        plat::fs::setDataRoot(root_ + "/data/");
    }
    void TearDown() override { stdfs::remove_all(root_); }
    std::string root_;
};

TEST_F(DataDir, RootIsAbsoluteWithoutTrailingSlash) {
    EXPECT_EQ(plat::fs::dataRoot(), root_ + "/data");
    EXPECT_TRUE(stdfs::is_directory(root_ + "/data"));
}

TEST_F(DataDir, ResolvesRelativeAndAbsolutePathsAndRefusesEscapes) {
    const std::string root = plat::fs::dataRoot();
    const std::pair<const char*, std::string> allowed[] = {
        {"Cache/abc", root + "/Cache/abc"},
        {"a/../b", root + "/a/../b"},
        {"/elsewhere/x", "/elsewhere/x"},
    };
    for (const auto& [path, expected] : allowed) {
        std::string absolute, error;
        ASSERT_TRUE(plat::fs::resolve(path, absolute, error)) << path << ": " << error;
        EXPECT_EQ(absolute, expected);
    }
    // What counts is whether the path climbs above the root at some point: "a/../../x" goes one
    // level down, then two up, and ends outside.
    for (const char* path : {"", "..", "../x", "a/../../x", "./../x"}) {
        std::string absolute, error;
        EXPECT_FALSE(plat::fs::resolve(path, absolute, error)) << path;
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(plat::fs::fileExists(path));
    }
}

TEST_F(DataDir, WriteReadListDelete) {
    std::string error;
    const std::string cache = plat::fs::dataRoot() + "/Cache/";
    EXPECT_FALSE(plat::fs::folderExists(cache));
    EXPECT_FALSE(plat::fs::writeText(cache + "doc", "x", error)) << "the folder must exist first";
    EXPECT_NE(error.find(cache), std::string::npos) << error;

    ASSERT_TRUE(plat::fs::createFolders("Cache/deep/er", error)) << error;
    EXPECT_TRUE(plat::fs::folderExists(cache));
    ASSERT_TRUE(plat::fs::writeText(cache + "b", "精选 text", error)) << error;
    const std::vector<uint8_t> bytes{0, 1, 2, 255};
    // The relative "Cache/a" and the absolute cache + "a" name the same file, and the test
    // switches between the two forms. The next write replaces the whole content.
    ASSERT_TRUE(plat::fs::writeFile("Cache/a", bytes, error)) << error;
    ASSERT_TRUE(plat::fs::writeText("Cache/a", "replaced", error)) << error;

    std::string text;
    ASSERT_TRUE(plat::fs::readText(cache + "b", text, error));
    EXPECT_EQ(text, "精选 text");
    ASSERT_TRUE(plat::fs::readText("Cache/a", text, error));
    EXPECT_EQ(text, "replaced");
    ASSERT_TRUE(plat::fs::writeFile("Cache/a", bytes, error));
    std::vector<uint8_t> back;
    ASSERT_TRUE(plat::fs::readFile("Cache/a", back, error));
    EXPECT_EQ(back, bytes);

    // A temporary file left by an interrupted write is not listed.
    ASSERT_TRUE(plat::fs::writeText(cache + ".c.tmp123-0", "half", error));
    std::vector<std::string> files;
    ASSERT_TRUE(plat::fs::listFiles("Cache", files, error));
    // The listing gives full paths even for a relative folder, in name order, and leaves out the
    // subfolder "deep".
    EXPECT_EQ(files, (std::vector<std::string>{cache + "a", cache + "b"}));

    EXPECT_TRUE(plat::fs::deleteFile(cache + "a", error));
    EXPECT_FALSE(plat::fs::deleteFile(cache + "a", error));
    EXPECT_FALSE(plat::fs::readText(cache + "a", text, error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
    EXPECT_FALSE(plat::fs::readText(cache + "deep", text, error)) << "a folder is not a file";

    ASSERT_TRUE(plat::fs::deleteFolder(cache, error)) << error;
    EXPECT_FALSE(plat::fs::folderExists(cache));
    EXPECT_FALSE(plat::fs::deleteFolder(cache, error)) << "deleting a missing folder is a failure";
    EXPECT_FALSE(plat::fs::listFiles(cache, files, error));
}

TEST(TemporaryNames, OnlyTheWritersOwnPatternCounts) {
    const std::pair<const char*, bool> cases[] = {
        {".prefs.json.tmp123-0", true},
        {".63d9913e4180b1e97d3cbed0695bd8af.tmp4567-12", true},
        {".a.b.tmp1-2", true},
        {"prefs.json.tmp123-0", false}, // no leading dot
        {".prefs.json.tmp-0", false},
        {".prefs.json.tmp12a-0", false},
        {".prefs.json.tmp12-", false},
        {".tmp1-2", false}, // no file name before it
        {".hidden", false},
        {".notes.tmp", false},
    };
    for (const auto& [name, temporary] : cases) {
        EXPECT_EQ(plat::fs::isTemporaryName(name), temporary) << name;
    }
}

TEST_F(DataDir, LeftoverTemporariesOfEndedOrOldWritesAreRemoved) {
    std::string error;
    const std::string folder = plat::fs::dataRoot() + "/Cache";
    ASSERT_TRUE(plat::fs::createFolders(folder, error)) << error;
    // This process still runs: its temporaries stay unless they are too old to be a write in progress.
    const std::string self = std::to_string(getpid());
    const std::string fresh = folder + "/.a.tmp" + self + "-1", old = folder + "/.b.tmp" + self + "-2";
    const std::string otherFile = folder + "/.c.tmp" + self + "-3", kept = folder + "/doc";
    for (const std::string& path : {fresh, old, otherFile, kept}) {
        ASSERT_TRUE(plat::fs::writeText(path, "x", error)) << error;
    }
    // Eleven minutes is past the age at which a temporary counts as abandoned, even though the
    // process id in its name is still running.
    stdfs::last_write_time(old, stdfs::file_time_type::clock::now() - std::chrono::minutes(11));
    stdfs::last_write_time(otherFile, stdfs::file_time_type::clock::now() - std::chrono::minutes(11));

    // The second argument limits the clean-up to temporaries of that one file, so the equally old
    // one for "c" survives until the unfiltered call below.
    EXPECT_EQ(plat::fs::removeLeftoverTemporaries("Cache", "b"), 1) << "only the temporaries of b";
    EXPECT_FALSE(stdfs::exists(old));
    EXPECT_TRUE(stdfs::exists(otherFile));
    EXPECT_EQ(plat::fs::removeLeftoverTemporaries(folder), 1);
    EXPECT_FALSE(stdfs::exists(otherFile));
    EXPECT_TRUE(stdfs::exists(fresh)) << "a write of a running process may be under way";
    EXPECT_TRUE(stdfs::exists(kept));
    EXPECT_EQ(plat::fs::removeLeftoverTemporaries("no/such/folder"), 0);
}

TEST(DefaultDataRoot, FollowsXdgThenHome) {
    // The values are copied into strings because setenv and unsetenv may invalidate the pointers
    // getenv returned.
    const std::string savedXdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("XDG_DATA_HOME", "/xdg/data", 1);
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(plat::fs::defaultDataRoot(), "/xdg/data/tintora");
    // A relative XDG_DATA_HOME is treated as if it were unset, so the result falls back to HOME.
    setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
    EXPECT_EQ(plat::fs::defaultDataRoot(), "/home/player/.local/share/tintora");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(plat::fs::defaultDataRoot(), "/home/player/.local/share/tintora");
    // A variable that was not set was saved as an empty string, so empty means unset it again.
    savedXdg.empty() ? unsetenv("XDG_DATA_HOME") : setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    savedHome.empty() ? unsetenv("HOME") : setenv("HOME", savedHome.c_str(), 1);
}

} // namespace
