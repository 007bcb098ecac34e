/*
 * Downloads web addresses and local files on one worker thread and hands the results back on the
 * main thread. get() queues a job and wakes the worker, which drives the transfers through one
 * curl multi handle, decodes a PNG if asked, and puts the job on the finished list. Nothing
 * reaches a request until poll() runs on the main thread and moves the results over. The job is
 * shared by both sides: the main thread fills it before queueing, and while it runs the atomic
 * cancelled flag is the way to stop it.
 */
#include "platform/http.h"

#include "platform/log.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <curl/curl.h>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unordered_map>

namespace plat {

namespace {

// Lets a request that is dropped on the main thread wake the worker; outlives the fetcher
// when requests do (the multi handle is cleared under the lock when the worker stops).
struct Waker {
    std::mutex mutex;
    CURLM* multi = nullptr;
    void wake() {
        // Held across the wakeup call, so the destructor cannot clear and free the multi handle in
        // the middle of it.
        std::lock_guard lock(mutex);
        if (multi) {
            curl_multi_wakeup(multi);
        }
    }
};

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

// The file's bytes, at most maxBytes: a longer file (or a device such as /dev/zero that
// never ends) is not read on and ok is false.
std::string readWholeFile(const std::string& path, bool& ok, size_t maxBytes) {
    std::ifstream file(path, std::ios::binary);
    ok = static_cast<bool>(file);
    std::string text;
    char buffer[65536];
    while (ok && file) {
        file.read(buffer, sizeof buffer);
        // The last read usually comes up short and sets the stream's fail state; gcount() still
        // gives the bytes it did deliver.
        text.append(buffer, static_cast<size_t>(file.gcount()));
        if (text.size() > maxBytes) {
            ok = false;
        }
    }
    return ok ? text : std::string();
}

} // namespace

// One transfer's input and results. The limits and CA bundle are taken when get() is called, so
// later changes to the fetcher leave it alone.
class FetchJob {
public:
    std::string url;
    FetchLimits limits; // the fetcher's, with the request's own choices applied
    bool decodeImage = false;
    int maxImageSide = maxPngSide;
    std::shared_ptr<const std::string> caBundle; // system store + extra CA, or none
    std::shared_ptr<Waker> waker;
    // Set by the request's destructor, read by the worker between rounds and in writeBody.
    std::atomic<bool> cancelled{false};
    std::weak_ptr<FetchRequest> owner; // main thread only

