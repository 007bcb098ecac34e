/*
 * Plays one scripted HTTP exchange on a background thread. The constructor binds and listens
 * before starting the thread, so a client can connect as soon as the port is known. The thread
 * takes one connection, sends the fixed bytes, then watches for a hang-up, reporting through two
 * atomic flags.
 */
#include "fetch_test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fetchtest {

OneShotServer::OneShotServer(std::string response, std::chrono::milliseconds holdOpen)
    : response_(std::move(response)), hold_(holdOpen) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname reads back below.
    address.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 4);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

OneShotServer::~OneShotServer() {
    // The thread uses the listener, so it must end before the descriptor is closed.
    join();
    ::close(listener_);
}

void OneShotServer::join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void OneShotServer::serve() {
    pollfd waitAccept{listener_, POLLIN, 0};
    if (::poll(&waitAccept, 1, 10000) <= 0) {
        return;
    }
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
        return;
    }
    std::string head;
    char buffer[4096];
    // Silence for 5 s or a closed connection ends the wait early, and the response is still sent.
    while (head.find("\r\n\r\n") == std::string::npos) {
        pollfd in{client, POLLIN, 0};
        if (::poll(&in, 1, 5000) <= 0) {
            break;
        }
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) {
            break;
        }
        head.append(buffer, static_cast<size_t>(got));
    }
    ::send(client, response_.data(), response_.size(), MSG_NOSIGNAL);
    answered_ = true;
    // Hold the connection; a read of 0 bytes means the client hung up.
    const auto end = std::chrono::steady_clock::now() + hold_;
    while (std::chrono::steady_clock::now() < end) {
        pollfd in{client, POLLIN, 0};
        const int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                .count());
        // The deadline may pass after the loop's check; a negative timeout would make poll wait
        // forever.
        if (::poll(&in, 1, left > 0 ? left : 0) > 0) {
            if (::recv(client, buffer, sizeof buffer, 0) <= 0) {
                clientClosed_ = true;
                break;
            }
        }
    }
    ::close(client);
}

} // namespace fetchtest
