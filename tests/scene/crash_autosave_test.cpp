// Crash safety of saving while colouring: the game colours a picture through the script
// channel and is killed (SIGKILL) at random moments, then started again over the data it
// left. After every kill the progress document on disk must be one whole version (a prefix
// of the fills the game made, in order), its coloured image a whole PNG beside it, and only
// the fills of the last 2 seconds before the kill may be missing.
//
// TINTORA_CRASH_KILLS sets the number of kills (a handful by default; the figures quoted for
// this behaviour come from runs of 50 and more), TINTORA_CRASH_SEED the random seed.
#include "platform/png.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace stdfs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// What the game may lose: the fills of this long before the kill.
constexpr auto allowedLoss = 2s;

struct Fill {
    Clock::time_point at;
    int32_t region;
    size_t coloured; // regions coloured after it, restored ones included
};

// One run of the game with its script on a pipe and its log read line by line.
class GameRun {
public:
    GameRun(const stdfs::path& dataDir, const stdfs::path& logFile) {
        const char* resources = std::getenv("TINTORA_RESOURCES");
        int toChild[2], fromChild[2];
        if (!resources || pipe(toChild) != 0 || pipe(fromChild) != 0)
            return;
        const std::string data = dataDir.string();
        pid_ = fork();
        if (pid_ == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 2);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            close(toChild[1]);
            close(fromChild[0]);
            execl(TINTORA_EXE, TINTORA_EXE, "--headless", "--open", "Album3/flowers_row", "--resources",
                  resources, "--data-dir", data.c_str(), "--script", "-", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        in_ = fdopen(toChild[1], "w");
        log_ = fdopen(fromChild[0], "r");
        reader_ = std::thread([this, logFile] { readLog(logFile); });
    }
    ~GameRun() {
        kill();
        if (in_)
            std::fclose(in_);
    }

    bool started() const { return pid_ > 0 && in_ && log_; }
    void send(const std::string& lines) {
        std::fputs(lines.c_str(), in_);
        std::fflush(in_);
    }
    void kill() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        if (reader_.joinable())
            reader_.join();
        if (log_)
            std::fclose(log_);
        log_ = nullptr;
    }
    std::vector<Fill> fills() const {
        std::lock_guard lock(mutex_);
        return fills_;
    }
    bool ended() const { return ended_; }

private:
    pid_t pid_ = -1;
    FILE* in_ = nullptr;
    FILE* log_ = nullptr;
    std::thread reader_;
    mutable std::mutex mutex_;
    std::vector<Fill> fills_;
    std::atomic<bool> ended_{false};

    void readLog(const stdfs::path& logFile) {
        static const std::regex filled(R"(GamePanel: filled region (-?\d+) \((\d+) coloured\))");
        std::ofstream copy(logFile, std::ios::app);
        char buf[4096];
        while (std::fgets(buf, sizeof buf, log_)) {
            const Clock::time_point at = Clock::now();
            copy << buf;
            std::cmatch m;
            if (std::regex_search(buf, m, filled)) {
                std::lock_guard lock(mutex_);
                fills_.push_back({at, std::stoi(m[1]), static_cast<size_t>(std::stoul(m[2]))});
            }
        }
        ended_ = true;
    }
};

// The files of a folder that are not a write's temporary (".NAME.tmpPID-N").
std::vector<stdfs::path> filesIn(const stdfs::path& folder) {
    std::vector<stdfs::path> out;
    std::error_code ec;
    for (const auto& e : stdfs::directory_iterator(folder, ec))
        if (e.is_regular_file() && e.path().filename().string()[0] != '.')
            out.push_back(e.path());
    return out;
}

