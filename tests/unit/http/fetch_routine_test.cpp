// The fetcher inside the engine: polled in the begin-frame phase, awaited by routines.
#include "fetch_test_support.h"
#include "platform/scene.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The url is taken by value because the coroutine outlives the call that starts it; the references
// must stay valid until it ends or is stopped. The request lives in the coroutine's frame, so
// destroying the frame lets go of it. answeredInFrame is written last, and 0 means that no answer
// has come.
plat::Routine load(std::string url, plat::Fetcher& fetcher, plat::Engine& engine, std::string& text,
                   uint64_t& answeredInFrame) {
    auto request = fetcher.get(std::move(url));
    plat::WaitAwaiter fetched = plat::waitForFetch(request);
    co_await fetched;
    text = request->ok() ? request->text() : "error: " + request->error();
    answeredInFrame = engine.frameCount();
}

// Steps frames until the predicate holds; the wall-clock bound only guards against a hang.
template <class Predicate> void stepUntil(plat::Engine& engine, Predicate done) {
    // Running out of time is not reported here, so callers must check the result themselves.
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!done() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(1ms);
        engine.step();
    }
}

TEST(FetchInRoutines, AnswerArrivesInALaterFrame) {
    char pattern[] = "/tmp/tintora-routine-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // Cleans up even when an ASSERT leaves the test early. Being declared before the engine and
    // the fetcher, it is destroyed after them.
    struct RemoveAtEnd {
        std::string dir;
        ~RemoveAtEnd() { std::filesystem::remove_all(dir); }
    } cleanup{pattern};
    const std::string path = cleanup.dir + "/精选 doc.txt";
    std::ofstream(path) << "document";

    plat::Engine engine;
    plat::Fetcher fetcher;
    plat::pollFetcherEachFrame(engine, fetcher);
    auto* host = engine.createObject("host")->addComponent<plat::Behaviour>();
    std::string text;
    uint64_t answeredInFrame = 0;
    // Moves the counter on before the start frame is noted, as 0 is the mark for "no answer".
    engine.step();
    const uint64_t startFrame = engine.frameCount();
    host->startRoutine(load("file://" + path, fetcher, engine, text, answeredInFrame));
    stepUntil(engine, [&] { return answeredInFrame != 0; });
    EXPECT_EQ(text, "document");
    EXPECT_GT(answeredInFrame, startFrame);
}

TEST(FetchInRoutines, StoppingTheRoutineCancelsItsTransfer) {
    fetchtest::OneShotServer server("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n", 10s);
    plat::Engine engine;
    plat::Fetcher fetcher;
    plat::pollFetcherEachFrame(engine, fetcher);
    auto* host = engine.createObject("host")->addComponent<plat::Behaviour>();
    std::string text;
    uint64_t answeredInFrame = 0;
    const plat::RoutineHandle handle = host->startRoutine(load(
        "http://127.0.0.1:" + std::to_string(server.port()) + "/", fetcher, engine, text, answeredInFrame));
    // Stopping before the server has answered would not show that a transfer under way is cut off.
    stepUntil(engine, [&] { return server.answered(); });
    ASSERT_TRUE(server.answered());
    EXPECT_EQ(fetcher.pending(), 1u) << "the server holds the body back for 10 s";
    host->stopRoutine(handle);
    // The cancellation takes effect in a later poll, so frames must go on until nothing is
    // pending.
    stepUntil(engine, [&] { return fetcher.pending() == 0; });
    server.join();
    EXPECT_TRUE(server.clientClosedEarly());
    EXPECT_EQ(answeredInFrame, 0u);
}

} // namespace
