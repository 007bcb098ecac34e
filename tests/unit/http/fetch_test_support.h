// Helpers of the fetch tests: a frame loop that polls until a request is done, and a
// one-connection HTTP server on 127.0.0.1 that misbehaves on purpose.
#pragma once

#include "platform/http.h"
#include "support/loopback.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace fetchtest {

// Polls once per simulated frame until the request is done; the wall-clock bound only keeps a
// broken fetcher from hanging the suite. Returns the number of frames polled.
inline int runFramesUntilDone(plat::Fetcher& fetcher, const plat::FetchRequest& request,
                              std::chrono::seconds bound = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    int frames = 0;
    while (!request.done() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        fetcher.poll();
        ++frames;
    }
    return frames;
}

// A loopback port that nobody listens on (bound once, then released).
inline int unusedPort() {
    return testsupport::freeLoopbackPort();
}

// Serves one connection: reads the request head, sends `response`, then holds the
// connection open for `holdOpen` (or until the client closes it) and closes.
class OneShotServer {
public:
    OneShotServer(std::string response, std::chrono::milliseconds holdOpen);
    ~OneShotServer();
    int port() const { return port_; }
    // Whether the answer has been sent.
    bool answered() const { return answered_; }
    // Whether the client closed the connection while it was held open.
    bool clientClosedEarly() const { return clientClosed_; }
    // Waits until the connection is over (bounded).
    void join();

private:
    void serve();
    int listener_ = -1;
    int port_ = 0;
    std::string response_;
    std::chrono::milliseconds hold_;
    std::atomic<bool> answered_{false};
    std::atomic<bool> clientClosed_{false};
    std::thread thread_;
};

} // namespace fetchtest
