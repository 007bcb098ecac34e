// http.h — the fetch facility: GET of https://, http:// and file:/// addresses.
//
// Fetcher::get starts a download and returns at once with a FetchRequest that the caller
// polls each frame. libcurl's multi interface runs all transfers on one worker thread,
// so TLS handshakes and slow servers never stall a frame; results are handed to the main
// thread only in Fetcher::poll(), which the engine calls once per frame at the start of
// the frame (a request therefore completes no earlier than the frame after its start).
//
// Rules of every request:
// - done() becomes true exactly once; error() is then empty on success or says why: an
//   HTTP status of 400 or more ("HTTP 404", the body is still there), curl's text for a
//   refused connection, a time-out, a cut-off body or a failed certificate check, "body
//   larger than N bytes" past the size ceiling, or a PNG decode failure when an image
//   was asked for.
// - TLS is always verified against the system CA store, plus an extra CA file when set
//   (private servers, tests).
// - Limits (FetchLimits, per fetcher; a request may name its own in FetchOptions):
//   connecting 10 s; a transfer whose speed (curl's average over its last few seconds)
//   stays below 1 byte/s for 20 s is abandoned; a transfer still running after
//   limits::downloadTotalSeconds in all is abandoned too, so a server that trickles a
//   byte now and then cannot hold a load for ever; a body past 64 MiB fails. A decoded
//   image may be held to a smaller size (FetchOptions::maxImageSide), checked from the
//   PNG header before any pixel is decoded.
// - The extra CA file is read up to limits::caFileBytes; a longer file (or a device that
//   never ends) is refused like an unreadable one.
// - file:/// addresses take the raw absolute path after "file://" (spaces, "%" and UTF-8
//   as they are; the facility percent-encodes them for curl). In web addresses only
//   spaces, control and non-ASCII bytes are percent-encoded; "%XX" there stays as written.
// - Dropping the last reference to a request cancels its transfer.
//
// In routines: `auto request = appFetcher().get(url); WaitAwaiter fetched = waitForFetch(request);
// co_await fetched;` — a named wait: GCC 12 can free a temporary awaiter built inside the
// co_await operand (and the request it holds) too early.
// The app polls the fetcher by calling pollFetcherEachFrame(engine) once at start-up.
#pragma once

#include "platform/limits.h"
#include "platform/png.h"
#include "platform/scene/engine.h"
#include "platform/scene/routine.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {

// What a fetcher allows every request it starts (Fetcher::setLimits).
struct FetchLimits {
    long connectTimeoutMs = 10000;                    // milliseconds to establish the connection
    long stallSeconds = 20;                           // abandon after this long below 1 byte/s
    long totalSeconds = limits::downloadTotalSeconds; // abandon after this long in all
    size_t maxBodyBytes = size_t{64} << 20;           // a longer body fails the request
};

// One request's wishes; an unset limit is the fetcher's.
struct FetchOptions {
    std::optional<long> connectTimeoutMs;
    std::optional<long> stallSeconds;
    std::optional<long> totalSeconds;
    std::optional<size_t> maxBodyBytes;
    bool decodeImage = false;      // also decode the body as PNG on the worker thread
    int maxImageSide = maxPngSide; // a decoded image larger on a side fails the request
};

class FetchJob; // the worker thread's side of a request

class FetchRequest {
public:
    ~FetchRequest(); // cancels the transfer if it is still running
    FetchRequest(const FetchRequest&) = delete;
    FetchRequest& operator=(const FetchRequest&) = delete;

    const std::string& url() const { return url_; }
    // True once the answer has been handed over by Fetcher::poll().
    bool done() const { return done_; }
    // Empty on success; the reason otherwise (valid once done).
    const std::string& error() const { return error_; }
    bool ok() const { return done_ && error_.empty(); }
    // The HTTP status (0 for file:/// and for transfers that got no answer).
    long status() const { return status_; }
    // The body (also for an HTTP error status).
    std::span<const uint8_t> bytes() const {
        return {reinterpret_cast<const uint8_t*>(body_.data()), body_.size()};
    }
    const std::string& text() const { return body_; }
    // The decoded body when FetchOptions::decodeImage was set (rows from the bottom, RGBA8); empty otherwise.
    const Image& image() const { return image_; }
    // Hands the decoded body over to the caller (no copy); image() is empty afterwards.
    Image takeImage() { return std::exchange(image_, Image{}); }

private:
    friend class Fetcher;
    FetchRequest(std::string url, std::shared_ptr<FetchJob> job)
        : url_(std::move(url)), job_(std::move(job)) {}

    std::string url_;
    std::shared_ptr<FetchJob> job_;
    bool done_ = false;
    std::string error_;
    long status_ = 0;
    std::string body_;
    Image image_;
};

class Fetcher {
public:
    Fetcher();
    ~Fetcher(); // cancels what is running and joins the worker thread
    Fetcher(const Fetcher&) = delete;
    Fetcher& operator=(const Fetcher&) = delete;

    // Starts a GET; the request is done in a later poll(). Main thread.
    std::shared_ptr<FetchRequest> get(std::string url, const FetchOptions& options = {});

    // Hands finished answers to their requests. Main thread, once per frame.
    void poll();

    // Number of requests started and not yet handed over (still wanted by someone).
    size_t pending() const;

    // The limits of requests started afterwards (a lower stall time or body ceiling lets
    // tests reach those failures quickly). Main thread.
    void setLimits(const FetchLimits& limits);
    const FetchLimits& limits() const;

    // A PEM file of certificates trusted in addition to the system store (empty: none).
    // Applies to requests started afterwards; a file that cannot be read is logged and
    // the system store alone is used.
    void setExtraCaFile(std::string path);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The app's fetcher, created on first use; the engine polls it each frame. When the
// environment names TINTORA_CA_FILE, that file is its extra CA (test content servers).
Fetcher& appFetcher();

// Hooks fetcher.poll() into the engine's begin-frame phase, so answers reach routines and
// Update in the frame after they arrive. Returns the hook id (Engine::removeFrameHook).
int pollFetcherEachFrame(Engine& engine, Fetcher& fetcher = appFetcher());

// A routine wait that resumes once the request is done; the wait holds the request, so
// a routine that is stopped while waiting cancels the transfer.
inline WaitAwaiter waitForFetch(std::shared_ptr<FetchRequest> request) {
    return waitUntil([request = std::move(request)] { return !request || request->done(); });
}

// The address handed to curl for a fetch address (see the encoding rules above).
std::string curlAddress(std::string_view url);

} // namespace plat
