// Crash safety of saving: a worker process saves progress records, coloured boards and
// preferences without pause, through the app's own store, and is killed (SIGKILL) at
// seeded random moments; after every kill the app starts over the data it left, and every
// file must hold the content of one whole save — the last one that ended or the one cut
// off — and the my-works list must show every started picture and nothing else.
#include "fault_app.h"
#include "save_worker/crash_content.h"

#include "app/services/GlobalControl.h"
#include "platform/fs.h"
#include "platform/png.h"
#include "progress/HistoricalManager.h"
#include "support/loopback.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <poll.h>
#include <random>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace stdfs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Tintora1::HistoricalManager;

// What a file may hold after a kill: the generation of the last save that ended, or of the
// one that began and did not end.
struct Saves {
    std::optional<int32_t> ended;
    std::optional<int32_t> begun;
    bool allows(int32_t generation) const { return generation == ended || generation == begun; }
};

// "board 2", "record 0", "unlocked 0", "counter 0" -> its saves.
using SaveLog = std::map<std::string, Saves>;

void readNotes(const std::string& text, SaveLog& saves) {
    std::istringstream lines(text);
    std::string phase, kind;
    int item = 0;
    int32_t generation = 0;
    while (lines >> phase >> kind >> item >> generation) {
        Saves& s = saves[kind + " " + std::to_string(item)];
        if (phase == "begin") {
            s.begun = generation;
        } else if (phase == "end" && s.begun == generation) {
            s.ended = generation;
            s.begun.reset();
        }
    }
}

// The worker, its stdout into a pipe.
pid_t spawnWorker(const std::string& dataDir, int32_t firstGeneration, int& out) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    const std::string generation = std::to_string(firstGeneration);
    std::vector<char*> argv{const_cast<char*>(TINTORA_SAVE_WORKER), const_cast<char*>(dataDir.c_str()),
                            const_cast<char*>(generation.c_str()), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, TINTORA_SAVE_WORKER, &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    out = pipeFds[0];
    return pid;
}

// Reads what is there until the deadline (or to the end, when the writer is gone).
void drain(int fd, std::string& into, Clock::time_point until) {
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::max<long>(left, 0))) <= 0)
            return;
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            return;
        into.append(buffer, static_cast<size_t>(got));
    }
}

int temporariesIn(const std::string& folder) {
    std::error_code ec;
    int count = 0;
    if (stdfs::is_directory(folder, ec))
        for (const auto& entry : stdfs::directory_iterator(folder, ec))
            count += plat::fs::isTemporaryName(entry.path().filename().string());
    return count;
}

// The file's bytes; nothing when it does not exist, or when it cannot be read (`why` then
// says so, so that a file that is there but unreadable is not taken for a lost one).
std::optional<std::vector<uint8_t>> bytesOf(const std::string& path, std::string* why = nullptr) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!plat::fs::fileExists(path)) {
        if (why)
            *why = "no file " + path;
        return std::nullopt;
    }
    if (!plat::fs::readFile(path, bytes, error)) {
        if (why)
            *why = error;
        return std::nullopt;
    }
    return bytes;
}

// What a folder holds, for a failure's message.
std::string listing(const std::string& folder) {
    std::string out;
    std::error_code ec;
    for (const auto& entry : stdfs::directory_iterator(folder, ec))
        out += " " + entry.path().filename().string();
    return ec ? " (" + ec.message() + ")" : out;
}

std::string describe(const Saves& s) {
    return "last ended save " + (s.ended ? std::to_string(*s.ended) : std::string("none")) + ", cut off " +
           (s.begun ? std::to_string(*s.begun) : std::string("none"));
}

