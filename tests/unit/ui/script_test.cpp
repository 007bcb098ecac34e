// The script runner against a real engine and window, and the `tintora` program itself.
#include "main/engine_script_host.h"
#include "main/options.h"
#include "main/script_runner.h"
#include "platform/log.h"
#include "render_headless/render_headless.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <ext/stdio_filebuf.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace plat;
using namespace Tintora1;

namespace {

namespace fs = std::filesystem;

// Remembers the touches every frame saw.
class TouchRecorder : public Behaviour {
public:
    // One entry for each update, including empty ones for frames without a touch, so tests have to
    // skip those.
    std::vector<std::vector<Touch>> frames;

protected:
    void update() override { frames.push_back(engine().input().touches()); }
};

// Binary mode keeps the PNG bytes unchanged. A file that cannot be opened gives an empty vector,
// which then fails in the decoder's ASSERT.
std::vector<uint8_t> readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every test runs scripts against its own headless engine and 540 x 960 window. The scene is a
// canvas with a touch recorder and one red button, so a script's effect can be read from the
// recorded touches, the click count, the answers or the files in dir.
class Script : public ::testing::Test {
protected:
    std::unique_ptr<Engine> engine;
    std::unique_ptr<AppWindow> window;
    TouchRecorder* recorder = nullptr;
    Button* button = nullptr;
    int clicks = 0;
    fs::path dir;

