/*
 * Runs plat::Fetcher against real files and loopback servers and checks the bodies, decoded
 * images, error texts and limits it reports. A request is started with get() and moves on only
 * while the fetcher is polled, mostly through runFramesUntilDone; its results are read once it is
 * done. The file tests share a fixture that gives each one a fetcher and a temporary folder, while
 * the HTTP answers come from a table of canned responses, one short-lived server per case. Further
 * tests cover address encoding, the extra certificate file, the total time limit and cancelling by
 * letting go of the request.
 */
#include "fetch_test_support.h"
#include "platform/limits.h"
#include "platform/log.h"
#include "platform/png.h"
#include "support/fault_server.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace stdfs = std::filesystem;
using namespace std::chrono_literals;
using fetchtest::OneShotServer;
using fetchtest::runFramesUntilDone;

class FileFetch : public ::testing::Test {
protected:
    // The folder name holds what a URL would read differently: spaces, non-ASCII letters, "%41"
    // (an escaped A), "#" (a fragment) and "?" (a query). A fetch finds its file only if the path
    // is taken literally. mkdtemp fills in the X's in place, so the pattern has to be a writable
    // array.
    void SetUp() override {
        char pattern[] = "/tmp/tintora-fetch-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = std::string(pattern) + "/folder with spaces/精选 %41#?";
        stdfs::create_directories(dir_);
        root_ = pattern;
    }
    void TearDown() override { stdfs::remove_all(root_); }

    // The stream is a temporary that closes at the end of its statement, so the whole content is
    // in the file before the path is returned.
    std::string write(const std::string& name, const std::string& content) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    plat::Fetcher fetcher_;
    std::string root_, dir_;
};

TEST_F(FileFetch, ReadsRawPathsWithSpacesAndUtf8) {
    const std::string path = write("猫 1.json", "{\"a\":\"精选\"}");
    auto request = fetcher_.get("file://" + path);
    EXPECT_FALSE(request->done()) << "answers only arrive through poll()";
    const int frames = runFramesUntilDone(fetcher_, *request);
    ASSERT_TRUE(request->done());
    EXPECT_GE(frames, 1);
    EXPECT_EQ(request->error(), "");
    EXPECT_TRUE(request->ok());
    EXPECT_EQ(request->text(), "{\"a\":\"精选\"}");
    EXPECT_EQ(request->bytes().size(), request->text().size());
    // A file has no HTTP status, so ok() has to accept 0 here.
    EXPECT_EQ(request->status(), 0);
    EXPECT_EQ(fetcher_.pending(), 0u);
}

// Whatever goes wrong, get() still hands back a request that finishes with an error, even for an
// unknown scheme or a string that is no URL. The PNG case is read without trouble and fails only
// in decoding; the same file without decodeImage would be plain bytes.
TEST_F(FileFetch, FailuresNameTheirCause) {
    const std::string notPng = write("not-a.png", "plain text");
    const std::string big = write("big.bin", std::string(5000, 'x'));
    struct Case {
        std::string url;
        plat::FetchOptions options;
        const char* errorPart;
    };
    plat::FetchOptions image;
    image.decodeImage = true;
    plat::FetchOptions small;
    // One byte less than the file holds.
    small.maxBodyBytes = 4999;
    const Case cases[] = {
        {"file://" + dir_ + "/missing.json", {}, "Couldn't open file"},
        {"file://" + dir_, {}, "it is a folder"},
        {"file://" + notPng, image, "PNG decode"},
        {"file://" + big, small, "body larger than 4999 bytes"},
        {"gopher://127.0.0.1/x", {}, "gopher"},
        {"not a url", {}, "URL"},
    };
    for (const auto& c : cases) {
        auto request = fetcher_.get(c.url, c.options);
        runFramesUntilDone(fetcher_, *request);
        ASSERT_TRUE(request->done()) << c.url;
        EXPECT_NE(request->error().find(c.errorPart), std::string::npos) << c.url << ": " << request->error();
        EXPECT_FALSE(request->ok());
        EXPECT_TRUE(request->image().empty());
    }
}

TEST_F(FileFetch, TheFetchersLimitsApplyUnlessARequestNamesItsOwn) {
    const std::string big = write("big.bin", std::string(5000, 'x'));
    // The limits are read, changed in one field and set again, so the others keep their values.
    plat::FetchLimits limits = fetcher_.limits();
    limits.maxBodyBytes = 4999;
    fetcher_.setLimits(limits);
    plat::FetchOptions roomier;
    // Equal to the file's size: a body that just reaches the limit is accepted, and the request's
    // own value wins over the fetcher's 4999.
    roomier.maxBodyBytes = 5000;
    struct Case {
        plat::FetchOptions options;
        const char* error;
    };
    for (const Case& c : {Case{{}, "body larger than 4999 bytes"}, Case{roomier, ""}}) {
        auto request = fetcher_.get("file://" + big, c.options);
        runFramesUntilDone(fetcher_, *request);
        ASSERT_TRUE(request->done());
        EXPECT_EQ(request->error(), c.error);
    }
}