class CrashSafety : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tintora-crash-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dataDir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        stdfs::remove_all(dataDir_, ec);
    }

    // Starts the app over the worker's data, as the next run would; checks every file and
    // the my-works list, then notes what each file holds as its last ended save.
    void startOverAndCheck(SaveLog& saves, int round) {
        SCOPED_TRACE("after kill " + std::to_string(round));
        const std::string json = dataDir_ + "/Historical/Json/", picture = dataDir_ + "/Historical/Picture/";
        leftovers_ += temporariesIn(json) + temporariesIn(picture) + temporariesIn(dataDir_);

        contenttest::FaultApp::Options options;
        options.dataRoot = dataDir_;
        // No content server: nothing here downloads (cache expiry fails at once, and is ignored).
        contenttest::FaultApp app("http://127.0.0.1:" + std::to_string(testsupport::freeLoopbackPort()) + "/",
                                  options);
        ASSERT_TRUE(app.started());
        EXPECT_EQ(temporariesIn(json) + temporariesIn(picture) + temporariesIn(dataDir_), 0)
            << "the start clears what the killed saves left";
        for (const auto& line : app.log().lines())
            EXPECT_FALSE(line.level == plat::LogLevel::Error &&
                         line.text.find("ClearCache") == std::string::npos)
                << line.text;

        std::set<std::string> started;
        for (int p = 0; p < crashtest::pictureCount; ++p) {
            const std::string name = crashtest::pictureName(p);
            SCOPED_TRACE(name);
            Saves& record = saves["record " + std::to_string(p)];
            std::string why;
            if (std::optional<std::vector<uint8_t>> bytes =
                    bytesOf(HistoricalManager::JsonFilePath(name), &why)) {
                Tintora1::HistoricalObject parsed;
                std::string error;
                ASSERT_TRUE(Tintora1::HistoricalObject::FromJson(std::string(bytes->begin(), bytes->end()),
                                                                 parsed, error))
                    << error;
                const int32_t generation = crashtest::generationOf(parsed, p);
                EXPECT_TRUE(record.allows(generation)) << "holds generation " << generation;
                record = {generation, std::nullopt};
                started.insert(name);
            } else {
                EXPECT_FALSE(record.ended) << "a record that was saved is gone: " << why << "; "
                                           << describe(record) << "; the folder holds" << listing(json);
                record = {};
            }

            Saves& board = saves["board " + std::to_string(p)];
            if (std::optional<std::vector<uint8_t>> png =
                    bytesOf(HistoricalManager::PictureFilePath(name), &why)) {
                plat::Image decoded;
                std::string error;
                ASSERT_TRUE(plat::decodePng(*png, decoded, error)) << error;
                std::optional<int32_t> found;
                for (const std::optional<int32_t>& candidate : {board.ended, board.begun})
                    if (candidate &&
                        HistoricalManager::HalfSizeImage(*crashtest::boardFor(p, *candidate)).pixels ==
                            decoded.pixels)
                        found = candidate;
                EXPECT_TRUE(found) << "the board is neither the last saved one nor the one cut off";
                board = {found, std::nullopt};
            } else {
                EXPECT_FALSE(board.ended) << "a board that was saved is gone: " << why << "; "
                                          << describe(board) << "; the folder holds" << listing(picture);
                board = {};
            }
        }

        // The preference file is whole JSON, each value the old or the new one.
        if (std::optional<std::vector<uint8_t>> text = bytesOf(dataDir_ + "/prefs.json")) {
            EXPECT_TRUE(nlohmann::json::parse(text->begin(), text->end(), nullptr, false).is_object());
        }
        Saves& unlocked = saves["unlocked 0"];
        const std::vector<std::string> list = Tintora1::GlobalControl::UnlockedImages();
        if (!list.empty()) {
            const int32_t generation = crashtest::generationOf(list);
            EXPECT_TRUE(unlocked.allows(generation)) << "unlocked list of generation " << generation;
            unlocked = {generation, std::nullopt};
        } else {
            EXPECT_FALSE(unlocked.ended) << "the unlocked list is gone";
        }
        Saves& counter = saves["counter 0"];
        if (app.prefs().hasKey(crashtest::counterKey)) {
            const int32_t generation = app.prefs().getInt(crashtest::counterKey, -1);
            EXPECT_TRUE(counter.allows(generation)) << "counter " << generation;
            counter = {generation, std::nullopt};
        } else {
            EXPECT_FALSE(counter.ended) << "the counter is gone";
        }

        // The my-works list: every started picture, once, and nothing else.
        std::optional<std::vector<std::string>> listed;
        app.gc().LoadAllHistorical([&](std::vector<std::shared_ptr<Tintora1::HistoricalObject>> records) {
            listed.emplace();
            for (const auto& r : records)
                listed->push_back(r->TextureInfoName);
        });
        if (started.empty() && !stdfs::exists(json)) {
            app.app().step(5); // no folder: the list never answers, as designed
            EXPECT_FALSE(listed);
            return;
        }
        ASSERT_TRUE(app.runUntil([&] { return listed.has_value(); }, 2000));
        std::sort(listed->begin(), listed->end());
        EXPECT_EQ(*listed, std::vector<std::string>(started.begin(), started.end()));
    }

    std::string dataDir_;
    int leftovers_ = 0;
};

TEST_F(CrashSafety, SavesKilledAtRandomLeaveWholeFilesAndEveryStartedPicture) {
    std::mt19937 random(20261223);
    std::uniform_int_distribution<int> killAfterMs(1, 150);
    // The rounds the checks below need run whatever the machine's speed; the time budget
    // only bounds the rounds beyond them.
    constexpr int rounds = 40, leastRounds = 10;
    const auto budget = Clock::now() + 20s;
    SaveLog saves;
    int kills = 0, cutOff = 0;
    for (int round = 0; round < rounds && (round < leastRounds || Clock::now() < budget); ++round) {
        int out = -1;
        const pid_t worker = spawnWorker(dataDir_, round * 100000, out);
        ASSERT_GT(worker, 0) << "cannot start " << TINTORA_SAVE_WORKER;
        std::string notes;
        // The delay runs from the worker's first save, not from its start: on a loaded machine
        // its start alone can outlast any delay, and no kill would land inside a save.
        const auto startedBy = Clock::now() + 60s;
        while (notes.empty() && Clock::now() < startedBy)
            drain(out, notes, Clock::now() + 5ms);
        drain(out, notes, Clock::now() + std::chrono::milliseconds(killAfterMs(random)));
        ASSERT_EQ(::kill(worker, SIGKILL), 0);
        int status = 0;
        ::waitpid(worker, &status, 0);
        drain(out, notes, Clock::now() + 2s);
        ::close(out);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the worker ended by itself: " << status;
        ++kills;
        readNotes(notes, saves);
        cutOff +=
            std::any_of(saves.begin(), saves.end(), [](const auto& s) { return s.second.begun.has_value(); });
        startOverAndCheck(saves, round);
        if (HasFatalFailure())
            return;
    }
    std::printf("crash safety: %d kills, %d during a save, %d temporary files left and cleared\n", kills,
                cutOff, leftovers_);
    EXPECT_GE(kills, 10);
    EXPECT_GT(cutOff, 0) << "no kill landed inside a save; the test proves nothing";
}

} // namespace
