// held_server.h — a plain HTTP file server on 127.0.0.1 that holds back one path.
//
// Serves the files of a folder (GET only, one request per connection) and answers the
// held path only once release() is called, so a test can keep one download pending for
// as many frames as it likes while everything else arrives. Each connection has its own
// thread; the destructor releases what is held and joins them all.
#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gallerytest {

class HeldServer {
public:
    // Serves `root`; requests for `heldPath` ("/Testing/configads.json") wait for release().
    HeldServer(std::filesystem::path root, std::string heldPath);
    ~HeldServer();
    HeldServer(const HeldServer&) = delete;
    HeldServer& operator=(const HeldServer&) = delete;

    // False with a reason when the port cannot be opened.
    bool start(std::string& error);
    // "http://127.0.0.1:PORT/".
    std::string baseUrl() const;
    // Lets the held request (and later ones for the same path) be answered.
    void release();
    // Whether a request for the held path has arrived and is waiting.
    bool holding() const { return waiting_.load() > 0; }

private:
    void acceptLoop();
    void serve(int connection);

    std::filesystem::path root_;
    std::string heldPath_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> waiting_{0};
    std::mutex mutex_;
    std::condition_variable released_;
    bool isReleased_ = false;
    std::thread acceptor_;
    std::vector<std::thread> connections_;
};

} // namespace gallerytest