std::string readAll(const stdfs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The coloured-region list of the progress document on disk (empty when there is none);
// every check of a whole version fails the test here.
std::vector<int32_t> savedRecord(const stdfs::path& dataDir) {
    const std::vector<stdfs::path> documents = filesIn(dataDir / "Historical" / "Json");
    const std::vector<stdfs::path> images = filesIn(dataDir / "Historical" / "Picture");
    EXPECT_LE(documents.size(), 1u);
    EXPECT_LE(images.size(), 1u);
    if (documents.empty())
        return {};
    EXPECT_EQ(images.size(), 1u) << "a document without its image";
    if (!images.empty()) {
        const std::string png = readAll(images[0]);
        plat::Image image;
        std::string error;
        EXPECT_TRUE(plat::decodePng({reinterpret_cast<const uint8_t*>(png.data()), png.size()}, image, error))
            << "the image is not a whole PNG: " << error;
        EXPECT_EQ(image.width, 512);
    }
    const nlohmann::json doc = nlohmann::json::parse(readAll(documents[0]), nullptr, false);
    EXPECT_TRUE(doc.is_object()) << "the document is not whole JSON: " << readAll(documents[0]);
    if (!doc.is_object() || !doc.contains("List_HistoricalColoring"))
        return {};
    EXPECT_EQ(doc.value("TextureInfoName", ""), "flowers_row");
    return doc["List_HistoricalColoring"].get<std::vector<int32_t>>();
}

// Reads a scene dump the game writes (it may still be being written).
std::optional<nlohmann::json> readDump(const stdfs::path& file, Clock::time_point until) {
    while (Clock::now() < until) {
        nlohmann::json dump = nlohmann::json::parse(readAll(file), nullptr, false);
        if (dump.is_object() && dump.contains("objects"))
            return dump;
        std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
}

// Script lines that select every colour whose palette button is on screen and tap each of
// its numbers, a few frames apart.
std::string colouringScript(const nlohmann::json& dump, std::mt19937& rng) {
    struct Target {
        float x, y;
    };
    std::map<std::string, Target> palette;
    std::map<std::string, std::vector<Target>> numbers;
    const float width = dump["screen"][0].get<float>();
    for (const auto& o : dump["objects"]) {
        if (!o.value("activeInHierarchy", false))
            continue;
        const std::string path = o.value("path", "");
        const auto& r = o["rect"];
        const Target centre{r[0].get<float>() + r[2].get<float>() / 2,
                            r[1].get<float>() + r[3].get<float>() / 2};
        for (const auto& c : o["components"]) {
            if (c.value("type", "") != "Text")
                continue;
            const std::string text = c.value("text", "");
            if (path.find("container_btn_Color/btn_Color/text_ColorId") != std::string::npos &&
                centre.x > 0 && centre.x < width)
                palette[text] = centre;
            else if (path.find("container_text_Digital/text_Digital") != std::string::npos)
                numbers[text].push_back(centre);
        }
    }
    std::string script;
    for (auto& [number, button] : palette) {
        script += "tap " + std::to_string(button.x) + " " + std::to_string(button.y) + "\nwait 3\n";
        std::vector<Target>& regions = numbers[number];
        std::shuffle(regions.begin(), regions.end(), rng);
        for (const Target& t : regions)
            script += "tap " + std::to_string(t.x) + " " + std::to_string(t.y) + "\nwait 4\n";
    }
    return script;
}

int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

TEST(CrashWhileColouring, EveryKillLeavesAWholeRecordMissingAtMostTheLastTwoSeconds) {
    const int kills = envInt("TINTORA_CRASH_KILLS", 6);
    const unsigned seed =
        static_cast<unsigned>(envInt("TINTORA_CRASH_SEED", static_cast<int>(std::random_device{}())));
    std::mt19937 rng(seed);
    RecordProperty("seed", std::to_string(seed));
    char pattern[] = "/tmp/tintora-crash-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const stdfs::path dir = pattern, dataDir = dir / "data", dumpFile = dir / "dump.json";

    int fillsMade = 0, fillsLost = 0, killsDuringColouring = 0;
    std::vector<int32_t> restored;
    for (int k = 0; k < kills; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k + 1) + " of " + std::to_string(kills) + ", seed " +
                     std::to_string(seed) + ", log " + (dir / "log.txt").string());
        stdfs::remove(dumpFile);
        GameRun run(dataDir, dir / "log.txt");
        ASSERT_TRUE(run.started());
        run.send("wait 30\ntap-object GamePanelCanvas/GamePanel/panel_Help/btn_Close\nwait 3\ndump " +
                 dumpFile.string() + "\n");
        const std::optional<nlohmann::json> dump = readDump(dumpFile, Clock::now() + 120s);
        ASSERT_TRUE(dump) << "the game never showed the picture";
        run.send(colouringScript(*dump, rng));

        // Most kills come while the player colours, some at any moment after the start.
        const bool anyMoment = std::uniform_int_distribution<int>(0, 4)(rng) == 0;
        if (!anyMoment) {
            const Clock::time_point until = Clock::now() + 60s;
            while (run.fills().empty() && !run.ended() && Clock::now() < until)
                std::this_thread::sleep_for(5ms);
        }
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 3500)(rng)));
        const Clock::time_point killedAt = Clock::now();
        run.kill();

        const std::vector<Fill> fills = run.fills();
        std::vector<int32_t> expected = restored;
        size_t mustHave = restored.size();
        for (const Fill& f : fills) {
            ASSERT_EQ(f.coloured, expected.size() + 1) << "the run went on from the saved record";
            expected.push_back(f.region);
            if (f.at + allowedLoss <= killedAt)
                mustHave = f.coloured;
        }
        const std::vector<int32_t> saved = savedRecord(dataDir);
        ASSERT_LE(saved.size(), expected.size()) << "more on disk than was coloured";
        EXPECT_TRUE(std::equal(saved.begin(), saved.end(), expected.begin()))
            << "the record is not a version the game had";
        long oldestMissingMs = 0;
        for (const Fill& f : fills)
            if (f.coloured > saved.size()) {
                oldestMissingMs =
                    std::chrono::duration_cast<std::chrono::milliseconds>(killedAt - f.at).count();
                break;
            }
        EXPECT_GE(saved.size(), mustHave)
            << "fills older than 2 s before the kill are missing: the oldest was made " << oldestMissingMs
            << " ms before it";
        fillsMade += static_cast<int>(fills.size());
        fillsLost += static_cast<int>(expected.size() - saved.size());
        killsDuringColouring += fills.empty() ? 0 : 1;
        restored = saved;
        // A picture with nothing left to colour on the first palette page starts over.
        if (fills.empty() && !anyMoment) {
            stdfs::remove_all(dataDir);
            restored.clear();
        }
    }
    std::printf("crash test: %d kills (%d while colouring), %d fills made, %d lost (seed %u)\n", kills,
                killsDuringColouring, fillsMade, fillsLost, seed);
    EXPECT_GT(fillsMade, 0) << "the script coloured nothing";
    if (!HasFailure()) {
        std::error_code ec;
        stdfs::remove_all(dir, ec);
    }
}

} // namespace
