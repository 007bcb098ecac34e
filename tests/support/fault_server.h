// FaultServer — a plain-HTTP file server on 127.0.0.1 that fails on purpose.
//
// It serves the files of a folder (and files put in memory) at paths below its base URL,
// each answer with its Content-Length and "Connection: close", until a fault is set; then
// every answer (or those whose path contains a filter) goes wrong in that one way. Setting
// Fault::None makes it a good server again at the same address, so a test can check that
// nothing of a failed download stayed behind. One thread accepts, one thread serves each
// connection; stop() (or the destructor) ends them all.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

enum class Fault {
    None,            // the file as it is (404 when there is none)
    Refuse,          // the port is closed: connections are refused
    ResetMidBody,    // the head and half the body, then a TCP reset
    CutShort,        // half the body, announced with that (cut) length
    CutShortLying,   // half the body under the whole body's Content-Length, then the connection closes
    Trickle,         // the head, then one byte of the body per trickle interval
    ServerError,     // HTTP 500 with a short error page
    Oversize,        // a body of the oversize length instead of the file, with its Content-Length
    OversizeChunked, // the same without a length (chunked), so only counting the bytes notices
};

// The fault's name for test output ("ResetMidBody").
const char* faultName(Fault fault);

class FaultServer {
public:
    // Serves the files under root (empty: only the files put()).
    explicit FaultServer(std::string root = {});
    ~FaultServer();
    FaultServer(const FaultServer&) = delete;
    FaultServer& operator=(const FaultServer&) = delete;

    // Listens on a free port; false with the reason when it cannot.
    bool start(std::string& error);
    void stop();

    int port() const { return port_; }
    // "http://127.0.0.1:PORT/" (with the trailing slash).
    std::string baseUrl() const;

    // Every later answer — or only those whose path contains onlyPaths — has this fault.
    // Refuse closes the port; any other fault opens it again on the same port. Returns once
    // the port is in the state asked for.
    void setFault(Fault fault, std::string onlyPaths = {});
    // A file served at the path (below the base URL, no leading "/"), over root's.
    void put(const std::string& path, std::string bytes);
    // Trickle's pace: one byte per interval.
    void setTrickleInterval(std::chrono::milliseconds interval);
    // The body length of Oversize and OversizeChunked.
    void setOversizeBytes(size_t bytes);

    // How many requests asked for the path (no leading "/"), and for anything at all.
    int requests(const std::string& path) const;
    int totalRequests() const;

private:
    struct Answer; // what one request gets, decided under the lock

    void acceptLoop();
    void serve(int fd);
    Answer decide(const std::string& path);
    bool openListener(std::string& error);
    void wake();

    std::string root_;
    int port_ = 0;
    int listenFd_ = -1; // owned by the accept thread once it runs
    int wakePipe_[2] = {-1, -1};
    std::thread acceptThread_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    bool wantListening_ = true;
    bool listening_ = false;
    Fault fault_ = Fault::None;
    std::string onlyPaths_;
    std::map<std::string, std::string> files_;
    std::chrono::milliseconds trickleInterval_{1500};
    size_t oversizeBytes_ = size_t{3} << 20;
    std::map<std::string, int> requestCounts_;
    int totalRequests_ = 0;
    std::vector<std::thread> connections_;
};

} // namespace testsupport
