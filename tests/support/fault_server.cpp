/*
 * Serves files over HTTP on the loopback address and spoils the answers on demand, to show how a
 * client copes with a bad network. start() opens the port and launches acceptLoop(), which from
 * then on is the one place that opens or closes the listening socket, and which gives each
 * connection a thread running serve(). serve() reads one request, gets a private copy of the fault
 * and the body from decide(), and sends it in the chosen way. The settings and counters are shared
 * between threads under mutex_, and a pipe wakes the accept loop when they change. stop() ends the
 * accept thread first and the connections after it.
 */
#include "support/fault_server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const char* faultName(Fault fault) {
    switch (fault) {
    case Fault::None:
        return "None";
    case Fault::Refuse:
        return "Refuse";
    case Fault::ResetMidBody:
        return "ResetMidBody";
    case Fault::CutShort:
        return "CutShort";
    case Fault::CutShortLying:
        return "CutShortLying";
    case Fault::Trickle:
        return "Trickle";
    case Fault::ServerError:
        return "ServerError";
    case Fault::Oversize:
        return "Oversize";
    case Fault::OversizeChunked:
        return "OversizeChunked";
    }
    // Reached only by a value outside the enum. Without a default case, compilers can warn when a
    // new fault has no name here.
    return "?";
}

// Everything one request needs, copied under the lock so that slow sending runs without holding
// mutex_.
struct FaultServer::Answer {
    Fault fault = Fault::None;
    bool found = false;
    std::string body;
    std::chrono::milliseconds trickleInterval{0};
    size_t oversizeBytes = 0;
};

namespace {

bool sendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        // send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns writing to a
        // closed connection into an error return; otherwise SIGPIPE would end the whole test
        // process.
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

bool sendText(int fd, const std::string& text) {
    return sendAll(fd, text.data(), text.size());
}

// The second argument is a complete header line without its line end. "Connection: close" matches
// serve(), which answers one request per connection.
std::string head(const char* status, const std::string& lengthOrChunked) {
    return std::string("HTTP/1.1 ") + status + "\r\n" + lengthOrChunked +
           "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
}

std::string lengthHeader(size_t length) {
    return "Content-Length: " + std::to_string(length);
}

// Whether the client closed its side (or the socket failed) within the wait.
bool clientGoneWithin(int fd, std::chrono::milliseconds wait) {
    pollfd p{fd, POLLIN, 0};
    // A timeout and a failed poll both count as "still there". The poll is also the caller's pause
    // between two bytes.
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0)
        return false;
    if (p.revents & (POLLERR | POLLHUP))
        return true;
    char byte;
    // Peeking leaves any data in the queue. A result of 0 is the client's orderly close.
    const ssize_t got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// An orderly end: FIN after everything sent, then wait (briefly) for the client to close.
void closeGracefully(int fd) {
    ::shutdown(fd, SHUT_WR);
    // Bounds the wait for a client that never closes its side.
    const auto end = Clock::now() + 2s;
    char buffer[512];
    while (Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        // Incoming bytes are read and dropped, because closing a socket with unread data can send
        // a reset and cost the client the end of the answer.
        if (::poll(&p, 1, 50) > 0 && ::recv(fd, buffer, sizeof buffer, 0) <= 0)
            break;
    }
    ::close(fd);
}

// An abortive end: the kernel answers with RST instead of FIN.
void closeWithReset(int fd) {
    // Linger switched on with zero seconds makes close() drop unsent data and reset the
    // connection.
    linger option{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &option, sizeof option);
    ::close(fd);
}

bool readFile(const std::string& path, std::string& bytes) {
    struct stat info {};
    // Directories are turned away here, since opening one as a stream can succeed on Linux.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    std::ifstream file(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // A file that could not be opened has its fail bit set and gives false; an empty file is a
    // success with no bytes.
    return static_cast<bool>(file) || file.eof();
}

} // namespace

FaultServer::FaultServer(std::string root) : root_(std::move(root)) {}

FaultServer::~FaultServer() {
    // The threads must be joined before their members go, as destroying a joinable std::thread
    // ends the program.
    stop();
}

std::string FaultServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

bool FaultServer::openListener(std::string& error) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = "no socket";
        return false;
    }
    // Lets the port be bound again while old connections on it are still in TIME_WAIT, which
    // matters when the listener reopens after Refuse.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port_));
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The message is built before close(), which could overwrite errno.
        error = "cannot listen on 127.0.0.1:" + std::to_string(port_) + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    // If port_ was 0 the kernel has picked a port. Storing it keeps baseUrl() right and makes a
    // later reopening use the same one.
    port_ = ntohs(address.sin_port);
    listenFd_ = fd;
    return true;
}

bool FaultServer::start(std::string& error) {
    // A joinable thread is the sign of a running server. stop() joins it, so the server can be
    // started again afterwards.
    if (acceptThread_.joinable()) {
        error = "already started";
        return false;
    }
    // Non-blocking at both ends: the draining loop in acceptLoop() stops once the pipe is empty,
    // and wake() cannot hang on a full one.
    if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = "no pipe";
        return false;
    }
    if (!openListener(error))
        return false;
    {
        // Set before the thread exists, or its first turn could still see stopping_ from an
        // earlier run.
        std::lock_guard lock(mutex_);
        stopping_ = false;
        wantListening_ = listening_ = true;
    }
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return true;
}