    // Worker thread while running; read by the main thread after the hand-over.
    CURL* easy = nullptr;
    // curl writes here through a raw pointer, so the job has to outlive its easy handle.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    bool tooLarge = false;
    std::string body;
    std::string error;
    long status = 0;
    Image image;
};

// Dropping an unfinished request is how a download is cancelled. The flag is set before the
// wake-up, so the woken worker finds it.
FetchRequest::~FetchRequest() {
    if (job_ && !done_) {
        job_->cancelled = true;
        job_->waker->wake();
    }
}

std::string curlAddress(std::string_view url) {
    static constexpr char hex[] = "0123456789ABCDEF";
    const auto escape = [](std::string& out, unsigned char byte) {
        out.push_back('%');
        // High half first, then low half: byte 0xE4 gives "%E4".
        out.push_back(hex[byte >> 4]);
        out.push_back(hex[byte & 15]);
    };
    std::string out;
    if (startsWithNoCase(url, "file://")) {
        // The rest is a raw path: every byte that is not plainly safe is escaped, "%" included.
        out = "file://";
        for (const char c : url.substr(7)) {
            const auto byte = static_cast<unsigned char>(c);
            if (std::isalnum(byte) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
                out.push_back(c);
            } else {
                escape(out, byte);
            }
        }
        return out;
    }
    // Web addresses are taken as written, except that spaces and non-ASCII bytes (an album
    // folder named in Chinese) are escaped, as a browser would; curl refuses them raw.
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) {
            escape(out, byte);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

struct Fetcher::Impl {
    std::shared_ptr<Waker> waker = std::make_shared<Waker>();
    CURLM* multi = nullptr;
    std::thread worker;

    std::mutex mutex; // guards incoming, finished, stop
    std::deque<std::shared_ptr<FetchJob>> incoming;
    std::vector<std::shared_ptr<FetchJob>> finished;
    bool stop = false;
    // Raised in get(); lowered once per job, by the worker if it drops a cancelled job, otherwise
    // by poll().
    std::atomic<size_t> inFlight{0};

    std::shared_ptr<const std::string> caBundle; // main thread
    FetchLimits limits;                          // main thread

    void run();
    void start(const std::shared_ptr<FetchJob>& job,
               std::unordered_map<CURL*, std::shared_ptr<FetchJob>>& active);
    void finish(FetchJob& job, CURLcode result);
};

namespace {

// curl's body callback, on the worker thread. Returning fewer bytes than were offered makes curl
// abort the transfer, which serves both cancelling and the size limit.
size_t writeBody(char* data, size_t size, size_t count, void* user) {
    auto* job = static_cast<FetchJob*>(user);
    const size_t bytes = size * count;
    if (job->cancelled) {
        return 0;
    }
    // Checked before appending, so the body never exceeds the limit: with a limit of 100 and 90
    // bytes held, a chunk of 10 fits and one of 11 is refused.
    if (job->body.size() + bytes > job->limits.maxBodyBytes) {
        job->tooLarge = true;
        return 0; // curl ends the transfer with CURLE_WRITE_ERROR
    }
    job->body.append(data, bytes);
    return bytes;
}

} // namespace

// Sets up a transfer and adds it to the multi handle. A job that cannot start goes to the finished
// list with its error, so poll() still delivers it and lowers the count. Must be called without
// the mutex held, because those paths lock it.
void Fetcher::Impl::start(const std::shared_ptr<FetchJob>& job,
                          std::unordered_map<CURL*, std::shared_ptr<FetchJob>>& active) {
    // curl reads a folder as an empty file; a cache lookup must not take that for content.
    if (startsWithNoCase(job->url, "file://")) {
        struct stat info {};
        const std::string path = job->url.substr(7);
        // stat takes the raw path, not the escaped address. If it fails, the job goes on and curl
        // reports the error.
        if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            job->error = "Couldn't open file " + path + ": it is a folder";
            std::lock_guard lock(mutex);
            finished.push_back(job);
            return;
        }
    }
    CURL* easy = curl_easy_init();
    if (!easy) {
        job->error = "cannot start a transfer (out of memory)";
        std::lock_guard lock(mutex);
        finished.push_back(job);
        return;
    }
    job->easy = easy;
    const std::string address = curlAddress(job->url);
    // curl copies string options, so the local address may go away when this method returns.
    curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    // Narrower than the list for the first address: a redirect cannot lead to a local file.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Keeps curl from using signals for time-outs, which is unsuitable in a program with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "tintora/0.1");
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, job->limits.connectTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, job->limits.stallSeconds);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, job->limits.totalSeconds);
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(job->limits.maxBodyBytes));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (job->caBundle) {
        // With NOCOPY curl reads the job's own string, so the bundle must stay alive until the
        // easy handle is cleaned up; the job's shared pointer sees to that.
        curl_blob blob{const_cast<char*>(job->caBundle->data()), job->caBundle->size(), CURL_BLOB_NOCOPY};
        curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
    }
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, job->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeBody);
    // A raw pointer; the entry in active keeps the job alive while curl may call back.
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, job.get());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, job.get());
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        curl_easy_cleanup(easy);
        job->easy = nullptr;
        job->error = "cannot start a transfer";
        std::lock_guard lock(mutex);
        finished.push_back(job);
        return;
    }
    active.emplace(easy, job);
}