TEST_F(FileFetch, DecodesImagesOnTheWorker) {
    // Sixteen different bytes show up any swapped row or channel, and the low alpha values (4, 8,
    // 12, 16) would expose colours multiplied by alpha. PNG is lossless, so the pixels must come
    // back exactly.
    plat::Image pixels{2, 2, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(plat::encodePng(pixels, png, error));
    const std::string path = write("picture 图.png", std::string(png.begin(), png.end()));
    plat::FetchOptions options;
    options.decodeImage = true;
    auto request = fetcher_.get("file://" + path, options);
    runFramesUntilDone(fetcher_, *request);
    ASSERT_TRUE(request->ok()) << request->error();
    EXPECT_EQ(request->image().width, 2);
    EXPECT_EQ(request->image().pixels, pixels.pixels);
    EXPECT_EQ(request->bytes().size(), png.size()) << "the raw bytes stay available";
}

// All 40 are started before the first poll, so waiting for one also moves the others on, and later
// ones may be done before their turn. The vector keeps every request alive, since a dropped one is
// cancelled.
TEST_F(FileFetch, ManyRequestsCompleteInOneLoop) {
    std::vector<std::shared_ptr<plat::FetchRequest>> requests;
    for (int i = 0; i < 40; ++i) {
        requests.push_back(fetcher_.get("file://" + write("f" + std::to_string(i), std::to_string(i))));
    }
    for (size_t i = 0; i < requests.size(); ++i) {
        runFramesUntilDone(fetcher_, *requests[i]);
        ASSERT_TRUE(requests[i]->ok()) << requests[i]->error();
        EXPECT_EQ(requests[i]->text(), std::to_string(i));
    }
    EXPECT_EQ(fetcher_.pending(), 0u);
}

// In a file address everything is literal, so "%", "#" and "?" are escaped: 100%#? becomes
// 100%25%23%3F. In a web address those characters already have a meaning and stay, so a%20b is not
// escaped twice. Spaces and each byte of a UTF-8 letter are escaped in both; 精 has three bytes and
// becomes %E7%B2%BE.
TEST(CurlAddress, PercentEncodesWhatCurlRefusesRaw) {
    const std::pair<const char*, const char*> cases[] = {
        {"file:///tmp/a b/精.txt", "file:///tmp/a%20b/%E7%B2%BE.txt"},
        {"file:///x/100%#?", "file:///x/100%25%23%3F"},
        {"https://host/a%20b?q=1&r=#f", "https://host/a%20b?q=1&r=#f"},
        {"https://host/精选/a b.zip", "https://host/%E7%B2%BE%E9%80%89/a%20b.zip"},
    };
    for (const auto& [url, address] : cases) {
        EXPECT_EQ(plat::curlAddress(url), address);
    }
}

struct ServerCase {
    const char* name;
    std::string response;
    std::chrono::milliseconds holdOpen; // how long the server keeps the connection after answering
    plat::FetchOptions options;
    const char* errorPart; // empty: success
    // The expected text on failure too: whatever arrived before the error stays readable.
    const char* body;
};

// GoogleTest finds this by argument lookup when it prints a parameter; without it a failure would
// show the struct as raw bytes.
void PrintTo(const ServerCase& c, std::ostream* os) {
    *os << c.name;
}

plat::FetchOptions stallAfter(long seconds) {
    plat::FetchOptions options;
    options.stallSeconds = seconds;
    return options;
}

plat::FetchOptions ceiling(size_t bytes) {
    plat::FetchOptions options;
    options.maxBodyBytes = bytes;
    return options;
}

class ServerFetch : public ::testing::TestWithParam<ServerCase> {};

TEST_P(ServerFetch, AnswersOrFailsClearly) {
    const ServerCase& c = GetParam();
    // The server has to exist before the request is made, as the address needs its port.
    OneShotServer server(c.response, c.holdOpen);
    plat::Fetcher fetcher;
    auto request = fetcher.get("http://127.0.0.1:" + std::to_string(server.port()) + "/x", c.options);
    runFramesUntilDone(fetcher, *request);
    ASSERT_TRUE(request->done());
    // The error is searched for a part only, since the rest of the wording may come from curl. The
    // body is compared in both branches.
    if (*c.errorPart) {
        EXPECT_NE(request->error().find(c.errorPart), std::string::npos) << request->error();
    } else {
        EXPECT_EQ(request->error(), "");
    }
    EXPECT_EQ(request->text(), c.body);
}

// cutShort promises 100 bytes and sends 9, so 91 are missing. declaredTooLong fails on its header
// alone, 100 against a limit of 99. growsTooLong declares no length, so its limit of 9 can only be
// noticed while the ten digits arrive, and none of them is kept. The last argument turns each
// case's name into a test name, so names must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerFetch,
    ::testing::Values(
        ServerCase{"ok", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 0ms, {}, "", "hello"},
        ServerCase{"notFound",
                   "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone",
                   0ms,
                   {},
                   "HTTP 404",
                   "gone"},
        ServerCase{"serverError", "HTTP/1.1 503 Busy\r\nContent-Length: 0\r\n\r\n", 0ms, {}, "HTTP 503", ""},
        ServerCase{"cutShort",
                   "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this",
                   0ms,
                   {},
                   "bytes remaining to read",
                   "only this"},
        // The server would hold the connection for 10 s; the 1 s stall limit ends it long before.
        ServerCase{"stalled", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n", 10s, stallAfter(1),
                   "Operation too slow", ""},
        ServerCase{"declaredTooLong", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n", 0ms, ceiling(99),
                   "body larger than 99 bytes", ""},
        ServerCase{"growsTooLong", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n0123456789", 0ms, ceiling(9),
                   "body larger than 9 bytes", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServerFetchFailures, ATransferThatKeepsTricklingEndsAtTheTotalTimeLimit) {
    // A byte every 200 ms never trips the 20 s low-speed limit; only the total limit ends it.
    testsupport::FaultServer server;
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    // At five bytes a second the whole file would take 200 s, so the 1 s limit leaves only a few
    // bytes, which the last check tells from a complete body.
    server.put("slow.txt", std::string(1000, 'x'));
    server.setTrickleInterval(200ms);
    server.setFault(testsupport::Fault::Trickle);
    plat::Fetcher fetcher;
    // Checks that the fetcher starts out with the shared constant, as the request below replaces
    // it with its own value.
    EXPECT_EQ(fetcher.limits().totalSeconds, plat::limits::downloadTotalSeconds);
    plat::FetchOptions options;
    options.totalSeconds = 1;
    auto request = fetcher.get(server.baseUrl() + "slow.txt", options);
    runFramesUntilDone(fetcher, *request);
    ASSERT_TRUE(request->done());
    EXPECT_NE(request->error().find("timed out"), std::string::npos) << request->error();
    EXPECT_LT(request->text().size(), 1000u);
}

// The size limit must count the bytes read: /dev/zero reports no length and never ends, so asking
// for its size first would not stop it.
TEST(ExtraCaFile, ADeviceOrAnOversizedFileIsRefusedWithoutReadingOn) {
    char pattern[] = "/tmp/tintora-ca-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string big = std::string(pattern) + "/big.pem";
    {
        std::ofstream out(big, std::ios::binary);
        // The header line is 28 bytes, so the file is that much over the limit. The enclosing
        // block closes the stream before the fetcher opens the file.
        out << "-----BEGIN CERTIFICATE-----\n" << std::string(plat::limits::caFileBytes, 'A');
    }
    for (const std::string& path : {std::string("/dev/zero"), big}) {
        plat::LogCapture log;
        plat::Fetcher fetcher;
        fetcher.setExtraCaFile(path); // /dev/zero used to be read until memory ran out
        EXPECT_TRUE(log.contains(plat::LogLevel::Error, "larger than")) << path;
        // The system store alone is used: a plain file fetch still works.
        auto request = fetcher.get("file://" + big, {});
        runFramesUntilDone(fetcher, *request);
        EXPECT_TRUE(request->ok()) << request->error();
    }
    stdfs::remove_all(pattern);
}

// Nothing listens on the port, so the connection is refused at once and no time limit comes into
// play.
TEST(ServerFetchFailures, RefusedConnection) {
    const int port = fetchtest::unusedPort();
    plat::Fetcher fetcher;
    auto request = fetcher.get("http://127.0.0.1:" + std::to_string(port) + "/");
    runFramesUntilDone(fetcher, *request);
    ASSERT_TRUE(request->done());
    EXPECT_NE(request->error().find("Couldn't connect to server"), std::string::npos) << request->error();
}

// The server sends 5 of the promised 100 bytes and then keeps the connection, so the transfer
// cannot end by itself while the test runs.
TEST(ServerFetchFailures, DroppingTheRequestCancelsTheTransfer) {
    OneShotServer server("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nstart", 10s);
    plat::Fetcher fetcher;
    auto request = fetcher.get("http://127.0.0.1:" + std::to_string(server.port()) + "/");
    // Drop the request once the server has answered the head and holds the connection.
    const auto end = std::chrono::steady_clock::now() + 10s;
    // Polling is needed here as well, or the request would never get as far as the server.
    while (!server.answered() && std::chrono::steady_clock::now() < end) {
        fetcher.poll();
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_TRUE(server.answered());
    // This is the test's only reference. The fetcher notices that it is gone while polling, hence
    // the second loop, which shares the same deadline.
    request.reset();
    while (fetcher.pending() > 0 && std::chrono::steady_clock::now() < end) {
        fetcher.poll();
        std::this_thread::sleep_for(2ms);
    }
    // The server's thread must have ended before its verdict on the closed connection is read.
    server.join();
    EXPECT_TRUE(server.clientClosedEarly());
    EXPECT_EQ(fetcher.pending(), 0u);
}

} // namespace