void FaultServer::wake() {
    const char byte = 1;
    // A write that fails because the pipe is full does no harm, as the bytes already in it wake
    // the poll.
    [[maybe_unused]] const ssize_t ignored = ::write(wakePipe_[1], &byte, 1);
}

void FaultServer::stop() {
    if (!acceptThread_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake();
    // Once this thread is gone no connection can be added, so the swap below catches them all.
    acceptThread_.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(mutex_);
        // Taken out under the lock but joined without it: serve() locks mutex_ itself, and joining
        // while holding it would deadlock.
        connections.swap(connections_);
    }
    for (std::thread& connection : connections)
        connection.join();
    ::close(wakePipe_[0]);
    ::close(wakePipe_[1]);
    wakePipe_[0] = wakePipe_[1] = -1;
}

void FaultServer::acceptLoop() {
    for (;;) {
        bool want = false;
        {
            std::unique_lock lock(mutex_);
            if (stopping_)
                break;
            want = wantListening_;
        }
        // Brings the socket in line with the wish set by setFault(). Only this thread touches
        // listenFd_ while the loop runs, so it needs no lock.
        if (!want && listenFd_ >= 0) {
            ::close(listenFd_);
            listenFd_ = -1;
        } else if (want && listenFd_ < 0) {
            std::string ignored;
            openListener(ignored); // retried on the next turn when the port is briefly busy
        }
        {
            std::lock_guard lock(mutex_);
            // Reports the real state and not the wish, so a failed reopening keeps setFault()
            // waiting.
            listening_ = listenFd_ >= 0;
        }
        changed_.notify_all();

        // With the listener closed only the pipe is polled. The limit of 100 ms in the poll paces
        // the retries of a failed reopening.
        pollfd fds[2] = {{wakePipe_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}};
        ::poll(fds, listenFd_ >= 0 ? 2 : 1, 100);
        if (fds[0].revents & POLLIN) {
            char buffer[64];
            while (::read(wakePipe_[0], buffer, sizeof buffer) > 0) {
            }
        }
        if (listenFd_ >= 0 && (fds[1].revents & POLLIN)) {
            const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                // A client that stops reading makes send() fail after five seconds, so its thread
                // cannot keep stop() waiting for good.
                timeval sendLimit{5, 0};
                ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
                std::lock_guard lock(mutex_);
                connections_.emplace_back([this, client] { serve(client); });
            }
        }
    }
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        listenFd_ = -1;
    }
}

void FaultServer::setFault(Fault fault, std::string onlyPaths) {
    std::unique_lock lock(mutex_);
    fault_ = fault;
    onlyPaths_ = std::move(onlyPaths);
    // Refuse is carried out by closing the port; the other faults need a connection and are played
    // out in serve().
    wantListening_ = fault != Fault::Refuse;
    if (!acceptThread_.joinable())
        return;
    wake();
    // The wait releases the lock so that the accept loop can report. On return the port is
    // normally really open or closed, so the caller's next request meets the new fault; the wait
    // gives up after five seconds.
    changed_.wait_for(lock, 5s, [this] { return listening_ == wantListening_; });
}

void FaultServer::put(const std::string& path, std::string bytes) {
    std::lock_guard lock(mutex_);
    // The key has no leading slash and no query, because serve() strips both before the lookup.
    files_[path] = std::move(bytes);
}

void FaultServer::setTrickleInterval(std::chrono::milliseconds interval) {
    std::lock_guard lock(mutex_);
    trickleInterval_ = interval;
}

void FaultServer::setOversizeBytes(size_t bytes) {
    std::lock_guard lock(mutex_);
    oversizeBytes_ = bytes;
}

// Counts requests that were read completely, those answered with 404 included. Refused connections
// never get this far.
int FaultServer::requests(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto it = requestCounts_.find(path);
    return it == requestCounts_.end() ? 0 : it->second;
}

int FaultServer::totalRequests() const {
    std::lock_guard lock(mutex_);
    return totalRequests_;
}

FaultServer::Answer FaultServer::decide(const std::string& path) {
    Answer answer;
    std::lock_guard lock(mutex_);
    ++requestCounts_[path];
    ++totalRequests_;
    // The filter is a plain substring: "flowers" hits "album/flowers.png" too. An empty filter
    // hits every path.
    if (fault_ != Fault::None && (onlyPaths_.empty() || path.find(onlyPaths_) != std::string::npos))
        answer.fault = fault_;
    answer.trickleInterval = trickleInterval_;
    answer.oversizeBytes = oversizeBytes_;
    // Bytes given to put() win over a file of the same path under the root.
    if (const auto it = files_.find(path); it != files_.end()) {
        answer.found = true;
        answer.body = it->second;
    } else if (!root_.empty() && path.find("..") == std::string::npos) {
        answer.found = readFile(root_ + "/" + path, answer.body);
    }
    return answer;
}