// Turns curl's result into the job's status, error and image. Runs before the easy handle is
// cleaned up, because the status is read from it.
void Fetcher::Impl::finish(FetchJob& job, CURLcode result) {
    curl_easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &job.status);
    if (result == CURLE_OK) {
        // curl counts a 404 as a successful transfer, so HTTP errors are caught here. A file
        // transfer has status 0 and passes.
        if (job.status >= 400) {
            job.error = "HTTP " + std::to_string(job.status);
        } else if (job.decodeImage) {
            std::string decodeError;
            // Decoding here spares the main thread the work, though other transfers wait
            // meanwhile.
            if (!decodePng({reinterpret_cast<const uint8_t*>(job.body.data()), job.body.size()}, job.image,
                           decodeError, job.maxImageSide)) {
                job.error = decodeError;
                job.image = Image{};
            }
        }
    } else if (job.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        job.error = "body larger than " + std::to_string(job.limits.maxBodyBytes) + " bytes";
    } else {
        // The buffer holds curl's detailed message; when it is empty, the general text for the
        // code is used.
        job.error = job.errorBuffer[0] ? job.errorBuffer : curl_easy_strerror(result);
    }
}

// The worker's loop. Each round takes the new jobs, drops cancelled ones, lets curl move data,
// collects finished transfers and then sleeps. A wake-up sent while it is busy is not lost: the
// next poll returns at once.
void Fetcher::Impl::run() {
    std::unordered_map<CURL*, std::shared_ptr<FetchJob>> active;
    for (;;) {
        std::deque<std::shared_ptr<FetchJob>> fresh;
        {
            std::lock_guard lock(mutex);
            if (stop) {
                break;
            }
            // Swapped out so the jobs start with the mutex free; start() locks it on failure and
            // would deadlock otherwise.
            fresh.swap(incoming);
        }
        for (const auto& job : fresh) {
            if (job->cancelled) {
                // The request is gone, so the job skips the finished list and is counted off here.
                --inFlight;
            } else {
                start(job, active);
            }
        }
        for (auto it = active.begin(); it != active.end();) {
            if (it->second->cancelled) {
                curl_multi_remove_handle(multi, it->first);
                curl_easy_cleanup(it->first);
                it->second->easy = nullptr;
                --inFlight;
                it = active.erase(it);
            } else {
                ++it;
            }
        }
        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            CURL* easy = message->easy_handle;
            const auto it = active.find(easy);
            if (it == active.end()) {
                continue;
            }
            // Keeps the job alive after its map entry is erased.
            std::shared_ptr<FetchJob> job = it->second;
            active.erase(it);
            finish(*job, message->data.result);
            // Frees the message as well, so its result and handle are read before this.
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
            job->easy = nullptr;
            std::lock_guard lock(mutex);
            finished.push_back(std::move(job));
        }
        // Sleeps until a socket is ready, a time-out of curl's is due, or wake() is called.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // On stop, transfers still running are dropped without a result, and their requests never
    // become done.
    for (const auto& [easy, job] : active) {
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
        job->easy = nullptr;
    }
}

Fetcher::Fetcher() : impl_(std::make_unique<Impl>()) {
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    impl_->multi = curl_multi_init();
    impl_->waker->multi = impl_->multi;
    // Started last, because the worker uses the multi handle straight away.
    impl_->worker = std::thread([impl = impl_.get()] { impl->run(); });
}

Fetcher::~Fetcher() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stop = true;
    }
    impl_->waker->wake();
    // The worker must have ended before the multi handle is cleared and freed below.
    impl_->worker.join();
    {
        std::lock_guard lock(impl_->waker->mutex);
        impl_->waker->multi = nullptr;
    }
    curl_multi_cleanup(impl_->multi);
}

