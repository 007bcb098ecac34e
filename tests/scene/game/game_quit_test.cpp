// Quitting the program while a picture is open: a termination signal ends the run through
// the quit path, which captures the board in the frame the program still renders and waits
// for the progress document and the coloured image to be written before the process ends.
// On a real X server, a window manager destroying the window (xdotool windowclose) takes the
// same path.
#include <gtest/gtest.h>

#include "platform/png.h"
#include "support/program_script.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace stdfs = std::filesystem;

// The files of a folder tree, relative to it, sorted.
std::vector<std::string> filesUnder(const stdfs::path& root) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = stdfs::recursive_directory_iterator(root, ec);
         !ec && it != stdfs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file())
            out.push_back(stdfs::relative(it->path(), root).string());
    std::sort(out.begin(), out.end());
    return out;
}

// The number labels the board shows (script pixels: the rectangle's centre).
struct Label {
    std::string number;
    double x, y, area;
};
std::vector<Label> boardLabels(const nlohmann::json& scene) {
    std::vector<Label> out;
    if (!scene.is_object())
        return out;
    for (const auto& o : scene["objects"]) {
        if (o.value("name", "") != "text_Digital" || !o.value("activeInHierarchy", false))
            continue;
        const auto& r = o["rect"];
        for (const auto& c : o["components"])
            if (c.value("type", "") == "Text")
                out.push_back({c.value("text", ""), r[0].get<double>() + r[2].get<double>() / 2,
                               r[1].get<double>() + r[3].get<double>() / 2,
                               r[2].get<double>() * r[3].get<double>()});
    }
    return out;
}

// Closes the first-run help as soon as it shows, then fills one region: a tap on the largest
// label of each number in turn, until the board shows one label fewer (a tap on a number
// that is not the selected colour fills nothing). Waits on what the program shows, not on a
// number of frames, so a slow start or a loaded machine changes nothing. False, with the
// reason, when the help never showed or no tap filled anything.
bool closeHelpAndFillARegion(testsupport::ProgramScript& script, std::string& why) {
    using testsupport::ProgramScript;
    const std::string help = "GamePanelCanvas/GamePanel/panel_Help";
    if (!script.waitFor(
            [&](const nlohmann::json& d) { return ProgramScript::active(d, help + "/btn_Close"); })) {
        why = "the first-run help never showed";
        return false;
    }
    if (script.run("tap-object " + help + "/btn_Close") != "ok") {
        why = "the help's close button took no tap";
        return false;
    }
    std::vector<Label> labels;
    if (!script.waitFor([&](const nlohmann::json& d) {
            labels = boardLabels(d);
            return !ProgramScript::active(d, help) && !labels.empty();
        })) {
        why = "the board never showed its numbers";
        return false;
    }
    std::map<std::string, Label> largest;
    for (const Label& l : labels)
        if (!largest.count(l.number) || largest[l.number].area < l.area)
            largest[l.number] = l;
    for (const auto& [number, label] : largest) {
        std::ostringstream tap;
        tap << "tap " << label.x << " " << label.y;
        if (!script.run(tap.str()) || !script.run("wait 1")) {
            why = "the program ended";
            return false;
        }
        if (boardLabels(script.dump()).size() < labels.size())
            return true;
    }
    why = "no tap on any of the " + std::to_string(labels.size()) + " labels filled a region";
    return false;
}

class QuitSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(QuitSignalTest, SignalWhileTheScriptWaitsSavesThePicture) {
    char pattern[] = "/tmp/tintora-quit-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const stdfs::path dir = pattern;
    const char* resources = std::getenv("TINTORA_RESOURCES");
    ASSERT_TRUE(resources);

    const std::string dataDir = (dir / "data").string(), errFile = (dir / "err.txt").string();
    testsupport::ProgramScript script(
        TINTORA_EXE,
        {"--headless", "--open", "Album3/flowers_row", "--resources", resources, "--data-dir", dataDir}, {},
        errFile);
    ASSERT_TRUE(script.started());

    // Close the first-run help and fill a region; the script's input then stays open and
    // silent.
    std::string why;
    ASSERT_TRUE(closeHelpAndFillARegion(script, why)) << why;
    ASSERT_TRUE(script.run("wait 5")) << "the program ended early";

    kill(script.pid(), GetParam());
    // A program that ignores the signal would keep the test waiting for ever: after a
    // generous minute it is killed and the test fails.
    const int status = script.waitForEnd();
    ASSERT_NE(status, -1) << "the program did not end on the signal";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

