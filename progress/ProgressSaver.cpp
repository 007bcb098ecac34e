/*
 * Queues saves under increasing tickets and carries them out one at a time on a worker thread.
 * submit() puts a save into queue_ and its state into entries_; run() takes the front save, writes
 * it with the mutex released and records the outcome, which state(), error() and waitFor() read
 * until forget() drops it. One mutex guards the queue, the entries and the flags. One condition
 * variable serves both the worker and waiting callers, hence notify_all.
 */
#include "progress/ProgressSaver.h"

#include "platform/fs.h"
#include "platform/log.h"
#include "platform/render.h"
#include "progress/HistoricalManager.h"

#include <cstring>

namespace Tintora1 {

namespace {

// Long enough for a slow disk to take one save; a quit must not hang on a dead one.
constexpr std::chrono::seconds finishOnExit{10};
// A save slower than this is worth a line: it eats into what a crash may lose.
constexpr std::chrono::milliseconds slowSave{500};

} // namespace

// worker_ is the last data member, so the mutex, the queue and the flags are constructed before
// the thread enters run().
ProgressSaver::ProgressSaver() : worker_([this] { run(); }) {}

ProgressSaver::~ProgressSaver() {
    release();
    if (!waitIdle(finishOnExit))
        plat::logError("ProgressSaver: saves still unwritten after " + std::to_string(finishOnExit.count()) +
                       " s at exit");
    {
        // Taking the mutex keeps the change from falling between the worker's check of its
        // condition and its going to sleep, where the notification would be lost.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

uint64_t ProgressSaver::submit(Save save) {
    uint64_t ticket = 0;
    {
        std::lock_guard lock(mutex_);
        ticket = nextTicket_++;
        entries_[ticket] = Entry{};
        bool replaced = false;
        // A picture has at most one save in the queue, so the first match is enough. A save the
        // worker has already taken is no longer here, and the new one queues behind it.
        for (auto& [queued, waiting] : queue_) {
            if (waiting.textureInfoName != save.textureInfoName)
                continue;
            // The old ticket must be marked before it is overwritten. If ticket 3 waits and ticket
            // 5 arrives for the same picture, entry 3 becomes Superseded and 5 takes over its
            // place in line.
            entries_[queued].state = State::Superseded;
            queued = ticket;
            waiting = std::move(save);
            replaced = true;
            break;
        }
        if (!replaced)
            queue_.emplace_back(ticket, std::move(save));
    }
    changed_.notify_all();
    return ticket;
}

ProgressSaver::State ProgressSaver::state(uint64_t ticket) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(ticket);
    return it == entries_.end() ? State::Unknown : it->second.state;
}

std::string ProgressSaver::error(uint64_t ticket) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(ticket);
    return it == entries_.end() ? std::string() : it->second.error;
}

// An unfinished save keeps its entry: run() reaches it through operator[], which would create a
// dropped one anew.
void ProgressSaver::forget(uint64_t ticket) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(ticket);
    if (it != entries_.end() && ended(it->second.state))
        entries_.erase(it);
}

bool ProgressSaver::waitFor(uint64_t ticket, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
        auto it = entries_.find(ticket);
        return it == entries_.end() || ended(it->second.state);
    });
}

bool ProgressSaver::waitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // While held, queued saves are not begun, so the wait can stop once no write is running. The
    // second test then turns a non-empty queue into false without using up the timeout.
    return changed_.wait_for(lock, timeout, [&] { return !writing_ && (queue_.empty() || held_); }) &&
           queue_.empty();
}

void ProgressSaver::hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
}

void ProgressSaver::release() {
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    changed_.notify_all();
}

void ProgressSaver::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [&] { return stopping_ || (!held_ && !queue_.empty()); });
        if (queue_.empty() || held_) {
            if (stopping_)
                return;
            continue;
        }
        auto [ticket, save] = std::move(queue_.front());
        queue_.pop_front();
        entries_[ticket].state = State::Writing;
        // Set before the lock is dropped: with the save already out of the queue, waitIdle() could
        // otherwise report idle during the write.
        writing_ = true;
        lock.unlock();

        std::string error;
        const auto started = std::chrono::steady_clock::now();
        const bool ok = write(save, error);
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        if (!ok)
            plat::logError("ProgressSaver: saving " + save.textureInfoName + " failed: " + error);
        else if (took > slowSave)
            plat::logWarning("ProgressSaver: saving " + save.textureInfoName + " took " +
                             std::to_string(took.count()) + " ms");

        lock.lock();
        writing_ = false;
        Entry& entry = entries_[ticket];
        entry.state = ok ? State::Written : State::Failed;
        entry.error = error;
        changed_.notify_all();
    }
}

bool ProgressSaver::write(const Save& save, std::string& error) {
    const plat::Image& board = save.board;
    const int smallest = save.kind == Board::HalfCapture ? 1 : 2;
    // Sizes are checked first, so a negative one is refused before the cast. A 4 x 2 board with 3
    // channels must hold 24 bytes, and the copies below rely on that count.
    if (board.width < smallest || board.height < smallest || (board.channels != 3 && board.channels != 4) ||
        board.pixels.size() != static_cast<size_t>(board.width) * board.height * board.channels) {
        error = "no board image to save (" + std::to_string(board.width) + " x " +
                std::to_string(board.height) + ")";
        return false;
    }
    std::vector<uint8_t> png;
    if (save.kind == Board::HalfCapture) {
        // Drawn at the saved size: only the alpha is left to drop, as halving an RGB capture does.
        plat::Image half;
        half.width = board.width;
        half.height = board.height;
        half.channels = 4;
        const size_t pixels = static_cast<size_t>(board.width) * board.height;
        half.pixels.resize(pixels * 4);
        for (size_t i = 0; i < pixels; ++i) {
            // The two strides differ when the board is RGB: its pixel 2 comes from bytes 6 to 8
            // and goes to bytes 8 to 10, with byte 11 set opaque.
            std::memcpy(&half.pixels[i * 4], &board.pixels[i * board.channels], 3);
            half.pixels[i * 4 + 3] = 255;
        }
        return plat::encodePng(half, png, error) && writeFiles(save, png, error);
    }
    // The board as the store has always taken it: an RGB capture (or a texture's RGBA pixels),
    // halved with its sampling.
    const bool alpha = save.kind == Board::TexturePixels && board.channels == 4;
    plat::Texture source(board.width, board.height,
                         alpha ? plat::TextureFormat::RGBA32 : plat::TextureFormat::RGB24);
    if (alpha) {
        source.loadRawData(board.pixels);
    } else {
        std::span<uint8_t> rgb = source.data();
        const size_t pixels = static_cast<size_t>(board.width) * board.height;
        for (size_t i = 0; i < pixels; ++i)
            std::memcpy(&rgb[i * 3], &board.pixels[i * board.channels], 3);
    }
    const plat::Image half = HistoricalManager::HalfSizeImage(source);
    if (half.empty() || !plat::encodePng(half, png, error))
        return false;
    return writeFiles(save, png, error);
}

bool ProgressSaver::writeFiles(const Save& save, const std::vector<uint8_t>& png, std::string& error) {
    // If the image fails, the document is not attempted and the one already on disk stays as it
    // was.
    if (!plat::fs::createFolders(save.pictureFolder, error) ||
        !plat::fs::writeFile(save.picturePath, png, error))
        return false;
    return plat::fs::createFolders(save.jsonFolder, error) &&
           plat::fs::writeText(save.jsonPath, save.json, error);
}

} // namespace Tintora1