    void SetUp() override {
        Resources::setRoot(tintora::test::RenderedApp::resourceDir());
        setDefaultFontPath(tintora::test::RenderedApp::resourceDir() + "/Fonts/wqy-microhei.ttc");
        registerUiComponents();
        EngineSettings s;
        // Frames advance by a fixed time instead of the real clock, so a sleep in a script always
        // takes the same number of frames.
        s.fixedTimeStep = true;
        engine = std::make_unique<Engine>(s);
        window = AppWindow::create(*engine, {.headless = true, .width = 540, .height = 960});
        ASSERT_TRUE(window);
        GameObject* canvas = engine->createObject("Canvas");
        canvas->addComponent<Canvas>();
        recorder = canvas->addComponent<TouchRecorder>();
        GameObject* b = engine->createObject("btn_A", canvas);
        b->transform().setSizeDelta({200, 100});
        // Two canvas units make one pixel here, so the centre is at 270 + 200 / 2 = 370 and 480 +
        // 400 / 2 = 680, counted from the bottom left.
        b->transform().setAnchoredPosition({200, 400}); // screen centre (370, 680)
        b->addComponent<UiImage>()->setColor32({255, 0, 0, 255});
        button = b->addComponent<Button>();
        button->addListener([this] { ++clicks; });
        // Named after the running test, so that tests do not find each other's files.
        dir = fs::temp_directory_path() /
              ("script_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        // The window was created on *engine, so it goes first, while the engine still exists.
        window.reset();
        engine.reset();
        fs::remove_all(dir);
    }

    // Runs a script to its end; returns what it answered.
    std::string run(const std::string& text) {
        ScriptSource source(std::make_shared<std::istringstream>(text));
        EngineScriptHost host(*engine, *window);
        std::ostringstream out;
        ScriptRunner runner(source, host, out, true);
        // The runner works on both sides of a frame: beforeFrame ahead of the engine's step, and
        // afterRender through this hook, once there is a picture and before it is presented.
        window->setBeforePresent([&] { runner.afterRender(); });
        // The cap of 2000 frames turns a script that never finishes into a failed comparison
        // instead of a hang.
        for (int i = 0; i < 2000 && !runner.finished() && !engine->quitRequested(); ++i) {
            window->pollEvents();
            runner.beforeFrame();
            // The script can end inside beforeFrame; leaving here avoids stepping a frame that no
            // command asked for.
            if (runner.finished())
                break;
            engine->step();
        }
        // The hook refers to the local runner, but the window outlives this call. Left in place,
        // it would reach a destroyed object on the next frame.
        window->setBeforePresent({});
        return out.str();
    }
};

TEST_F(Script, EveryCommandAnswersOkOrAnError) {
    // Eleven lines give nine answers, as the comment and the blank line get none. A bad line does
    // not end the script: the last tap still answers ok.
    std::string out = run("wait 1\n"
                          "# a comment\n"
                          "\n"
                          "fly 1 2\n"
                          "tap 10\n"
                          "tap 10 ten\n"
                          "wait -3\n"
                          "press 1 1 12\n"
                          "key home\n"
                          "tap-object Canvas/missing\n"
                          "tap 5 5\n");
    EXPECT_EQ(out, "ok\n"
                   "error: unknown command \"fly\"\n"
                   "error: tap: wrong number of arguments in \"tap 10\"\n"
                   "error: tap: \"ten\" is not a number\n"
                   "error: wait: \"-3\" is not a frame count from 0 to 36000\n"
                   "error: press: pointer id must be 0 to 9\n"
                   "error: key: only \"back\" is known, got \"home\"\n"
                   "error: tap-object: no object Canvas/missing\n"
                   "ok\n");
}

TEST_F(Script, WaitAndSleepLetFramesPass) {
    std::string out = run("wait 10\nsleep 0.5\ndump -\n");
    // "dump -" writes its JSON among the ok lines, so the object is cut out from the first opening
    // brace to the last closing one.
    auto brace = out.find('{');
    ASSERT_NE(brace, std::string::npos) << out;
    auto dump = nlohmann::json::parse(out.substr(brace, out.rfind('}') - brace + 1));
    // 10 frames of waiting plus 30 for the half second, which is 60 fixed steps to a second.
    EXPECT_EQ(dump["frame"], 40);
}

TEST_F(Script, DragAndPinchMoveFingersInScriptPixels) {
    ASSERT_EQ(run("drag 100 100 300 100 4\n"), "ok\n");
    // Script y = 100 from the top is screen y = 860 from the bottom.
    auto& f = recorder->frames;
    auto first = std::find_if(f.begin(), f.end(), [](auto& t) { return !t.empty(); });
    ASSERT_NE(first, f.end());
    EXPECT_EQ((*first)[0].phase, TouchPhase::Began);
    EXPECT_EQ((*first)[0].position, (Vec2f{100, 860}));
    std::vector<float> xs;
    for (auto& t : f)
        if (!t.empty())
            xs.push_back(t[0].position.x);
    // Four steps over 200 pixels are 50 each. The end position is seen in two frames, so there are
    // six entries for four steps.
    EXPECT_EQ(xs, (std::vector<float>{100, 150, 200, 250, 300, 300}));

    // Drops the touches of the drag, so that the distances below come from the pinch alone.
    recorder->frames.clear();
    ASSERT_EQ(run("pinch 270 480 100 300 4\n"), "ok\n");
    std::vector<float> distances;
    for (auto& t : recorder->frames)
        if (t.size() == 2)
            distances.push_back(distance(t[0].position, t[1].position));
    ASSERT_GE(distances.size(), 5u);
    EXPECT_FLOAT_EQ(distances.front(), 100);
    // The spread grows from 100 to 300 in four steps of 50, so the third two-finger frame, at
    // index 2, is at 200.
    EXPECT_FLOAT_EQ(distances[2], 200);
    EXPECT_FLOAT_EQ(distances.back(), 300);
    for (auto& t : recorder->frames)
        for (auto& touch : t)
            EXPECT_FLOAT_EQ(touch.position.y, 480) << "fingers stay level with the centre";
}

TEST_F(Script, TapObjectClicksAndDumpGivesTappableRectangles) {
    std::string out = run("tap-object Canvas/btn_A\ndump " + (dir / "scene.json").string() + "\n");
    EXPECT_EQ(out, "ok\nok\n");
    EXPECT_EQ(clicks, 1);
    auto dump = nlohmann::json::parse(std::ifstream(dir / "scene.json"));
    // Points into dump, so dump must stay alive and unchanged while btn is used. It stays null if
    // no path matches, which the ASSERT below catches before it is read.
    const nlohmann::json* btn = nullptr;
    for (auto& o : dump["objects"])
        if (o["path"] == "Canvas/btn_A")
            btn = &o;
    ASSERT_NE(btn, nullptr);
    // 200 × 100 canvas units are 100 × 50 pixels; the centre is at script (370, 280).
    EXPECT_EQ((*btn)["rect"], nlohmann::json({320.0, 255.0, 100.0, 50.0}));
    // The x and y in the rectangle are its top left corner in script pixels: 370 - 50 / 2... is
    // not needed for the flags here, which only make sure the Button entry was really met and its
    // check not skipped.
    bool sawButton = false;
    for (auto& c : (*btn)["components"]) {
        if (c["type"] == "Button") {
            EXPECT_EQ(c["interactable"], true);
            sawButton = true;
        }
        if (c["type"] == "Image") {
            // The 8-bit colour {255, 0, 0, 255} from SetUp comes out as fractions of 1.
            EXPECT_EQ(c["tint"], nlohmann::json({1.0, 0.0, 0.0, 1.0}));
        }
    }
    EXPECT_TRUE(sawButton);

    // Tapping the dumped centre as it is lands on the button too.
    run("tap 370 280\n");
    EXPECT_EQ(clicks, 2);
    // An inactive object is still found by its path, so the answer differs from the one for a
    // missing object.
    button->gameObject().setActive(false);
    EXPECT_EQ(run("tap-object Canvas/btn_A\n"), "error: tap-object: Canvas/btn_A is not active\n");
}

TEST_F(Script, ScreenshotWritesThisFrameAndReportsFailures) {
    fs::path shot = dir / "shot.png";
    std::string out = run("wait 1\nscreenshot " + shot.string() + "\nscreenshot /no/such/dir/x.png\n");
    EXPECT_EQ(out, "ok\nok\nerror: screenshot: cannot write /no/such/dir/x.png\n");
    Image img;
    std::string error;
    // Stops the test if decoding failed, before the pixel index below can run past an empty image.
    ASSERT_TRUE(decodePng(readFile(shot), img, error)) << error;
    EXPECT_EQ(img.width, 540);
    EXPECT_EQ(img.height, 960);
    // The red button at screen (370, 680): PNG rows come back from the bottom.
    const uint8_t* p = &img.pixels[(680 * 540 + 370) * 4];
    // p points at the four channel bytes of that pixel, red first and green second.
    EXPECT_GT(p[0], 250);
    EXPECT_LT(p[1], 5);
}

TEST_F(Script, CommandsArrivingSlowlyHoldTheFramesHeadless) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    auto buf = std::make_shared<__gnu_cxx::stdio_filebuf<char>>(fds[0], std::ios::in);
    struct PipeStream : std::istream {
        // A std::istream does not own its buffer, so the stream keeps a share of it for as long as
        // it lives. The base is initialised first, so b.get() is read before b is moved from.
        std::shared_ptr<std::streambuf> keep;
        explicit PipeStream(std::shared_ptr<std::streambuf> b) : std::istream(b.get()), keep(std::move(b)) {}
    };
    ScriptSource source(std::make_shared<PipeStream>(buf));
    EngineScriptHost host(*engine, *window);
    std::ostringstream out;
    ScriptRunner runner(source, host, out, true);
    std::thread writer([fd = fds[1]] {
        auto say = [fd](const char* s) { (void)!write(fd, s, strlen(s)); };
        say("wait 3\n");
        // The pause leaves the runner without a command for far longer than a frame takes. As the
        // loop below steps the engine on every pass, beforeFrame itself has to wait for input, or
        // extra frames would be counted.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        say("wait 2\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Closing the write end gives the reader its end of file, which lets the script finish.
        close(fd);
    });
    int loops = 0;
    while (!runner.finished() && loops++ < 1000) {
        runner.beforeFrame();
        if (runner.finished())
            break;
        engine->step();
    }
    // A std::thread must be joined before it is destroyed, or the program terminates.
    writer.join();
    EXPECT_EQ(out.str(), "ok\nok\n");
    // Frames passed only for the commands, however long the input took to arrive.
    EXPECT_EQ(engine->frameCount(), 5u);
}

TEST_F(Script, QuitEndsTheScript) {
    // One answer for two lines: the wait after quit is never answered.
    EXPECT_EQ(run("quit\nwait 5\n"), "ok\n");
    EXPECT_TRUE(engine->quitRequested());
}

TEST(Options, ParseTheCommandLine) {
    std::string error;
    auto o =
        parseOptions({"--headless", "--window",     "300x400", "--frames",       "7",          "--screenshot",
                      "a.png",      "--script",     "-",       "--data-dir",     "/d",         "--resources",
                      "/r",         "--package-id", "x.y",     "--content-base", "file:///p/", "--ca-file",
                      "ca.pem",     "--lang",       "en-US"},
                     error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->width, 300);
    EXPECT_EQ(o->height, 400);
    EXPECT_EQ(o->frames, 7);
    EXPECT_EQ(o->screenshot, "a.png");
    EXPECT_EQ(o->script, "-");
    EXPECT_EQ(o->dataDir, "/d");
    EXPECT_EQ(o->resources, "/r");
    EXPECT_EQ(o->packageId, "x.y");
    EXPECT_EQ(o->contentBase, "file:///p/");
    EXPECT_EQ(o->caFile, "ca.pem");
    EXPECT_EQ(o->lang, "en-US");

    auto defaults = parseOptions({}, error);
    ASSERT_TRUE(defaults);
    EXPECT_FALSE(defaults->resources.empty()) << "the build's resources by default";

    // Covers a size without a height, a zero width, a negative count, trailing letters after a
    // number, an unknown flag, a language that is not accepted, and flags whose value is missing
    // at the end of the line.
    const std::vector<std::vector<std::string>> bad = {
        {"--window", "300"}, {"--window", "0x10"}, {"--frames", "-1"},  {"--frames"},
        {"--fly"},           {"--frames", "3x"},   {"--lang", "fr-FR"}, {"--lang"}};
    for (const auto& args : bad) {
        EXPECT_FALSE(parseOptions(args, error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
