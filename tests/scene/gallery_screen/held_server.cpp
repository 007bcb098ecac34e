/*
 * Serves files from a folder over HTTP on the loopback address and keeps back the replies for one
 * path until release(). start() opens the listener and launches the accept thread, which gives
 * each accepted connection a thread of its own running serve(). Those threads share isReleased_
 * under mutex_ and the atomics stopping_ and waiting_. connections_ belongs to the accept thread
 * until the destructor has joined it. baseUrl() names the real port only after start() has
 * succeeded; before that port_ is 0.
 */
#include "held_server.h"

#include <arpa/inet.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace gallerytest {

namespace {

// "%E7%B2%BE" and friends back to bytes; the rest as it is.
std::string percentDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // An escape needs two characters after the sign: "%E7" (size 3, i = 0) becomes the byte
        // 0xE7, while the cut-off "a%4" (i = 1, 3 < 3 fails) is copied as it is.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

void sendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a client that
        // has gone an error return here instead of a SIGPIPE that ends the test process.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

} // namespace

HeldServer::HeldServer(std::filesystem::path root, std::string heldPath)
    : root_(std::move(root)), heldPath_(std::move(heldPath)) {}

HeldServer::~HeldServer() {
    // Set before release(), so a held request woken by the destructor sees it and answers 404
    // without reading the file.
    stopping_ = true;
    release();
    if (listener_ >= 0)
        ::shutdown(listener_, SHUT_RDWR);
    // Joined before the loop below because this thread appends to connections_. The listener is
    // closed last, when no thread polls it any more.
    if (acceptor_.joinable())
        acceptor_.join();
    for (std::thread& t : connections_)
        if (t.joinable())
            t.join();
    if (listener_ >= 0)
        ::close(listener_);
}

bool HeldServer::start(std::string& error) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener_ < 0) {
        error = "no socket";
        return false;
    }
    const int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 32) != 0) {
        error = "cannot listen on 127.0.0.1";
        return false;
    }
    // The port in the address was left at 0, so the system picked a free one; getsockname() reads
    // it back.
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
    return true;
}

std::string HeldServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

void HeldServer::release() {
    {
        // Changing the flag under the mutex means serve() cannot test it, miss the notify and then
        // sleep for good.
        std::lock_guard<std::mutex> lock(mutex_);
        isReleased_ = true;
    }
    released_.notify_all();
}

void HeldServer::acceptLoop() {
    while (!stopping_) {
        pollfd p{listener_, POLLIN, 0};
        // The 50 ms limit brings the loop back to stopping_ even when no client connects.
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int connection = ::accept(listener_, nullptr, nullptr);
        if (connection < 0)
            continue;
        connections_.emplace_back([this, connection] { serve(connection); });
    }
}

void HeldServer::serve(int connection) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        request.append(buffer, static_cast<size_t>(n));
    }
    std::istringstream line(request.substr(0, request.find("\r\n")));
    std::string method, target;
    line >> method >> target;
    // The query is cut off before decoding, so an encoded "%3F" stays part of the path.
    const std::string path = percentDecode(target.substr(0, target.find('?')));

    if (path == heldPath_) {
        ++waiting_;
        std::unique_lock<std::mutex> lock(mutex_);
        released_.wait(lock, [this] { return isReleased_; });
        --waiting_;
    }
    std::string body;
    bool found = false;
    if (!stopping_ && path.find("..") == std::string::npos) {
        std::ifstream in(root_ / path.substr(1), std::ios::binary);
        if (in) {
            std::ostringstream all;
            all << in.rdbuf();
            body = all.str();
            found = true;
        }
    }
    sendAll(connection, std::string(found ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
                            "\r\nContent-Length: " + std::to_string(body.size()) +
                            "\r\nConnection: close\r\n\r\n" + body);
    ::close(connection);
}

} // namespace gallerytest