std::shared_ptr<FetchRequest> Fetcher::get(std::string url, const FetchOptions& options) {
    auto job = std::make_shared<FetchJob>();
    job->url = url;
    // The fetcher's limits come first, then each option that is set replaces its own.
    job->limits = impl_->limits;
    if (options.connectTimeoutMs) {
        job->limits.connectTimeoutMs = *options.connectTimeoutMs;
    }
    if (options.stallSeconds) {
        job->limits.stallSeconds = *options.stallSeconds;
    }
    if (options.totalSeconds) {
        job->limits.totalSeconds = *options.totalSeconds;
    }
    if (options.maxBodyBytes) {
        job->limits.maxBodyBytes = *options.maxBodyBytes;
    }
    job->decodeImage = options.decodeImage;
    job->maxImageSide = options.maxImageSide;
    job->caBundle = impl_->caBundle;
    job->waker = impl_->waker;
    std::shared_ptr<FetchRequest> request(new FetchRequest(std::move(url), job));
    job->owner = request;
    // Counted before queueing; if the worker dropped the job first, the unsigned count would wrap
    // below zero.
    ++impl_->inFlight;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->incoming.push_back(std::move(job));
    }
    impl_->waker->wake();
    return request;
}

// Delivers finished jobs on the calling thread, which must be the one that owns the requests.
void Fetcher::poll() {
    std::vector<std::shared_ptr<FetchJob>> ready;
    {
        std::lock_guard lock(impl_->mutex);
        ready.swap(impl_->finished);
    }
    for (const auto& job : ready) {
        // Lowered even if the request has since been dropped, as the worker no longer counts this
        // job.
        --impl_->inFlight;
        std::shared_ptr<FetchRequest> request = job->owner.lock();
        if (!request) {
            continue;
        }
        request->error_ = std::move(job->error);
        request->status_ = job->status;
        request->body_ = std::move(job->body);
        request->image_ = std::move(job->image);
        request->done_ = true;
        request->job_.reset();
    }
}

// Includes finished jobs that poll() has not yet collected, and cancelled ones the worker has not
// yet noticed.
size_t Fetcher::pending() const {
    return impl_->inFlight;
}

void Fetcher::setLimits(const FetchLimits& limits) {
    impl_->limits = limits;
}

const FetchLimits& Fetcher::limits() const {
    return impl_->limits;
}

void Fetcher::setExtraCaFile(std::string path) {
    // Cleared first, so an empty path or a bad file leaves new requests on the system store. Jobs
    // already made keep their old bundle.
    impl_->caBundle.reset();
    if (path.empty()) {
        return;
    }
    bool ok = false;
    const std::string extra = readWholeFile(path, ok, limits::caFileBytes);
    if (!ok || extra.find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
        logError("extra CA file " + path + " is unreadable, larger than " +
                 std::to_string(limits::caFileBytes) +
                 " bytes or holds no certificate; using the system store only");
        return;
    }
    // CURLOPT_CAINFO_BLOB replaces curl's default bundle, so the bundle is put in front.
    std::string bundle;
    char* systemPath = nullptr;
    if (CURL* probe = curl_easy_init()) {
        curl_easy_getinfo(probe, CURLINFO_CAINFO, &systemPath);
        if (systemPath) {
            bundle = readWholeFile(systemPath, ok, 16 * limits::caFileBytes);
            if (!ok) {
                logWarning(std::string("system CA bundle ") + systemPath + " unreadable");
            }
        }
        curl_easy_cleanup(probe);
    }
    // The line break keeps the extra certificate's first line from joining the system bundle's
    // last one.
    impl_->caBundle = std::make_shared<const std::string>(bundle + "\n" + extra);
}

// Made on first use; the environment variable is read once, so later changes to it have no effect.
Fetcher& appFetcher() {
    static Fetcher fetcher;
    static std::once_flag configured;
    std::call_once(configured, [] {
        if (const char* caFile = std::getenv("TINTORA_CA_FILE"); caFile && *caFile) {
            fetcher.setExtraCaFile(caFile);
        }
    });
    return fetcher;
}

} // namespace plat