// Owns the socket: each way out closes it, either directly or through one of the two closing
// helpers.
void FaultServer::serve(int fd) {
    // The request head: one GET line and headers, read until the blank line.
    std::string request;
    // The request has five seconds in all. The 50 ms polls let the loop notice stopping_ in
    // between.
    const auto readEnd = Clock::now() + 5s;
    while (request.find("\r\n\r\n") == std::string::npos && Clock::now() < readEnd) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                break;
        }
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        char buffer[2048];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        request.append(buffer, static_cast<size_t>(got));
    }
    const size_t space = request.find(' ');
    const size_t secondSpace = space == std::string::npos ? space : request.find(' ', space + 1);
    // An incomplete request is dropped without an answer and is not counted.
    if (request.find("\r\n\r\n") == std::string::npos || secondSpace == std::string::npos) {
        ::close(fd);
        return;
    }
    // "GET /a/b.png?v=2 HTTP/1.1" gives "/a/b.png?v=2" here, and the next steps cut it to
    // "a/b.png".
    std::string path = request.substr(space + 1, secondSpace - space - 1);
    path = path.substr(0, path.find('?'));
    if (!path.empty() && path.front() == '/')
        path.erase(0, 1);

    Answer answer = decide(path);
    const std::string& body = answer.body;
    // Rounded down: a body of 5 bytes is cut to 2, and one of a single byte to nothing.
    const size_t half = body.size() / 2;
    // ServerError applies even to unknown paths. The oversize faults still need a path that
    // exists, although its content is not sent.
    if (!answer.found && answer.fault != Fault::ServerError) {
        const std::string page = "<html>not found</html>";
        sendText(fd, head("404 Not Found", lengthHeader(page.size())) + page);
        closeGracefully(fd);
        return;
    }
    switch (answer.fault) {
    case Fault::None:
    case Fault::Refuse: // a connection accepted just before the port closed
        sendText(fd, head("200 OK", lengthHeader(body.size())) + body);
        closeGracefully(fd);
        return;
    case Fault::ResetMidBody:
        sendText(fd, head("200 OK", lengthHeader(body.size())) + body.substr(0, half));
        std::this_thread::sleep_for(20ms); // the half is on its way before the reset
        closeWithReset(fd);
        return;
    case Fault::CutShort:
        // The header admits to the half, so the answer is valid HTTP and only a check of the
        // content can show the loss.
        sendText(fd, head("200 OK", lengthHeader(half)) + body.substr(0, half));
        closeGracefully(fd);
        return;
    case Fault::CutShortLying:
        // The header promises the whole body, so the client sees the connection end too early.
        sendText(fd, head("200 OK", lengthHeader(body.size())) + body.substr(0, half));
        closeGracefully(fd);
        return;
    case Fault::Trickle:
        if (sendText(fd, head("200 OK", lengthHeader(body.size())))) {
            for (size_t i = 0; i < body.size(); ++i) {
                // Waits in short steps so that stop() and a client giving up end it at once.
                const auto next = Clock::now() + answer.trickleInterval;
                bool gone = false;
                while (!gone && Clock::now() < next) {
                    {
                        std::lock_guard lock(mutex_);
                        gone = stopping_;
                    }
                    // The 20 ms wait also sets the step: an interval of 5 ms can last about 20 ms,
                    // while an interval of zero skips the waiting.
                    gone = gone || clientGoneWithin(fd, 20ms);
                }
                if (gone || !sendAll(fd, &body[i], 1))
                    break;
            }
        }
        ::close(fd);
        return;
    case Fault::ServerError: {
        const std::string page = "<html>internal server error</html>";
        sendText(fd, head("500 Internal Server Error", lengthHeader(page.size())) + page);
        closeGracefully(fd);
        return;
    }
    case Fault::Oversize:
    case Fault::OversizeChunked: {
        const bool chunked = answer.fault == Fault::OversizeChunked;
        bool ok = sendText(fd, head("200 OK", chunked ? std::string("Transfer-Encoding: chunked")
                                                      : lengthHeader(answer.oversizeBytes)));
        const std::string block(64 * 1024, 'x');
        for (size_t sent = 0; ok && sent < answer.oversizeBytes; sent += block.size()) {
            // The last block is cut to fit: 100000 bytes go out as 65536 and then 34464.
            const size_t size = std::min(block.size(), answer.oversizeBytes - sent);
            if (chunked) {
                char size16[32];
                // Chunk sizes are written in hexadecimal, so a full block is announced as 10000.
                std::snprintf(size16, sizeof size16, "%zx\r\n", size);
                ok = sendText(fd, size16) && sendAll(fd, block.data(), size) && sendText(fd, "\r\n");
            } else {
                ok = sendAll(fd, block.data(), size);
            }
        }
        // The closing zero chunk follows only a body sent in full; after a failed send the stream
        // stays visibly unfinished.
        if (ok && chunked)
            sendText(fd, "0\r\n\r\n");
        closeGracefully(fd);
        return;
    }
    }
    ::close(fd);
}

} // namespace testsupport