    const std::vector<std::string> saved = filesUnder(dir / "data" / "Historical");
    ASSERT_EQ(saved.size(), 2u) << "the progress document and the coloured image";
    std::ifstream json(dir / "data" / "Historical" / saved[0]);
    const std::string text((std::istreambuf_iterator<char>(json)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"TextureInfoName\":\"flowers_row\""), std::string::npos) << text;
    EXPECT_EQ(text.find("\"List_HistoricalColoring\":[]"), std::string::npos)
        << "some region was coloured: " << text;
    std::ifstream png(dir / "data" / "Historical" / saved[1], std::ios::binary);
    char magic[4] = {};
    png.read(magic, 4);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    std::error_code ec;
    stdfs::remove_all(dir, ec);
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return info.param == SIGTERM ? "SIGTERM" : "SIGINT"; });

// A real X server of its own (Xvfb on the display it picks), stopped with the test.
class XServer {
public:
    XServer() {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            if (FILE* devnull = std::fopen("/dev/null", "w"))
                dup2(fileno(devnull), 2);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x1024x24", "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // The server writes its number and the newline in two writes, and ends itself when
        // the second one fails: the pipe stays open until the newline is in. (Reading once
        // and closing killed the server now and then on a loaded machine, under the game.)
        std::string number;
        char c = 0;
        for (;;) {
            const ssize_t n = read(fds[0], &c, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n != 1 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        if (c == '\n' && !number.empty())
            display_ = ":" + number;
    }
    ~XServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    // ":N", empty when the server did not start.
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

TEST(WindowClose, AWindowManagerDestroyingTheWindowSavesThePictureAndEndsCleanly) {
    XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start (scripts/setup installs it)";
    ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0)
        << "xdotool is missing (scripts/setup installs it)";
    char pattern[] = "/tmp/tintora-close-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const stdfs::path dir = pattern;
    const char* resources = std::getenv("TINTORA_RESOURCES");
    ASSERT_TRUE(resources);

    const std::string dataDir = (dir / "data").string(), errFile = (dir / "err.txt").string();
    testsupport::ProgramScript script(TINTORA_EXE,
                                      {"--window", "540x960", "--open", "Album3/flowers_row", "--resources",
                                       resources, "--data-dir", dataDir},
                                      {"DISPLAY=" + x.display(), "SDL_VIDEODRIVER="}, errFile);
    ASSERT_TRUE(script.started());

    // Fill a region as in the signal test, then leave the script silent while the window
    // manager closes the window.
    std::string why;
    ASSERT_TRUE(closeHelpAndFillARegion(script, why)) << why;
    ASSERT_TRUE(script.run("wait 5")) << "the program ended early";

    // The game's window by its title: SDL keeps other, unseen windows of the same process.
    const std::string close =
        "DISPLAY=" + x.display() + " xdotool search --sync --name '^Tintora$' windowclose >/dev/null 2>&1";
    EXPECT_EQ(std::system(close.c_str()), 0);
    const int status = script.waitForEnd();
    std::ifstream errIn(errFile);
    const std::string err((std::istreambuf_iterator<char>(errIn)), std::istreambuf_iterator<char>());
    ASSERT_NE(status, -1) << "the program did not end on the close\n" << err;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << err;

    const std::vector<std::string> saved = filesUnder(dir / "data" / "Historical");
    ASSERT_EQ(saved.size(), 2u) << "the progress document and the coloured image\n" << err;
    std::ifstream json(dir / "data" / "Historical" / saved[0]);
    const std::string text((std::istreambuf_iterator<char>(json)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("\"List_HistoricalColoring\":[]"), std::string::npos)
        << "the fills were kept: " << text;
    // The image shows the picture, not the black of a window that was already gone.
    std::ifstream png(dir / "data" / "Historical" / saved[1], std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(png)), std::istreambuf_iterator<char>());
    plat::Image img;
    std::string error;
    ASSERT_TRUE(plat::decodePng(bytes, img, error)) << error;
    size_t bright = 0;
    for (size_t i = 0; i + 2 < img.pixels.size(); i += static_cast<size_t>(img.channels))
        bright += img.pixels[i] + img.pixels[i + 1] + img.pixels[i + 2] > 300 ? 1 : 0;
    EXPECT_GT(bright, img.pixels.size() / img.channels / 4) << "the saved image is dark";
    std::error_code ec;
    stdfs::remove_all(dir, ec);
}

} // namespace
